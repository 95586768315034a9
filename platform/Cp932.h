#pragma once
// The one CP932 codec of the system (iconv "CP932"; never "SHIFT_JIS", whose
// 0x5C, 0x7E and 0x8160 mappings differ). Nothing is dropped silently: an
// unconvertible byte or character throws EncodingError or returns false.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ToCp932(std::string_view utf8);     // throws EncodingError
std::string FromCp932(std::string_view cp932);  // throws EncodingError
bool TryToCp932(std::string_view utf8, std::string& out);
bool TryFromCp932(std::string_view cp932, std::string& out);

// The one text rule. A character is held when it reads back identical
// through every path: the manager's UTF-8 connection, the client's SJIS
// connection (the server's own SJIS tables) and the exchange file (CP932).
// The database's sjis_ok accepts exactly the same set.
//
// The first character of a UTF-8 text that is not held, or "" when all are:
// what CP932 cannot hold (emoji, CJK extension characters), NUL, the
// user-defined area (U+E000-U+E757, which the server's SJIS lacks), and the
// characters that CP932 writes under another character's code (〜 ¥ ‾ ...).
// Every place where text enters asks this of the normalised text before
// storing anything.
std::string FirstCharNotInCp932(std::string_view utf8);
// The text with each character that CP932 writes under another character's
// code replaced by that character, the form every path reads back (〜 → ～,
// − → －, ― for —, ¥ → \, ‾ → ~, ...); the CP932 bytes stay the same.
// Applied once where text enters; every other character is kept.
std::string NormalizeCp932Text(std::string_view utf8);
// The CP932 form of a UTF-8 text in which each character CP932 cannot hold
// is written as the geta mark "〓" (kCp932Geta), counted in *replaced. Only
// for showing rows stored before such text was refused; never for storing.
inline constexpr const char* kCp932Geta = "\x81\xAC";
std::string ToCp932Replacing(std::string_view utf8, size_t* replaced = nullptr);
// How a refusal names one character (UTF-8): the character itself, or its
// code ("U+200D") when it would not show or would join what stands beside it:
// controls, format characters (ZWJ, BOM, soft hyphen), combining marks,
// spaces other than the plain one, the private-use area, unassigned codes.
std::string ShownCharacter(std::string_view character);
// The message that refuses such a text, naming its field and the character
// as ShownCharacter shows it.
std::string Cp932RefusalMessage(std::string_view field, std::string_view character);

// Length of the CP932 form of a UTF-8 text (throws EncodingError).
size_t Cp932Length(std::string_view utf8);

bool IsLeadByte(unsigned char b);   // 0x81-0x9F, 0xE0-0xFC
bool IsTrailByte(unsigned char b);  // 0x40-0x7E, 0x80-0xFC

// Largest prefix length <= maxBytes that does not split a double-byte char.
size_t SafeCutLength(std::string_view cp932, size_t maxBytes);
// The longest UTF-8 prefix whose CP932 form fits in maxBytes.
std::string CutUtf8ByCp932Bytes(std::string_view utf8, size_t maxBytes);

QByteArray ToCp932(const QString& text);     // throws EncodingError
QString FromCp932(const QByteArray& cp932);  // throws EncodingError

// String literals pick the std::string forms (not QString/QByteArray).
inline std::string ToCp932(const char* utf8) { return ToCp932(std::string_view(utf8)); }
inline std::string FromCp932(const char* cp932) { return FromCp932(std::string_view(cp932)); }
inline std::string ToCp932(const std::string& utf8) { return ToCp932(std::string_view(utf8)); }
inline std::string FromCp932(const std::string& cp932) {
    return FromCp932(std::string_view(cp932));
}

}  // namespace platform
