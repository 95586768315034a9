#include "platform/Textencoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Cp932.h"

namespace platform {

namespace {

// The whole of in converted, or false at the first byte that is not of `from`.
bool Convert(const char* from, std::string_view in, std::string& out) {
    out.clear();
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.resize(in.size() * 3 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const bool whole = r != static_cast<size_t>(-1) && srcLeft == 0 &&
                       iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return whole;
}

bool HasHighBytes(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The shape of EUC-JP: ASCII, a kanji or kana of two bytes 0xA1-0xFE, a
// half-width kana after 0x8E, a JIS X 0212 character of two bytes after
// 0x8F. iconv passes the bytes 0x80-0x9F through as control characters, so
// it cannot tell alone.
bool HasEucJpShape(std::string_view bytes) {
    auto high = [&](size_t i) {
        return i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0xA1 &&
               static_cast<unsigned char>(bytes[i]) <= 0xFE;
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
        } else if (b == 0x8E) {
            if (!high(i + 1) || static_cast<unsigned char>(bytes[i + 1]) > 0xDF) return false;
            i += 2;
        } else if (b == 0x8F) {
            if (!high(i + 1) || !high(i + 2)) return false;
            i += 3;
        } else if (high(i)) {
            if (!high(i + 1)) return false;
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool StartsWith(std::string_view bytes, std::string_view head) {
    return bytes.substr(0, head.size()) == head;
}

// UTF-16 written without its BOM: no CP932, UTF-8 or EUC-JP text holds a NUL,
// while UTF-16 puts one in the high byte of every ASCII character (the odd
// bytes of little-endian, the even ones of big-endian).
TextEncoding Utf16WithoutBom(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return TextEncoding::Unknown;
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
    if (even + odd == 0) return TextEncoding::Unknown;
    return odd >= even ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Cp932:
            return "シフトJIS（CP932）";
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf8Bom:
            return "UTF-8（BOM 付き）";
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            return "UTF-16";
        case TextEncoding::EucJp:
            return "EUC-JP";
        case TextEncoding::Unknown:
            break;
    }
    return "不明";
}

TextEncoding DecodeText(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    // A BOM says it outright.
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return Convert("UTF-8", bytes.substr(3), utf8) ? TextEncoding::Utf8Bom
                                                       : TextEncoding::Unknown;
    if (StartsWith(bytes, "\xFF\xFE"))
        return Convert("UTF-16LE", bytes.substr(2), utf8) ? TextEncoding::Utf16Le
                                                          : TextEncoding::Unknown;
    if (StartsWith(bytes, "\xFE\xFF"))
        return Convert("UTF-16BE", bytes.substr(2), utf8) ? TextEncoding::Utf16Be
                                                          : TextEncoding::Unknown;
    if (const TextEncoding u16 = Utf16WithoutBom(bytes); u16 != TextEncoding::Unknown) {
        if (Convert(u16 == TextEncoding::Utf16Le ? "UTF-16LE" : "UTF-16BE", bytes, utf8))
            return u16;
        utf8.clear();
    }
    if (HasHighBytes(bytes)) {
        if (Convert("UTF-8", bytes, utf8)) return TextEncoding::Utf8;
        // EUC-JP's bytes 0x80-0x9F appear only as its two shift bytes, while
        // CP932's hiragana, katakana and most kanji lead with them: a
        // Japanese CP932 text does not read as EUC-JP.
        if (HasEucJpShape(bytes) &&
            (Convert("EUC-JP-MS", bytes, utf8) || Convert("EUC-JP", bytes, utf8)))
            return TextEncoding::EucJp;
    }
    if (TryFromCp932(bytes, utf8)) return TextEncoding::Cp932;
    utf8.clear();
    return TextEncoding::Unknown;
}

}  // namespace platform
