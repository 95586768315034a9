#pragma once
// Text rules of the history views: comments with a record as their last
// line, comma text of export lines, page arithmetic, labels and the time
// axis. No widgets, so the rules are tested alone.
#include <string>
#include <vector>

namespace manager {

extern const char* const kMmseMarker;       // "[--MMSEDetailScore--]", 5 items
extern const char* const kTeachTimeMarker;  // "[--TeachStartStopTime--]", 7 items

// Lines split at CR LF, CR or LF; a final line break ends the last line.
std::vector<std::string> SplitLines(const std::string& text);
// The lines of a memo's text exactly as the memo shows them (an empty last
// line included); an empty memo has none.
std::vector<std::string> MemoLines(const std::string& text);
// A comment on one line of a list: its lines joined by a blank, so a list
// row keeps the height of one line whatever the comment's length.
std::string OneLineComment(const std::vector<std::string>& lines);
// Every line followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

struct MarkedComment {
    std::vector<std::string> Lines;   // the comment without the record line
    std::vector<std::string> Record;  // the record's items; empty when none
    std::string RecordLine;           // the record line as stored
};
// The last line counts as the record only with exactly `items` items and
// the marker first.
MarkedComment SplitMarkedComment(const std::string& comment, const char* marker, size_t items);

// Export line: fields joined by ","; a field holding a blank, a control
// character, a double quote or a comma is quoted with inner quotes doubled.
std::string CsvLine(const std::vector<std::string>& fields);

// Pages of `size` rows: rounded up, 0 without rows.
int PageCountOf(long long rows, int size);
long long PageOffset(int page, int size);    // never below 0
std::string PageLabel(int page, int count);  // "002/013"

// Whether a stored text is a day of the calendar written 'YYYYMMDD'.
bool IsStoredDate(const std::string& text);
// "YYYY/MM/DD" for a stored date; any other stored text as it is stored (an export keeps it).
std::string SlashDate(const std::string& yyyymmdd);
// A stored date as a list or a report shows it: "YYYY/MM/DD"; a text that is no date (another
// program's) on one line, marked 「（登録値）」, so its row is seen rather than hidden.
std::string ShownDate(const std::string& stored);
// The statement's condition of a date range over a 'YYYYMMDD' column (two parameters): a row
// whose stored text is no such date belongs to no range and to every one, so no range hides it.
std::string DateRangeSql(const std::string& column);
// The statement's text of a 'YYYYMMDD' column as a graph labels its days: 'YY/MM/DD', and the
// year whole where two digits would read as another century (outside 1950 to 2049); a text that
// is no such date as stored with 「（登録値）」.
std::string GraphDateSql(const std::string& column);

// Right-axis maximum of the training graph for the longest best time.
double TimeAxisMaximum(double maxSeconds);

}  // namespace manager
