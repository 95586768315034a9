#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "manager/exchange/Dbexchange.h"
#include "platform/Cp932.h"

// Reading the records of an exchange file into what the import stores; no
// database here, so the fuzz target links it alone.
namespace manager {
namespace {

const char* const kKindNames[6] = {"ユーザー情報", "指紋情報",         "トレーニングメニュー",
                                   "メニュー項目", "トレーニング履歴", "検査履歴"};

// A whole number as the file writes it: decimal digits with an optional
// minus, within 32 bits. The empty value is none: a column the import stores
// from it must not silently become 0.
bool ParseInt(const std::string& text, int& v) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size();
}

int ToInt(const std::string& text, int kind, int index, const char* field) {
    int v = 0;
    if (!ParseInt(text, v))
        throw EExchangeFile::BadValue(kind, index, field, text, "整数ではありません。");
    return v;
}

// A whole number from 0 up: times and counts.
int ToCount(const std::string& text, int kind, int index, const char* field) {
    const int v = ToInt(text, kind, index, field);
    if (v < 0) throw EExchangeFile::BadValue(kind, index, field, text, "0 以上ではありません。");
    return v;
}

double ToReal(const std::string& text, int kind, int index, const char* field) {
    // Decimal forms only: what the writer's general format produces.
    if (!text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size() && std::isfinite(v)) return v;
    }
    throw EExchangeFile::BadValue(kind, index, field, text, "数値ではありません。");
}

// 'YYYYMMDD' of a real day, in the years the user screen accepts.
bool IsDate(const std::string& s) {
    if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(4, 2)),
              d = std::stoi(s.substr(6, 2));
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// 'HHMMSS' as the client writes it: six digits, the leading zero kept; the
// rankings and reports read it as a number.
bool IsTime(const std::string& s) {
    return s.size() == 6 && s.find_first_not_of("0123456789") == std::string::npos;
}

void CheckDate(const std::string& text, int kind, int index, const char* field) {
    if (!IsDate(text))
        throw EExchangeFile::BadValue(kind, index, field, text, "日付ではありません。");
}

// Text the clients' SJIS connection reads back: the same rule as every edit.
void CheckText(const std::string& text, int kind, int index, const char* field) {
    const std::string bad = platform::FirstCharNotInCp932(text);
    if (!bad.empty())
        throw EExchangeFile(EExchangeFile::Record(kind, index) + "の「" + field +
                            "」に Shift_JIS で表せない文字「" + bad + "」があります。");
}

// Reads one record of the kind with exactly the kind's number of values.
void ReadKind(CUserDataExchange& file, int kind, int index, std::vector<std::string>& v) {
    if (!file.ReadRecord(v))
        throw EExchangeFile(EExchangeFile::Record(kind, index) + "を最後まで読み込めません。");
    if (static_cast<int>(v.size()) != CUserDataExchange::FieldCount(kind))
        throw EExchangeFile(
            EExchangeFile::Record(kind, index) + "の項目の数が " + std::to_string(v.size()) +
            " です（" + std::to_string(CUserDataExchange::FieldCount(kind)) + " のはずです）。");
}

std::vector<std::string> ReadKind(CUserDataExchange& file, int kind, int index = 0) {
    std::vector<std::string> v;
    ReadKind(file, kind, index, v);
    return v;
}

const std::string& Value(const std::vector<std::string>& v, const char* name, int kind) {
    const int i = CUserDataExchange::FieldIndex(name, kind);
    if (i < 0 || i >= static_cast<int>(v.size()))
        throw EExchangeFile(EExchangeFile::Record(kind) + "に「" + name + "」がありません。");
    return v[static_cast<size_t>(i)];
}

bool IsHex(const std::string& s) {
    if (s.size() % 2) return false;
    return s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// Values of a run, in the order of CImportRun::Values; the times and the
// answer counts cannot be below 0.
const char* const kRunInts[16] = {
    "TrainingID",    "TrainingSecond", "Kind1",           "Kind2",
    "Level",         "Speed",          "Count",           "Loop",
    "LoopCondition", "LevelupLevel",   "LevelupSpeed",    "ResultTime",
    "ResultAnswer",  "ResultUnAnswer", "ResultNotAnswer", "HistoryNo"};
constexpr bool kRunCount[16] = {false, true,  false, false, false, false, false, false,
                                false, false, false, true,  true,  true,  true,  false};

// Scores of every score mode lie in 0..100 (a share of the questions); a
// written test's mark lies in 0..999, the widest perfect mark the options
// screen sets.
constexpr double kMaxRunMark = 100;
constexpr int kMaxTestMark = 999;
}  // namespace

