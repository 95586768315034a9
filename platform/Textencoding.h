#pragma once
// Which encoding a text file that is not Shift_JIS is in: content files
// edited elsewhere come back as UTF-8 (with or without its BOM), UTF-16 or
// EUC-JP, and are opened as what they are rather than refused.
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding { Cp932, Utf8, Utf8Bom, Utf16Le, Utf16Be, EucJp, Unknown };

// The encoding's name as a person reads it ("UTF-8（BOM 付き）").
const char* EncodingName(TextEncoding encoding);

// The encoding of a file's bytes and their text in UTF-8 (the BOM left out).
// Shift_JIS (CP932) is taken whenever the bytes read as it and as none of
// the others: a UTF-8 or EUC-JP Japanese text hardly ever reads as UTF-8
// and as CP932 both, and a CP932 Japanese text never reads as UTF-8 (its
// lead bytes 0x81-0x9F stand alone there). Unknown leaves utf8 empty.
TextEncoding DecodeText(std::string_view bytes, std::string& utf8);

}  // namespace platform
