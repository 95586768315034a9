#include "platform/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform {
namespace {

size_t Utf8Chars(std::string_view s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

size_t Cp932Chars(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
        if (IsLeadByte(static_cast<unsigned char>(s[i]))) ++i;
    return n;
}

// One iconv descriptor per direction and thread: opening them is costly.
class Converter {
public:
    Converter(const char* to, const char* from, bool toCp932)
        : cd_(iconv_open(to, from)), toCp932_(toCp932) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Returns false with the offset of the first bad input byte.
    bool Convert(std::string_view in, std::string& out, size_t* badAt) {
        out.clear();
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            if (badAt) *badAt = 0;
            return false;
        }
        // CP932 keeps the ASCII bytes as they are (0x5C and 0x7E included),
        // and most stored text is ASCII: no call into iconv for it.
        bool ascii = true;
        for (const char c : in)
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            out.assign(in);
            return true;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (true) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            size_t r =
                iconv(cd_, srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) {
                    out.resize(out.size() * 2);
                    continue;
                }
                if (badAt) *badAt = in.size() - srcLeft;
                out.clear();
                return false;
            }
            // glibc counts irreversible conversions in r; CP932 has none we
            // accept silently, so treat them as failures too.
            if (r > 0) {
                if (badAt) *badAt = in.size() - srcLeft;
                out.clear();
                return false;
            }
            if (srcLeft == 0) {
                // Flush any shift state.
                dst = out.data() + used;
                dstLeft = out.size() - used;
                iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
                used = out.size() - dstLeft;
                break;
            }
        }
        out.resize(used);
        // Every character becomes one character: iconv reports success for
        // some it leaves out (the tag characters U+E0000-U+E007F), and a
        // conversion that does not give back what it was given is refused.
        const size_t given = toCp932_ ? Utf8Chars(in) : Cp932Chars(in);
        const size_t made = toCp932_ ? Cp932Chars(out) : Utf8Chars(out);
        if (given != made) {
            if (badAt) *badAt = FirstLeftOut(in);
            out.clear();
            return false;
        }
        return true;
    }

private:
    // The first input character that does not convert on its own.
    size_t FirstLeftOut(std::string_view in) {
        std::string one;
        for (size_t i = 0; i < in.size();) {
            size_t n = 1;
            const auto b = static_cast<unsigned char>(in[i]);
            if (toCp932_) {
                while (i + n < in.size() && (static_cast<unsigned char>(in[i + n]) & 0xC0) == 0x80)
                    ++n;
            } else if (IsLeadByte(b) && i + 1 < in.size()) {
                n = 2;
            }
            if (b >= 0x80 && !Convert(in.substr(i, n), one, nullptr)) return i;
            i += n;
        }
        return 0;
    }

    iconv_t cd_;
    bool toCp932_;
};

Converter& ToConv() {
    thread_local Converter c("CP932", "UTF-8", true);
    return c;
}
Converter& FromConv() {
    thread_local Converter c("UTF-8", "CP932", false);
    return c;
}

// Byte length of the UTF-8 sequence starting with b (1 for stray bytes).
size_t Utf8SeqLen(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

bool TryToCp932(std::string_view utf8, std::string& out) {
    return ToConv().Convert(utf8, out, nullptr);
}

bool TryFromCp932(std::string_view cp932, std::string& out) {
    return FromConv().Convert(cp932, out, nullptr);
}

std::string ToCp932(std::string_view utf8) {
    std::string out;
    size_t bad = 0;
    if (!ToConv().Convert(utf8, out, &bad))
        throw EncodingError("text has a character that CP932 cannot hold (at byte " +
                            std::to_string(bad) + ")");
    return out;
}

std::string FromCp932(std::string_view cp932) {
    std::string out;
    size_t bad = 0;
    if (!FromConv().Convert(cp932, out, &bad))
        throw EncodingError("invalid CP932 byte sequence (at byte " + std::to_string(bad) + ")");
    return out;
}

size_t Cp932Length(std::string_view utf8) { return ToCp932(utf8).size(); }

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// CP932 bytes with a NUL or a code of the user-defined area (F040-F9FC): the
// database cannot hold the first, the server's SJIS has no mapping for the
// second.
bool HasUnheldCodes(std::string_view cp932) {
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b == 0 || (b >= 0xF0 && b <= 0xF9)) return true;
        if (IsLeadByte(b)) ++i;
    }
    return false;
}

// One UTF-8 character: held when CP932 holds it, outside the codes above, and
// it reads back as itself.
bool IsHeldChar(std::string_view ch) {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) return ch[0] != '\0';
    std::string cp932, back;
    return TryToCp932(ch, cp932) && !HasUnheldCodes(cp932) && TryFromCp932(cp932, back) &&
           back == ch;
}

size_t CharLen(std::string_view utf8, size_t i) {
    size_t n = Utf8SeqLen(static_cast<unsigned char>(utf8[i]));
    return i + n > utf8.size() ? utf8.size() - i : n;
}

}  // namespace