std::string EExchangeFile::Record(int kind, int index) {
    std::string name = kind >= 0 && kind < 6 ? kKindNames[kind] : "レコード";
    if (index > 0) name += "の" + std::to_string(index) + "件目";
    return name;
}

EExchangeFile EExchangeFile::BadValue(int kind, int index, const std::string& field,
                                      const std::string& value, const std::string& why) {
    // A hostile value may be long: enough of it to find it in the file.
    std::string shown = platform::FirstCharNotInCp932(value).empty()
                            ? platform::CutUtf8ByCp932Bytes(value, 32)
                            : std::string("?");
    if (shown.size() < value.size()) shown += "…";
    return EExchangeFile(Record(kind, index) + "の「" + field + "」の値「" + shown + "」は" + why);
}

CImportPerson CDBExchange::PersonFromRecord(const std::vector<std::string>& v) {
    if (static_cast<int>(v.size()) != CUserDataExchange::FieldCount(udkUser))
        throw EExchangeFile(
            EExchangeFile::Record(udkUser) + "の項目の数が " + std::to_string(v.size()) +
            " です（" + std::to_string(CUserDataExchange::FieldCount(udkUser)) + " のはずです）。");
    CImportPerson p;
    p.LoginID = Value(v, "LoginID", udkUser);
    p.Passwd = Value(v, "Passwd", udkUser);
    p.FamilyNameKana = Value(v, "FamilyNameKana", udkUser);
    p.NameKana = Value(v, "NameKana", udkUser);
    p.FamilyName = Value(v, "FamilyName", udkUser);
    p.Name = Value(v, "Name", udkUser);
    p.Birthday = Value(v, "Birthday", udkUser);
    auto code = [&](const char* f) { return ToInt(Value(v, f, udkUser), udkUser, 0, f); };
    p.Sex = code("Sex");
    p.SchoolEducation = code("SchoolEducation");
    p.DominantHand = code("DominantHand");
    p.TextFontSize = code("TextFontSize");
    return p;
}

void CDBExchange::CheckNewPerson(const CImportPerson& p) {
    CheckDate(p.Birthday, udkUser, 0, "Birthday");
    const std::pair<const char*, const std::string*> texts[] = {
        {"Passwd", &p.Passwd},
        {"FamilyNameKana", &p.FamilyNameKana},
        {"NameKana", &p.NameKana},
        {"FamilyName", &p.FamilyName},
        {"Name", &p.Name}};
    for (const auto& [field, text] : texts) CheckText(*text, udkUser, 0, field);
}

