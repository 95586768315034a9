#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "manager/exchange/Dbexchange.h"

// Reading the records of an exchange file into what the import stores; no
// database here, so the fuzz target links it alone.
namespace manager {
namespace {

// A whole number as the file writes it; the empty value (a NULL column) is 0.
int ToInt(const std::string& text, const char* field) {
    if (text.empty()) return 0;
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        throw EExchangeFile(std::string("not a whole number in ") + field + ": " + text);
    return v;
}

double ToReal(const std::string& text, const char* field) {
    if (text.empty()) return 0;
    // Decimal forms only: what the writer's general format produces.
    if (text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        throw EExchangeFile(std::string("not a number in ") + field + ": " + text);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        throw EExchangeFile(std::string("not a number in ") + field + ": " + text);
    return v;
}

// Reads one record of the kind with exactly the kind's number of values.
void ReadKind(CUserDataExchange& file, int kind, std::vector<std::string>& v) {
    if (!file.ReadRecord(v)) throw EExchangeFile("a record cannot be read in full");
    if (static_cast<int>(v.size()) != CUserDataExchange::FieldCount(kind))
        throw EExchangeFile("a record has the wrong number of values");
}

std::vector<std::string> ReadKind(CUserDataExchange& file, int kind) {
    std::vector<std::string> v;
    ReadKind(file, kind, v);
    return v;
}

const std::string& Value(const std::vector<std::string>& v, const char* name, int kind) {
    const int i = CUserDataExchange::FieldIndex(name, kind);
    if (i < 0 || i >= static_cast<int>(v.size()))
        throw EExchangeFile(std::string("no field ") + name);
    return v[static_cast<size_t>(i)];
}

bool IsHex(const std::string& s) {
    if (s.size() % 2) return false;
    return s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// Values of a run, in the order of CImportRun::Values.
const char* const kRunInts[16] = {
    "TrainingID",    "TrainingSecond", "Kind1",           "Kind2",
    "Level",         "Speed",          "Count",           "Loop",
    "LoopCondition", "LevelupLevel",   "LevelupSpeed",    "ResultTime",
    "ResultAnswer",  "ResultUnAnswer", "ResultNotAnswer", "HistoryNo"};
}  // namespace

CImportPerson CDBExchange::PersonFromRecord(const std::vector<std::string>& v) {
    if (static_cast<int>(v.size()) != CUserDataExchange::FieldCount(udkUser))
        throw EExchangeFile("the user record has the wrong number of values");
    CImportPerson p;
    p.LoginID = Value(v, "LoginID", udkUser);
    p.Passwd = Value(v, "Passwd", udkUser);
    p.FamilyNameKana = Value(v, "FamilyNameKana", udkUser);
    p.NameKana = Value(v, "NameKana", udkUser);
    p.FamilyName = Value(v, "FamilyName", udkUser);
    p.Name = Value(v, "Name", udkUser);
    p.Birthday = Value(v, "Birthday", udkUser);
    p.Sex = ToInt(Value(v, "Sex", udkUser), "Sex");
    p.SchoolEducation = ToInt(Value(v, "SchoolEducation", udkUser), "SchoolEducation");
    p.DominantHand = ToInt(Value(v, "DominantHand", udkUser), "DominantHand");
    p.TextFontSize = ToInt(Value(v, "TextFontSize", udkUser), "TextFontSize");
    return p;
}

CImportRest CDBExchange::ReadRest(CUserDataExchange& file) {
    const CUserDataHeader& h = file.Header();
    CImportRest r;
    if (h.hasFingerprint != 0) {
        const auto v = ReadKind(file, udkFingerprint);
        r.HasFingerprint = true;
        r.Fingerprint = Value(v, "FingerprintData", udkFingerprint);
        if (!IsHex(r.Fingerprint)) throw EExchangeFile("the fingerprint is not hexadecimal text");
    }
    if (h.hasGroup != 0) {
        const auto g = ReadKind(file, udkTrainingGroup);
        r.HasGroup = true;
        r.SortNo = ToInt(Value(g, "SortNo", udkTrainingGroup), "SortNo");
        r.GroupName = Value(g, "Name", udkTrainingGroup);
        r.GroupNote = Value(g, "Note", udkTrainingGroup);
        r.Used = ToInt(Value(g, "Used", udkTrainingGroup), "Used") != 0;
        static const char* const kItem[10] = {
            "TrainingID", "Kind1",         "Kind2", "Level",        "Speed",
            "Count",      "LoopCondition", "Loop",  "LevelupLevel", "LevelupSpeed"};
        for (int i = 0; i < h.detailCount; ++i) {
            const auto v = ReadKind(file, udkTrainingGroupDetail);
            std::vector<int> item;
            for (const char* f : kItem)
                item.push_back(ToInt(Value(v, f, udkTrainingGroupDetail), f));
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
        ReadKind(file, udkTrainingHistory, v);
        CImportRun run;
        run.TrainingDate = v[dateAt];
        run.TrainingTime = v[timeAt];
        for (int k = 0; k < 16; ++k)
            run.Values[k] = ToInt(v[static_cast<size_t>(at[k])], kRunInts[k]);
        run.ResultMark = ToReal(v[markAt], "ResultMark");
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
        const auto v = ReadKind(file, udkWriteTestHistory);
        CImportWriteTest t;
        t.WriteTestDate = Value(v, "WriteTestDate", udkWriteTestHistory);
        ToInt(Value(v, "No", udkWriteTestHistory), "No");
        t.WriteTestID = ToInt(Value(v, "WriteTestID", udkWriteTestHistory), "WriteTestID");
        t.InstitutionID = ToInt(Value(v, "InstitutionID", udkWriteTestHistory), "InstitutionID");
        t.ResultMark = ToInt(Value(v, "ResultMark", udkWriteTestHistory), "ResultMark");
        t.Comment = Value(v, "Comment", udkWriteTestHistory);
        t.Occurrence = ++seenTests[{t.WriteTestDate, std::to_string(t.WriteTestID),
                                    std::to_string(t.ResultMark), t.Comment}];
        r.WriteTests.push_back(std::move(t));
    }
    return r;
}

}  // namespace manager
