#include "client/content/Dbondokureibun.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

namespace client {
namespace {

constexpr const char* PositionsFile = "./reibun.ini";

// Index lines that name a number: digits with an optional sign, nothing else.
int32_t ParseIndexNumber(const std::string& text) {
    if (text.empty()) throw EContentFileError("index: empty number");
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw EContentFileError("index: not a number: " + text);
    return static_cast<int32_t>(v);
}

// A line of the index holds no line end of its own.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void DeleteBody(const std::string& directory, const std::string& fileName) {
    // A name that is not a plain file name came from a damaged index: never follow it.
    if (platform::IsPlainFileName(fileName)) platform::RemoveFileName(directory + fileName);
}

// "%d,%d" as the C library reads it: blanks before each number, the comma right after the first.
bool ParseTwoNumbers(const std::string& text, int& first, int& second) {
    const char* p = text.c_str();
    auto number = [&p](int& out) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
        out = static_cast<int>(v);
        p = end;
        return true;
    };
    int a = 0;
    int b = 0;
    if (!number(a) || *p != ',') return false;
    ++p;
    if (!number(b)) return false;
    first = a;
    second = b;
    return true;
}

}  // namespace

CDBOndokuReibun::~CDBOndokuReibun() { Clear(); }

void CDBOndokuReibun::Clear() {
    Index.clear();
    Text.clear();
    Count = 0;
}

void CDBOndokuReibun::Reset(const std::string& directory) {
    Directory = directory;
    IndexPath = directory + "index.txt";
    Clear();
    Selected = -1;
}

int CDBOndokuReibun::Open(const std::string& directory, int trainingID) {
    Kind = 0;
    Reset(directory);
    TrainingID = trainingID;
    try {
        Index = LoadLinesFromFile(IndexPath);
    } catch (const std::exception&) {
        Index.clear();
    }
    Count = static_cast<int>(Index.size() / LinesPerEntry);
    return 0;
}

int CDBOndokuReibun::Open(int kind) {
    Kind = kind;
    Reset(kind == 2 ? "./sysdata/dokusyo/" : "./sysdata/reibun/");
    TrainingID = 0;
    if (kind != 1 && kind != 2) return 1;
    try {
        Index = LoadLinesFromFile(IndexPath);
    } catch (const std::exception&) {
        Index.clear();
        return 1;
    }
    Count = static_cast<int>(Index.size() / StandaloneLinesPerEntry);
    return Index.size() > 3 ? 0 : 2;
}

std::string CDBOndokuReibun::IndexLine(int i, int line) const {
    if (i < 0 || i >= Count) return {};
    const size_t at = static_cast<size_t>(i) * EntryLines() + line;
    return at < Index.size() ? Index[at] : std::string();
}

std::string CDBOndokuReibun::EntryTitle(int i) const { return IndexLine(i, Kind == 0 ? 1 : 0); }
std::string CDBOndokuReibun::EntryAuthor(int i) const { return IndexLine(i, Kind == 0 ? 2 : 1); }
std::string CDBOndokuReibun::EntryFileName(int i) const { return IndexLine(i, Kind == 0 ? 3 : 2); }

int CDBOndokuReibun::Select(int i) {
    Text.clear();
    Selected = -1;
    if (i < 0 || i >= Count) return 1;
    const std::string name = EntryFileName(i);
    if (!platform::IsPlainFileName(name)) return 2;
    try {
        Text = LoadLinesFromFile(Directory + name);
    } catch (const std::exception&) {
        Text.clear();
        return 2;
    }
    if (Text.empty()) return 3;
    Selected = i;
    return 0;
}

bool CDBOndokuReibun::ReadIniPosition(int& first, int& second) const {
    if (Selected < 0) return false;
    const std::string key = EntryFileName(Selected);
    if (key.empty()) return false;
    const std::string value = platform::ReadIniString(PositionsFile, "Reibun", key, "", 40);
    return ParseTwoNumbers(value, first, second);
}

void CDBOndokuReibun::Sync(IReadingTextSource& source) {
    if (!platform::MakeSurePathExists(IndexPath)) return;
    if (!FileExists(IndexPath) && !platform::WriteFileAtomic(IndexPath, "")) return;

    CStringList old;
    try {
        old = LoadLinesFromFile(IndexPath);
    } catch (const std::exception&) {
        old.clear();
    }
    const size_t oldCount = old.size() / LinesPerEntry;
    auto oldLine = [&old](size_t i, int line) -> const std::string& {
        return old[i * LinesPerEntry + line];
    };

    // An entry whose ID line does not parse is skipped, never followed.
    auto oldId = [&](size_t i, int32_t& id) {
        try {
            id = ParseIndexNumber(oldLine(i, 0));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    auto keepOld = [&](CStringList& fresh, size_t i) {
        for (int line = 0; line < 5; ++line) fresh.push_back(oldLine(i, line));
        fresh.emplace_back();
    };

    try {
        const std::vector<ReadingTextRow> rows = source.ListReadingTexts(TrainingID);
        CStringList fresh;
        for (size_t i = 0; i < oldCount; ++i) {
            int32_t id = 0;
            if (!oldId(i, id)) continue;
            const ReadingTextRow* row = nullptr;
            for (const ReadingTextRow& r : rows)
                if (r.ReadingTextID == id) {
                    row = &r;
                    break;
                }
            if (!row || !row->Used) DeleteBody(Directory, oldLine(i, 3));
        }
        for (const ReadingTextRow& row : rows) {
            if (!row.Used) continue;
            const std::string id = std::to_string(row.ReadingTextID);
            const std::string stamp = OneLine(row.LastDateTime);
            size_t match = oldCount;
            for (size_t i = 0; i < oldCount; ++i) {
                int32_t oldID = 0;
                if (oldId(i, oldID) && oldID == row.ReadingTextID) {
                    match = i;
                    break;
                }
            }
            const bool oldUsable = match < oldCount && platform::IsPlainFileName(oldLine(match, 3));
            if (oldUsable && oldLine(match, 4) == stamp) {
                keepOld(fresh, match);
                continue;
            }
            // Recorded as copied only once its body is written whole; until then
            // the old copy (with its old stamp, so the next start tries again) stays.
            const std::string fileName = id + ".txt";
            bool fetched = true;
            std::string body;
            try {
                body = source.GetReadingText(row.ReadingTextID);
            } catch (const std::exception&) {
                fetched = false;
            }
            if (!fetched || !platform::WriteFileAtomic(Directory + fileName, body)) {
                if (oldUsable) keepOld(fresh, match);
                continue;
            }
            fresh.push_back(id);
            fresh.push_back(OneLine(row.Title));
            fresh.push_back(OneLine(row.Author));
            fresh.push_back(fileName);
            fresh.push_back(stamp);
            fresh.emplace_back();
        }
        if (!platform::WriteFileAtomic(IndexPath, JoinLinesCp932(fresh)))
            throw EContentFileError(IndexPath + ": cannot be written");
        Open(Directory, TrainingID);
    } catch (const std::exception&) {
        // The copies of the previous run stay usable; the next start tries again.
    }
}

}  // namespace client