std::string FirstCharNotInCp932(std::string_view utf8) {
    if (IsAscii(utf8)) {
        const size_t nul = utf8.find('\0');
        return nul == std::string_view::npos ? std::string() : std::string(1, '\0');
    }
    std::string cp932, back;
    if (TryToCp932(utf8, cp932) && !HasUnheldCodes(cp932) && TryFromCp932(cp932, back) &&
        back == utf8)
        return {};
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = CharLen(utf8, i);
        const std::string_view ch = utf8.substr(i, n);
        if (!IsHeldChar(ch)) return std::string(ch);
        i += n;
    }
    return std::string(utf8.substr(0, 1));  // not reached: some character failed above
}

std::string NormalizeCp932Text(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    // CP932 is stateless: the round trip of the whole text is the round trip
    // of each character, and a held character comes back as itself.
    std::string cp932, back;
    if (TryToCp932(utf8, cp932) && TryFromCp932(cp932, back)) return back;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = CharLen(utf8, i);
        const std::string_view ch = utf8.substr(i, n);
        if (TryToCp932(ch, cp932) && TryFromCp932(cp932, back))
            out += back;
        else
            out += ch;  // left for the check to refuse by name
        i += n;
    }
    return out;
}

std::string ToCp932Replacing(std::string_view utf8, size_t* replaced) {
    std::string out;
    if (TryToCp932(utf8, out)) return out;
    out.clear();
    std::string ch932;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size()) n = utf8.size() - i;
        if (TryToCp932(utf8.substr(i, n), ch932)) {
            out += ch932;
        } else {
            out += kCp932Geta;
            if (replaced) ++*replaced;
        }
        i += n;
    }
    return out;
}

std::string ShownCharacter(std::string_view character) {
    char32_t cp = 0xFFFD;  // not UTF-8
    const auto b = [&](size_t i) { return static_cast<unsigned char>(character[i]); };
    const size_t n = character.empty() ? 0 : Utf8SeqLen(b(0));
    if (character.empty())
        cp = 0;
    else if (n == 1 && b(0) < 0x80)
        cp = b(0);
    else if (n > 1 && character.size() >= n) {
        cp = b(0) & (0x7F >> n);
        for (size_t i = 1; i < n; ++i) cp = cp << 6 | (b(i) & 0x3F);
    }
    bool invisible = cp == 0xFFFD || cp > 0x10FFFF;
    if (!invisible) {
        // Controls, format characters (ZWJ, BOM, soft hyphen, tags), marks that
        // combine with what stands before them (the 「 of the message), spaces
        // other than the plain one, private-use and unassigned code points.
        switch (QChar::category(static_cast<char32_t>(cp))) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                invisible = true;
                break;
            case QChar::Separator_Space:
                invisible = cp != 0x20;
                break;
            default:
                break;
        }
    }
    // Letters by their class that show as nothing: the Hangul fillers and the blank
    // Braille pattern.
    if (cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 || cp == 0x2800)
        invisible = true;
    if (!invisible) return std::string(character);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return code;
}

std::string Cp932RefusalMessage(std::string_view field, std::string_view character) {
    return "「" + std::string(field) + "」に Shift_JIS で表せない文字「" +
           ShownCharacter(character) +
           "」があります。\nこの文字は使えません。別の文字に書き換えてください。";
}

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

size_t SafeCutLength(std::string_view cp932, size_t maxBytes) {
    if (maxBytes >= cp932.size()) return cp932.size();
    size_t i = 0;
    while (i < maxBytes) {
        size_t w = IsLeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + w > maxBytes) break;
        i += w;
    }
    return i;
}

std::string CutUtf8ByCp932Bytes(std::string_view utf8, size_t maxBytes) {
    size_t bytes = 0;
    size_t i = 0;
    std::string encoded;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {  // ASCII is one byte either way
            if (bytes + 1 > maxBytes) break;
            ++bytes;
            ++i;
            continue;
        }
        size_t n = Utf8SeqLen(static_cast<unsigned char>(utf8[i]));
        if (i + n > utf8.size()) n = utf8.size() - i;
        if (!TryToCp932(utf8.substr(i, n), encoded))
            throw EncodingError("text has a character that CP932 cannot hold (at byte " +
                                std::to_string(i) + ")");
        if (bytes + encoded.size() > maxBytes) break;
        bytes += encoded.size();
        i += n;
    }
    return std::string(utf8.substr(0, i));
}

QByteArray ToCp932(const QString& text) {
    const QByteArray u = text.toUtf8();
    std::string out = ToCp932(std::string_view(u.constData(), static_cast<size_t>(u.size())));
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString FromCp932(const QByteArray& cp932) {
    std::string out =
        FromCp932(std::string_view(cp932.constData(), static_cast<size_t>(cp932.size())));
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace platform
