/*
 * Reads and edits ini files held as CP932 text, working in UTF-8 in between. Each call loads the
 * file anew through LoadLines and finds its section with FindSection, so nothing is cached between
 * calls. Readers look at the decoded text of a line, while the writer puts out the raw bytes,
 * which keeps lines it did not touch, even undecodable ones, as they were apart from their line
 * ends.
 */
#include "platform/IniFile.h"

#include <optional>

#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// One line of the file: its raw CP932 bytes and, when it decodes, its text.
struct Line {
    std::string raw;
    // Empty when the bytes are not CP932; SectionOf and EntryOf then pass over the line, while raw
    // still carries it through a rewrite.
    std::optional<std::string> text;
};

// Splits at LF and drops one CR before it, so "a\r\nb\n" gives "a" and "b", with no empty line
// after the last break.
std::vector<Line> LoadLines(const std::string& path, bool* exists) {
    std::vector<Line> lines;
    std::string bytes;
    *exists = ReadFileBytes(path, bytes);
    if (!*exists) return lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line l;
        std::string text;
        if (TryFromCp932(raw, text)) l.text = std::move(text);
        l.raw = std::move(raw);
        lines.push_back(std::move(l));
        pos = end + 1;
    }
    return lines;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// Folds ASCII letters only; the bytes of other UTF-8 characters must match exactly, so full-width
// letters of different case stay different.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Section name if the line is a section header.
std::optional<std::string> SectionOf(const Line& l) {
    if (!l.text) return std::nullopt;
    std::string t = Trim(*l.text);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    // The first ']' ends the name and what follows is ignored: "[A] x" names section "A".
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
}

// Key and value if the line is a "key=value" entry.
bool EntryOf(const Line& l, std::string* key, std::string* value) {
    if (!l.text) return false;
    const std::string& t = *l.text;
    std::string trimmed = Trim(t);
    if (trimmed.empty() || trimmed[0] == ';') return false;
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line with nothing
    // before the '=' is no entry.
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(std::string_view(t).substr(0, eq));
    if (value) *value = Trim(std::string_view(t).substr(eq + 1));
    return !key->empty();
}

// Range [begin, end) of the section's body lines; begin = npos if missing.
struct SectionRange {
    // Index of the header line itself; the body starts one line below it.
    size_t header = std::string::npos;
    size_t end = 0;
};

// The first header that matches wins, and the next header of whatever name ends the section, so a
// later section of the same name is not looked at.
SectionRange FindSection(const std::vector<Line>& lines, const std::string& section) {
    SectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto s = SectionOf(lines[i]);
        if (!s) continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (EqualNoCase(*s, section)) r.header = i;
    }
    r.end = lines.size();
    return r;
}

std::optional<std::string> FindValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
    bool exists = false;
    auto lines = LoadLines(path, &exists);
    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) return std::nullopt;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k, v;
        // The first entry with the key wins. Its value is already trimmed, so blanks inside the
        // quotes removed below are kept.
        if (EntryOf(lines[i], &k, &v) && EqualNoCase(k, key)) {
            // The profile API drops one pair of enclosing quotes.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& def, size_t bufferSize) {
    std::string v = FindValue(path, section, key).value_or(def);
    // 0 means no limit. Otherwise one byte is kept back, as for a terminating null: a size of 8
    // leaves 7 CP932 bytes. The default is cut the same way.
    if (bufferSize == 0) return v;
    try {
        return CutUtf8ByCp932Bytes(v, bufferSize - 1);
    } catch (const EncodingError&) {
        return v;  // only a caller's default can fail here; leave it whole
    }
}

// Takes an optional sign and the leading digits: "12px" gives 12 and "abc" gives 0. The default is
// used only when the key is missing or its value is empty.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key,
               int def) {
    auto v = FindValue(path, section, key);
    if (!v || v->empty()) return def;
    const std::string& s = *v;
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Held one above the int maximum, so more digits cannot overflow n and a negated value can
        // still reach -2147483648; a positive one is lowered to 2147483647 below.
        if (n > 0x7FFFFFFFLL) n = 0x80000000LL;  // clamp, keep scanning
    }
    if (neg) n = -n;
    if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
    return static_cast<int>(n);
}

bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value, FileMode mode) {
    // A line break (or any control character) would add lines of its own to
    // the file; "=" in a key and "]" in a section would read back otherwise.
    auto hasControl = [](const std::string& t) {
        for (const char c : t)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
        return false;
    };
    if (hasControl(section) || hasControl(key) || hasControl(value) ||
        key.find('=') != std::string::npos || section.find(']') != std::string::npos)
        return false;
    std::string entry;
    std::string header;
    // Both lines are encoded before the file is loaded, so a character CP932 cannot hold makes the
    // call fail with nothing written.
    if (!TryToCp932(key + "=" + value, entry) || !TryToCp932("[" + section + "]", header))
        return false;
    bool exists = false;
    auto lines = LoadLines(path, &exists);
    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) {
        // A new section goes at the end, after a blank line if the file has text.
        if (!lines.empty() && !lines.back().raw.empty()) lines.push_back({"", std::string()});
        lines.push_back({header, std::string()});
        lines.push_back({entry, std::string()});
    } else {
        bool replaced = false;
        // Where a new key goes: below the last line of the section that is not blank. With the
        // header at 0, "a=1" at 1 and a blank line at 2, it is inserted at 2, keeping the blank
        // line before the next section. In a section without such lines it follows the header.
        size_t lastEntry = r.header;
        for (size_t i = r.header + 1; i < r.end; ++i) {
            std::string k;
            if (EntryOf(lines[i], &k, nullptr)) {
                lastEntry = i;
                if (EqualNoCase(k, key)) {
                    // Only raw is replaced, since the output below is built from raw alone.
                    lines[i].raw = entry;
                    replaced = true;
                    // Stops at the first match, the same entry FindValue reads; later duplicates
                    // stay as they are.
                    break;
                }
            } else if (!Trim(lines[i].raw).empty()) {
                lastEntry = i;
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<long>(lastEntry + 1), {entry, {}});
    }
    std::string out;
    // Every line gets CRLF, so a file with bare LF ends is converted as a whole and its last line
    // gains an ending.
    for (const auto& l : lines) {
        out += l.raw;
        out += "\r\n";
    }
    // The path is prepared before the write; if that fails, the write is not tried.
    if (!MakeSurePathExists(path, mode)) return false;
    return WriteFileAtomic(path, out, mode);
}

// Keys come in file order and in the file's spelling, with duplicates kept; a missing section
// gives an empty list.
std::vector<std::string> ReadIniSectionKeys(const std::string& path, const std::string& section) {
    std::vector<std::string> keys;
    bool exists = false;
    auto lines = LoadLines(path, &exists);
    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) return keys;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string k;
        if (EntryOf(lines[i], &k, nullptr)) keys.push_back(k);
    }
    return keys;
}

}  // namespace platform
