#include "manager/people/Historytext.h"

#include <cstdio>

#include "manager/shell/Commonfunc.h"
#include "platform/CommaText.h"

namespace manager {

const char* const kMmseMarker = "[--MMSEDetailScore--]";
const char* const kTeachTimeMarker = "[--TeachStartStopTime--]";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::vector<std::string> MemoLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

std::string OneLineComment(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        if (l.empty()) continue;
        if (!out.empty()) out += ' ';
        out += l;
    }
    return out;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

MarkedComment SplitMarkedComment(const std::string& comment, const char* marker, size_t items) {
    MarkedComment m;
    m.Lines = SplitLines(comment);
    if (m.Lines.empty()) return m;
    auto record = platform::FromCommaText(m.Lines.back());
    if (record.size() == items && record.front() == marker) {
        m.Record = std::move(record);
        m.RecordLine = m.Lines.back();
        m.Lines.pop_back();
    }
    return m;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        const std::string& f = fields[i];
        // UTF-8 continuation and lead bytes are all above 0x7F, so a byte
        // scan never matches inside a double-byte character.
        bool quote = false;
        for (unsigned char c : f)
            if (c <= 32 || c == '"' || c == ',') quote = true;
        if (!quote) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

int PageCountOf(long long rows, int size) {
    if (rows <= 0 || size <= 0) return 0;
    return static_cast<int>((rows + size - 1) / size);
}

long long PageOffset(int page, int size) {
    long long off = (static_cast<long long>(page) - 1) * size;
    return off < 0 ? 0 : off;
}

std::string PageLabel(int page, int count) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d/%03d", page, count);
    return buf;
}

bool IsStoredDate(const std::string& d) {
    if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return false;
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)),
              day = std::stoi(d.substr(6, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || day < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return day <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string SlashDate(const std::string& d) {
    if (!IsStoredDate(d)) return d;
    return d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2);
}

std::string ShownDate(const std::string& d) {
    if (d.empty() || IsStoredDate(d)) return SlashDate(d);
    return OneLineComment(SplitLines(d)) + "（登録値）";
}

std::string DateRangeSql(const std::string& c) {
    return "(" + c + " BETWEEN ? AND ? OR " + c + " IS NULL OR " + c + " !~ '^[0-9]{8}$')";
}

std::string GraphDateSql(const std::string& c) {
    // A text that is no real day (another program's) labels its day as stored, never read as one.
    return "CASE WHEN NOT " + CCommonFunc::RealDaySql(c) + " THEN regexp_replace(regexp_replace(" +
           c + ", '[\\r\\n]+$', ''), '[\\r\\n]+', ' ', 'g') || '（登録値）' WHEN substr(" + c +
           ", 1, 4) BETWEEN '1950' AND '2049' THEN " + CCommonFunc::SlashDaySql(c, true) +
           " ELSE " + CCommonFunc::SlashDaySql(c) + " END";
}

double TimeAxisMaximum(double t) {
    static const double steps[] = {5, 10, 20, 50, 100, 200, 500, 1000, 2000};
    for (double s : steps)
        if (t <= s) return s;
    return 5000;
}

}  // namespace manager
