#include "platform/CommaText.h"

namespace platform {
namespace {

// Bytes 0x01..0x20 (blanks and control codes) separate values when unquoted.
bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

bool NeedsQuotes(const std::string& v) {
    for (char c : v)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',') return true;
    return false;
}

}  // namespace

// The text is UTF-8: every byte of a multi-byte character is >= 0x80, so the
// ASCII separators and quotes are never found inside a character.
std::string ToCommaText(const std::vector<std::string>& values) {
    if (values.size() == 1 && values[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& v = values[i];
        if (!NeedsQuotes(v)) {
            out += v;
            continue;
        }
        out += '"';
        for (char c : v) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> FromCommaText(std::string_view text) {
    // A NUL ends the text, as it does for the strings the file holds.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> values;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsBlank(text[p])) ++p;
    while (p < n) {
        std::string v;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        v += '"';
                        p += 2;
                        continue;
                    }
                    ++p;  // closing quote
                    break;
                }
                v += text[p++];
            }
        } else {
            const size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> 0x20 && text[p] != ',') ++p;
            v.assign(text.substr(start, p - start));
        }
        values.push_back(std::move(v));
        while (p < n && IsBlank(text[p])) ++p;
        if (p < n && text[p] == ',') {
            if (p + 1 == n) values.emplace_back();
            do {
                ++p;
            } while (p < n && IsBlank(text[p]));
        }
    }
    return values;
}

}  // namespace platform