CImportRest CDBExchange::ReadRest(CUserDataExchange& file) {
    const CUserDataHeader& h = file.Header();
    CImportRest r;
    if (h.hasFingerprint != 0) {
        const auto v = ReadKind(file, udkFingerprint);
        r.HasFingerprint = true;
        r.Fingerprint = Value(v, "FingerprintData", udkFingerprint);
        if (!IsHex(r.Fingerprint))
            throw EExchangeFile::BadValue(udkFingerprint, 0, "FingerprintData", r.Fingerprint,
                                          "16進数の文字列ではありません。");
    }
    if (h.hasGroup != 0) {
        const auto g = ReadKind(file, udkTrainingGroup);
        r.HasGroup = true;
        r.SortNo = ToInt(Value(g, "SortNo", udkTrainingGroup), udkTrainingGroup, 0, "SortNo");
        r.GroupName = Value(g, "Name", udkTrainingGroup);
        r.GroupNote = Value(g, "Note", udkTrainingGroup);
        CheckText(r.GroupName, udkTrainingGroup, 0, "Name");
        CheckText(r.GroupNote, udkTrainingGroup, 0, "Note");
        // Set only by a whole number other than 0; anything else is false.
        int used = 0;
        r.Used = ParseInt(Value(g, "Used", udkTrainingGroup), used) && used != 0;
        static const char* const kItem[10] = {
            "TrainingID", "Kind1",         "Kind2", "Level",        "Speed",
            "Count",      "LoopCondition", "Loop",  "LevelupLevel", "LevelupSpeed"};
        for (int i = 0; i < h.detailCount; ++i) {
            const auto v = ReadKind(file, udkTrainingGroupDetail, i + 1);
            std::vector<int> item;
            for (const char* f : kItem)
                item.push_back(
                    ToInt(Value(v, f, udkTrainingGroupDetail), udkTrainingGroupDetail, i + 1, f));
            r.Items.push_back(std::move(item));
        }
    }
    // Identical records of the file are counted, so that a genuine repeat is
    // stored as often as the file holds it and a second import adds nothing.
    // A record's key is its values apart from HistoryNo, joined by NUL, which
    // no value holds.
    std::unordered_map<std::string, int> seen;
    int at[16];
    for (int k = 0; k < 16; ++k)
        at[k] = CUserDataExchange::FieldIndex(kRunInts[k], udkTrainingHistory);
    const size_t dateAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("TrainingDate", udkTrainingHistory));
    const size_t timeAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("TrainingTime", udkTrainingHistory));
    const size_t markAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("ResultMark", udkTrainingHistory));
    const size_t noAt =
        static_cast<size_t>(CUserDataExchange::FieldIndex("HistoryNo", udkTrainingHistory));
    std::vector<std::string> v;
    std::string key;
    for (int i = 0; i < h.trainingHistoryCount; ++i) {
        const int n = i + 1;
        ReadKind(file, udkTrainingHistory, n, v);
        CImportRun run;
        run.TrainingDate = v[dateAt];
        run.TrainingTime = v[timeAt];
        CheckDate(run.TrainingDate, udkTrainingHistory, n, "TrainingDate");
        if (!IsTime(run.TrainingTime))
            throw EExchangeFile::BadValue(udkTrainingHistory, n, "TrainingTime", run.TrainingTime,
                                          "時刻ではありません。");
        for (int k = 0; k < 16; ++k) {
            const std::string& text = v[static_cast<size_t>(at[k])];
            run.Values[k] = kRunCount[k] ? ToCount(text, udkTrainingHistory, n, kRunInts[k])
                                         : ToInt(text, udkTrainingHistory, n, kRunInts[k]);
        }
        run.ResultMark = ToReal(v[markAt], udkTrainingHistory, n, "ResultMark");
        if (!(run.ResultMark >= 0 && run.ResultMark <= kMaxRunMark))
            throw EExchangeFile::BadValue(udkTrainingHistory, n, "ResultMark", v[markAt],
                                          "0～100 の点数ではありません。");
        key.clear();
        for (size_t j = 0; j < v.size(); ++j) {
            if (j != noAt) key += v[j];
            key += '\0';
        }
        run.Occurrence = ++seen[key];
        r.Runs.push_back(std::move(run));
    }
    std::map<std::vector<std::string>, int> seenTests;
    for (int i = 0; i < h.writeTestHistoryCount; ++i) {
        const int n = i + 1;
        const auto v = ReadKind(file, udkWriteTestHistory, n);
        auto whole = [&](const char* f) {
            return ToInt(Value(v, f, udkWriteTestHistory), udkWriteTestHistory, n, f);
        };
        CImportWriteTest t;
        t.WriteTestDate = Value(v, "WriteTestDate", udkWriteTestHistory);
        CheckDate(t.WriteTestDate, udkWriteTestHistory, n, "WriteTestDate");
        whole("No");
        t.WriteTestID = whole("WriteTestID");
        t.InstitutionID = whole("InstitutionID");
        t.ResultMark = whole("ResultMark");
        if (t.ResultMark < 0 || t.ResultMark > kMaxTestMark)
            throw EExchangeFile::BadValue(udkWriteTestHistory, n, "ResultMark",
                                          Value(v, "ResultMark", udkWriteTestHistory),
                                          "0～999 の点数ではありません。");
        t.Comment = Value(v, "Comment", udkWriteTestHistory);
        CheckText(t.Comment, udkWriteTestHistory, n, "Comment");
        t.Occurrence = ++seenTests[{t.WriteTestDate, std::to_string(t.WriteTestID),
                                    std::to_string(t.ResultMark), t.Comment}];
        r.WriteTests.push_back(std::move(t));
    }
    return r;
}

}  // namespace manager
