#include "manager/tablet/Dbtablet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "client/Fingerholder.h"
#include "client/Runvalues.h"
#include "client/Runvaluesload.h"
#include "manager/people/Keyretry.h"
#include "manager/shell/Arrayparam.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Historylock.h"

namespace manager {

namespace {

std::string Str(int64_t v) { return std::to_string(v); }

constexpr size_t kRunBatch = 10000;

std::string RealText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// A run's content as the server's read of it above spells it (a mark to six places, as stored).
std::string RunKey(const CTabletRun& r) {
    std::string k = r.TrainingDate + '|' + r.TrainingTime;
    for (const int32_t v :
         {r.TrainingID, r.TrainerUserID, r.Kind1, r.Kind2, r.Level, r.Speed, r.Count})
        k += '|' + std::to_string(v);
    k += '|' + RealText(r.ResultMark);
    for (const int32_t v : {r.ResultTime, r.ResultAnswer, r.ResultNotAnswer})
        k += '|' + std::to_string(v);
    return k;
}

bool IsDigits(const std::string& s, size_t n) {
    return s.size() == n && s.find_first_not_of("0123456789") == std::string::npos;
}

// "2026/12/10 09:30" of a row's date and time, as far as they read.
std::string When(const std::string& date, const std::string& time) {
    std::string w = IsDigits(date, 8)
                        ? date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2)
                        : date;
    if (IsDigits(time, 6)) w += " " + time.substr(0, 2) + ":" + time.substr(2, 2);
    return w;
}

bool IsReadingTraining(int32_t id) {
    return id == 13 || id == 14 || id == 15 || id == 25 || id == 26;
}

}  // namespace

struct CDBTablet::Masters {
    std::map<int32_t, std::string> TrainingNames;
    std::map<int32_t, client::TrainingRunRules> Trainings;
    std::map<int32_t, std::string> Staff;  // UserID → name, administrators and trainers
    std::vector<std::pair<int32_t, std::string>> Fingers;  // UserID, hex, of people not deleted
};

// What one decision carries from person to person.
struct CDBTablet::Pass {
    Masters m;
    bool store = false;
    CTabletConsent consent;
    std::string today;  // YYYYMMDD by the program's clock
    CTabletPlan plan;
    std::function<void(int, int)> progress;
    int added = 0, total = 0;
    // A row added (or, previewing, that would be): what the progress counts.
    void Added() {
        ++added;
        if (progress) progress(added, total);
    }
    std::string TrainingName(int32_t id) const {
        const auto t = m.TrainingNames.find(id);
        return t != m.TrainingNames.end() ? t->second : "トレーニング " + Str(id);
    }
};

// One person's part of it: their numbering and where their rows went.
struct CDBTablet::PersonPass {
    PersonPass(Pass& p, const CTabletPerson& who) : pass(p), person(who), uid(Str(who.UserID)) {
        plan.UserID = who.UserID;
        plan.Name = who.Name;
    }
    Pass& pass;
    const CTabletPerson& person;
    std::string uid;
    CTabletPersonPlan plan;
    int32_t runMax = 0, groupMax = 0;
    std::map<int32_t, int32_t> groups;  // the tablet's session numbers → the server's
    std::set<int32_t> refusedGroups;

    void Mark(const char* kind, int32_t no, int32_t sub, std::string digest, int32_t serverNo) {
        pass.plan.Marks.push_back({kind, person.UserID, no, sub, std::move(digest), serverNo});
    }
    // A row left out: named for the carer and recorded in the file.
    void Leave(const char* kind, int32_t no, int32_t sub, const std::string& label,
               const std::string& why) {
        plan.Refused.push_back(label + ": " + why);
        pass.plan.LeftOut.push_back({kind, person.UserID, no, sub, why});
    }
    // Every row of the person left out for one reason, named in one line.
    void LeaveAll(const std::string& why) {
        std::string what;
        auto part = [&](size_t n, const char* name) {
            if (n) what += (what.empty() ? "" : "、") + std::string(name) + " " + Str(n) + " 件";
        };
        part(person.Runs.size(), "結果");
        part(person.Sessions.size(), "指導記録");
        part(person.Positions.size(), "読書位置・しおり");
        part(person.Fingers.size(), "指紋");
        plan.Refused.push_back(what + ": " + why);
        auto out = [&](const char* kind, int32_t no, int32_t sub) {
            pass.plan.LeftOut.push_back({kind, person.UserID, no, sub, why});
        };
        for (const CTabletSession& s : person.Sessions) out("session", s.GroupHistoryNo, 0);
        for (const CTabletRun& r : person.Runs) out("run", r.HistoryNo, 0);
        for (const CTabletPosition& p : person.Positions)
            out("position", p.TrainingID, p.Bookmark() ? 0 : p.ReadingTextID);
        for (size_t i = 0; i < person.Fingers.size(); ++i) out("finger", 1, 0);
    }
    // A row dated after today: named, and brought in only as the carer
    // chose for it (as dated, or dated today: *date then says so); else
    // left out, kept in the file.
    bool LeftForItsDate(const char* kind, int32_t no, const std::string& label, std::string& date) {
        if (date <= pass.today) return false;
        plan.Future.push_back(label);
        plan.FutureRows.push_back({kind, person.UserID, no, label, {}});
        switch (pass.consent.DatedChoice(kind, person.UserID, no)) {
            case CDatedChoice::Keep:
                return false;
            case CDatedChoice::Today:
                date = pass.today;
                return false;
            case CDatedChoice::LeaveOut:
                break;
        }
        Leave(kind, no, 0, label, "今日より後の日付のため、取り込まないことを選びました。");
        return true;
    }
};

namespace {

// The run-value rule both programs share: the first value of the run that
// its training cannot have saved, named with the reason; empty when none.
std::string RunValueText(const client::TrainingRunRules* rules, const CTabletRun& r) {
    const client::RunConditionValues values{
        r.Kind1, r.Kind2,         r.Level,        r.Speed,        r.Count,
        r.Loop,  r.LoopCondition, r.LevelupLevel, r.LevelupSpeed, r.TrainingID};
    const client::RunOutcomeValues outcome{r.TrainingSecond, r.ResultTime, r.ResultAnswer,
                                           r.ResultUnAnswer, r.ResultNotAnswer};
    const std::vector<client::RunValueFault> faults = client::RunFaults(rules, values, outcome);
    if (faults.empty()) return {};
    const client::RunValueFault& f = faults.front();
    return f.Name + " " + std::to_string(f.Value) + ": " + f.Why;
}

// Whose stored template is of the same finger as this one, another
// person's: the one check every way of storing a finger asks.
std::optional<int32_t> FingerHolder(const std::vector<std::pair<int32_t, std::string>>& rows,
                                    const std::vector<unsigned char>& templ, int32_t self) {
    std::vector<client::StoredFinger> stored;
    stored.reserve(rows.size());
    for (const auto& [id, hex] : rows) stored.push_back({id, hex});
    return client::FingerHeldByAnother(stored, std::vector<uint8_t>(templ.begin(), templ.end()),
                                       self);
}

// A person as the carer reads them: names, readings and birth date.
std::string Shown(const CTabletIdentity& r) {
    if (!r.Known) return "（ファイルに利用者の記録がありません）";
    return r.FamilyName + " " + r.Name + "（" + r.FamilyNameKana + " " + r.NameKana +
           "）、生年月日 " + When(r.Birthday, "") + "、ログインID " +
           (r.LoginID.empty() ? std::string("（なし）") : r.LoginID);
}

// The comment a trainer types on the client is at most this long; the client
// adds a line of start and stop times per stretch of the session.
constexpr size_t kCommentMaxCharacters = 400;
const std::string kTimesLine = "[--TeachStartStopTime--]";

// Characters of a comment outside its lines of times.
size_t TypedCommentLength(const std::string& comment) {
    size_t n = 0;
    size_t at = 0;
    while (at <= comment.size()) {
        size_t end = comment.find('\n', at);
        if (end == std::string::npos) end = comment.size();
        if (comment.compare(at, kTimesLine.size(), kTimesLine) != 0)
            for (size_t i = at; i < end; ++i) {
                const auto c = static_cast<unsigned char>(comment[i]);
                if ((c & 0xC0) != 0x80 && c != '\r') ++n;
            }
        at = end + 1;
    }
    return n;
}

// Why a guided session cannot be stored; empty when it can.
std::string SessionFault(const std::map<int32_t, std::string>& staff, const CTabletSession& s,
                         const std::string& comment) {
    if (!CCommonFunc::IsStoredDate(s.TrainingDate) || !CCommonFunc::IsStoredTime(s.TrainingTime))
        return "日付または時刻が正しくありません。";
    if (s.TrainingSecond < 0) return "指導時間 " + Str(s.TrainingSecond) + " は範囲外です。";
    if (!staff.count(s.TrainerUserID))
        return "指導したスタッフ（ユーザーID " + Str(s.TrainerUserID) + "）がサーバーにいません。";
    if (const size_t typed = TypedCommentLength(comment); typed > kCommentMaxCharacters)
        return "コメントが " + Str(static_cast<int64_t>(typed)) + " 文字あります（" +
               Str(kCommentMaxCharacters) + " 文字までです）。";
    if (const std::string bad = platform::FirstCharNotInCp932(comment); !bad.empty())
        return platform::Cp932RefusalMessage("コメント", bad);
    return {};
}

}  // namespace

ETabletForeign::ETabletForeign(const std::string& file, const std::string& here)
    : ETabletFile(
          "このファイルは別のシステムで作られたタブレットのファイルです（ファイルを作ったシステム:"
          " " +
          file + "、このシステム: " + here +
          "）。ほかのシステムの利用者の記録を、このシステムの利用者の記録として取り込むことはできま"
          "せん。ファイルを作ったシステムの ZENTManager で取り込んでください。") {}

int CTabletPlan::Adding() const {
    int n = 0;
    for (const auto& p : People) n += p.Add.Sum();
    return n;
}

int CTabletPlan::Refusing() const {
    int n = 0;
    for (const auto& p : People) n += static_cast<int>(p.Refused.size());
    return n;
}

bool CTabletPlan::HasChangedPeople() const {
    return std::any_of(People.begin(), People.end(),
                       [](const CTabletPersonPlan& p) { return !p.Changed.empty(); });
}

bool CTabletPlan::HasFutureRows() const {
    return std::any_of(People.begin(), People.end(),
                       [](const CTabletPersonPlan& p) { return !p.Future.empty(); });
}

void CDBTablet::Open(const std::string& sql, std::vector<std::optional<std::string>> params) {
    query_.Close();
    query_.SQL = sql;
    query_.SetParams(std::move(params));
    query_.Open();
}

void CDBTablet::Exec(const std::string& sql, std::vector<std::optional<std::string>> params) {
    query_.Close();
    query_.SQL = sql;
    query_.SetParams(std::move(params));
    query_.ExecSQL();
}

std::string CDBTablet::One(const std::string& sql, std::vector<std::optional<std::string>> params) {
    Open(sql, std::move(params));
    const std::string v = query_.Eof() ? std::string() : query_.Fields(0).AsString();
    query_.Close();
    return v;
}

std::string CDBTablet::Installation() {
    return One("SELECT InstallationID FROM mst_Installation LIMIT 1", {});
}

CTabletPlan CDBTablet::Preview(const std::vector<CTabletPerson>& people,
                               const std::string& installation) {
    return Decide(people, installation, false, CTabletConsent::Everyone(), {}, -1);
}

CTabletPlan CDBTablet::Import(const std::vector<CTabletPerson>& people,
                              const std::function<void(int, int)>& progress,
                              const std::string& installation, const CTabletConsent& consent,
                              int expected) {
    CTabletPlan plan;
    RunWithKeyRetry(*query_.Database, [&] {
        plan = Decide(people, installation, true, consent, progress, expected);
    });
    return plan;
}

// A file of another installation holds other people under the same numbers.
void CDBTablet::CheckInstallation(const std::string& installation) {
    if (installation.empty()) return;  // no identity: the people are asked about one by one
    const std::string here = Installation();
    if (here.empty() || here == installation) return;
    // The carer knows a home by its name, not by its identity.
    const std::string names = One(
        "SELECT COALESCE(string_agg(Name, '、' ORDER BY InstitutionID), '') FROM mst_Institution "
        "WHERE InstitutionID <> 0 AND COALESCE(Name, '') <> ''",
        {});
    throw ETabletForeign(installation, names.empty() ? here : names + "（" + here + "）");
}

void CDBTablet::LoadMasters(Masters& m) {
    m.Trainings = client::LoadTrainingRunRules(
        client::QueryRuleReader(query_, [this](const std::string& sql) { Open(sql, {}); }));
    Open("SELECT TrainingID, TrainingName FROM mst_Training", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.TrainingNames[query_.Fields(0).AsInteger()] = query_.Fields(1).AsString();
    Open("SELECT UserID, FamilyName || ' ' || Name FROM mst_User WHERE AdminFlg OR TrainerFlg", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Staff[query_.Fields(0).AsInteger()] = query_.Fields(1).AsString();
    query_.Close();
}

// Until the commit, a client saving a run for one of these patients waits
// instead of drawing a number the rows take, and an enrolment of a finger
// waits instead of passing its holder check beside this one. The patients'
// locks come first, in order, as the exchange import takes them.
void CDBTablet::LockForStore(const std::vector<CTabletPerson>& people) {
    std::vector<int32_t> ids;
    bool fingers = false;
    for (const CTabletPerson& p : people) {
        ids.push_back(p.UserID);
        fingers = fingers || !p.Fingers.empty();
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t id : ids)
        Exec("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))",
             {Str(platform::kPatientHistoryLock), Str(id)});
    if (fingers) TDataModuleDB::LockFingerprints(*query_.Database);
}

void CDBTablet::LoadFingers(Masters& m) {
    Open(
        "SELECT f.UserID, f.FingerPrintData FROM mst_FingerPrint f JOIN mst_User u ON u.UserID = "
        "f.UserID WHERE NOT u.Deleted ORDER BY f.UserID",
        {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Fingers.emplace_back(query_.Fields(0).AsInteger(), query_.Fields(1).AsString());
    query_.Close();
}

// Whether the person's rows go on: the server has the person, and the
// record is the one the file was made with (or the carer said it is the
// same person). A person the server deleted keeps the rows under that record.
bool CDBTablet::MatchPerson(Pass& pass, PersonPass& pp) {
    Open(
        "SELECT Deleted, COALESCE(FamilyNameKana, ''), COALESCE(NameKana, ''), "
        "COALESCE(FamilyName, ''), COALESCE(Name, ''), COALESCE(Birthday, ''), COALESCE(LoginID, "
        "'') FROM mst_User WHERE UserID = CAST(? AS integer)",
        {pp.uid});
    if (query_.Eof()) {
        query_.Close();
        // Kept in the file: nothing of a person the server never had.
        pp.LeaveAll("サーバーにいない利用者です。");
        return false;
    }
    pp.plan.Deleted = query_.Fields(0).AsBoolean();
    const CTabletIdentity server{true,
                                 query_.Fields(1).AsString(),
                                 query_.Fields(2).AsString(),
                                 query_.Fields(3).AsString(),
                                 query_.Fields(4).AsString(),
                                 query_.Fields(5).AsString(),
                                 query_.Fields(6).AsString()};
    query_.Close();
    pp.plan.Name = server.FamilyName + " " + server.Name;
    // A file that cannot tell whose it is matches nobody unasked: the same
    // number may be another home's person, whatever the names say.
    if (!pass.plan.Unknown && pp.person.Record.SamePerson(server)) return true;
    pp.plan.FileName = pp.person.Record.Known
                           ? pp.person.Record.FamilyName + " " + pp.person.Record.Name
                           : pp.person.Name;
    pp.plan.Changed = "ファイル: " + Shown(pp.person.Record) + "\n　サーバー: " + Shown(server);
    if (pass.consent.Same(pp.person.UserID)) return true;
    pp.LeaveAll(
        pass.plan.Unknown
            ? "どのシステムのファイルか分からず、同じ人だと確かめられなかったため、"
              "取り込みませんでした。"
            : "ファイルを作った後にサーバーの氏名・生年月日が変わったため、取り込まないことを"
              "選びました。");
    return false;
}

// The numbers the person's new rows follow: after the server's runs, and
// after the guided sessions' numbers and the numbers runs carry, as the
// client takes them.
void CDBTablet::Number(PersonPass& pp) {
    pp.runMax = std::stoi(
        One("SELECT COALESCE(MAX(HistoryNo), 0) FROM tbl_TrainingHistory WHERE UserID = CAST(? AS "
            "integer)",
            {pp.uid}));
    pp.groupMax = std::stoi(
        One("SELECT GREATEST((SELECT COALESCE(MAX(GroupHistoryNo), 0) FROM "
            "tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer)), (SELECT "
            "COALESCE(MAX(GroupHistoryNo), 0) FROM tbl_TrainingHistory WHERE UserID = CAST(? AS "
            "integer)))",
            {pp.uid, pp.uid}));
    pp.groups.insert(pp.person.SentSessions.begin(), pp.person.SentSessions.end());
}

// Guided sessions: refused for a value the server cannot hold, found by
// their content (an empty comment and none are one), else numbered anew.
void CDBTablet::Sessions(Pass& pass, PersonPass& pp) {
    for (const CTabletSession& s : pp.person.Sessions) {
        const std::string label = "指導記録 " + When(s.TrainingDate, s.TrainingTime);
        const std::string comment = platform::NormalizeCp932Text(s.Comment);
        if (const std::string fault = SessionFault(pass.m.Staff, s, comment); !fault.empty()) {
            pp.refusedGroups.insert(s.GroupHistoryNo);
            pp.Leave("session", s.GroupHistoryNo, 0, label, fault);
            continue;
        }
        std::string date = s.TrainingDate;
        if (pp.LeftForItsDate("session", s.GroupHistoryNo, label, date)) {
            pp.refusedGroups.insert(s.GroupHistoryNo);
            continue;
        }
        const std::string same = One(
            "SELECT GroupHistoryNo FROM tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer) "
            "AND TrainingDate = ? AND TrainingTime = ? AND COALESCE(TrainerUserID, 0) = CAST(? AS "
            "integer) AND COALESCE(TrainingSecond, 0) = CAST(? AS integer) AND COALESCE(Comment, "
            "'') = ? ORDER BY GroupHistoryNo LIMIT 1",
            {pp.uid, date, s.TrainingTime, Str(s.TrainerUserID), Str(s.TrainingSecond), comment});
        if (!same.empty()) {
            pp.groups[s.GroupHistoryNo] = std::stoi(same);
            ++pp.plan.Already.Sessions;
            pp.Mark("session", s.GroupHistoryNo, 0, "", std::stoi(same));
            continue;
        }
        const int32_t no = ++pp.groupMax;
        if (pass.store)
            Exec(
                "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
                "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, "
                "BrainAge, Comment) VALUES (CAST(? AS integer), ?, ?, CAST(? AS integer), "
                "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
                "integer), CAST(? AS integer), ?)",
                {pp.uid, date, s.TrainingTime, Str(no), Str(s.TrainingGroupID),
                 Str(s.TrainerUserID), Str(s.TrainingSecond), Str(s.ResultMark), Str(s.BrainAge),
                 comment});
        pp.groups[s.GroupHistoryNo] = no;
        ++pp.plan.Add.Sessions;
        pp.Mark("session", s.GroupHistoryNo, 0, "", no);
        pass.Added();
    }
}

// Runs: refused for a value their training cannot have saved, found by
// their content (a column the server holds as NULL is the file's 0), else
// numbered after the server's, in the session their guided session went to.
void CDBTablet::Runs(Pass& pass, PersonPass& pp) {
    // The person's runs on the server, read once by the content that makes a run the same (one
    // question per run took minutes for a year of runs); while storing, the lock keeps them so.
    std::unordered_map<std::string, int32_t> known;
    if (!pp.person.Runs.empty()) {
        Open(
            "SELECT HistoryNo, concat_ws('|', TrainingDate, TrainingTime, COALESCE(TrainingID, "
            "0), COALESCE(TrainerUserID, 0), COALESCE(Kind1, 0), COALESCE(Kind2, 0), "
            "COALESCE(Level, 0), COALESCE(Speed, 0), COALESCE(Count, 0), "
            "round(CAST(COALESCE(ResultMark, 0) AS numeric), 6), COALESCE(ResultTime, 0), "
            "COALESCE(ResultAnswer, 0), COALESCE(ResultNotAnswer, 0)) FROM tbl_TrainingHistory "
            "WHERE UserID = CAST(? AS integer) ORDER BY HistoryNo",
            {pp.uid});
        for (query_.First(); !query_.Eof(); query_.Next())
            known.emplace(query_.Fields(1).AsString(), query_.Fields(0).AsInteger());
        query_.Close();
    }
    // Stored a batch at a time, one statement each: a statement per run
    // took most of a minute for a year of runs.
    static const char* const kColumns[] = {
        "TrainingDate",    "TrainingTime",  "HistoryNo",      "GroupHistoryNo", "TrainingID",
        "TrainingGroupID", "TrainerUserID", "TrainingSecond", "Kind1",          "Kind2",
        "Level",           "Speed",         "Count",          "Loop",           "LoopCondition",
        "LevelupLevel",    "LevelupSpeed",  "ResultTime",     "ResultAnswer",   "ResultUnAnswer",
        "ResultNotAnswer", "ResultMark"};
    constexpr size_t kColumnCount = std::size(kColumns);
    struct Batch {
        size_t rows = 0;
        CArrayParam values[kColumnCount];
    } batch;
    auto flush = [&] {
        if (batch.rows == 0) return;
        std::string cols, types, select;
        for (size_t k = 0; k < kColumnCount; ++k) {
            const bool text = k < 2, mark = k + 1 == kColumnCount;
            cols += std::string(", ") + kColumns[k];
            types += std::string(k ? ", " : "") + "CAST(? AS " +
                     (text   ? "text"
                      : mark ? "numeric"
                             : "integer") +
                     "[])";
            const std::string c = "f.c" + Str(static_cast<int64_t>(k));
            select += mark ? ", CAST(round(" + c + ", 6) AS double precision)" : ", " + c;
        }
        std::string names;
        for (size_t k = 0; k < kColumnCount; ++k)
            names += (k ? ", c" : "c") + Str(static_cast<int64_t>(k));
        std::vector<std::optional<std::string>> params{pp.uid};
        for (CArrayParam& v : batch.values) params.push_back(v.Done());
        Exec("INSERT INTO tbl_TrainingHistory (UserID" + cols + ") SELECT CAST(? AS integer)" +
                 select + " FROM unnest(" + types + ") AS f(" + names + ")",
             std::move(params));
        batch = Batch{};
    };
    for (const CTabletRun& fileRun : pp.person.Runs) {
        CTabletRun r = fileRun;  // its date as the carer chose it
        const std::string label =
            "結果 " + When(r.TrainingDate, r.TrainingTime) + " " + pass.TrainingName(r.TrainingID);
        std::string fault;
        const auto t = pass.m.Trainings.find(r.TrainingID);
        if (!CCommonFunc::IsStoredDate(r.TrainingDate) ||
            !CCommonFunc::IsStoredTime(r.TrainingTime))
            fault = "日付または時刻が正しくありません。";
        else if (!std::isfinite(r.ResultMark) || r.ResultMark < 0)
            fault = "得点 " + RealText(r.ResultMark) + " は範囲外です。";
        else if (pp.refusedGroups.count(r.GroupHistoryNo) && r.GroupHistoryNo != 0)
            fault = "この結果の指導記録を取り込めません。";
        else if (r.GroupHistoryNo != 0 && !pass.m.Staff.count(r.TrainerUserID))
            fault =
                "指導したスタッフ（ユーザーID " + Str(r.TrainerUserID) + "）がサーバーにいません。";
        else if (const std::string v =
                     RunValueText(t != pass.m.Trainings.end() ? &t->second : nullptr, r);
                 !v.empty())
            fault = v;
        if (!fault.empty()) {
            pp.Leave("run", r.HistoryNo, 0, label, fault);
            continue;
        }
        if (pp.LeftForItsDate("run", r.HistoryNo, label, r.TrainingDate)) continue;
        int32_t group = 0;
        if (r.GroupHistoryNo != 0) {
            const auto g = pp.groups.find(r.GroupHistoryNo);
            if (g != pp.groups.end())
                group = g->second;
            else if (r.GroupHistoryNo <= pp.person.SessionsMade)
                group = r.GroupHistoryNo;  // a session copied from the server
            else
                // Runs of a session whose own row was never written stay
                // together under a number of their own.
                group = pp.groups[r.GroupHistoryNo] = ++pp.groupMax;
        }
        const std::string key = RunKey(r);
        if (const auto same = known.find(key); same != known.end()) {
            ++pp.plan.Already.Runs;
            pp.Mark("run", r.HistoryNo, 0, "", same->second);
            continue;
        }
        const int32_t no = ++pp.runMax;
        if (pass.store) {
            CArrayParam* v = batch.values;
            v[0].Text(r.TrainingDate);
            v[1].Text(r.TrainingTime);
            int k = 2;
            for (const int32_t n :
                 {no, group, r.TrainingID, r.TrainingGroupID, r.TrainerUserID, r.TrainingSecond,
                  r.Kind1, r.Kind2, r.Level, r.Speed, r.Count, r.Loop, r.LoopCondition,
                  r.LevelupLevel, r.LevelupSpeed, r.ResultTime, r.ResultAnswer, r.ResultUnAnswer,
                  r.ResultNotAnswer})
                v[k++].Int(n);
            v[k].Raw(RealText(r.ResultMark));
            if (++batch.rows == kRunBatch) flush();
        }
        known.emplace(key, no);  // the same run twice in the file is brought in once
        ++pp.plan.Add.Runs;
        pp.Mark("run", r.HistoryNo, 0, "", no);
        pass.Added();
    }
    flush();
}

// Reading positions and bookmarks: one per reading kind (and text); a
// position the server recorded later (a desktop client since) stays.
void CDBTablet::Positions(Pass& pass, PersonPass& pp) {
    for (const CTabletPosition& p : pp.person.Positions) {
        const std::string label =
            std::string(p.Bookmark() ? "しおり（" : "読書位置（") +
            (IsReadingTraining(p.TrainingID) ? pass.TrainingName(p.TrainingID)
                                             : "トレーニング " + Str(p.TrainingID)) +
            "）";
        const int32_t sub = p.Bookmark() ? 0 : p.ReadingTextID;
        std::string fault;
        if (!IsReadingTraining(p.TrainingID) || (!p.Bookmark() && p.ReadingTextID != 0))
            fault = "読書の位置を記録するトレーニングではありません。";
        else if (p.Position < 0 || p.ReadingTextID < 0)
            fault = "位置 " + Str(p.Position) + " は範囲外です。";
        else if (!CCommonFunc::IsStoredDate(Str(p.Date)))
            fault = "日付が正しくありません。";
        if (!fault.empty()) {
            pp.Leave("position", p.TrainingID, sub, label, fault);
            continue;
        }
        std::string sql =
            "SELECT ReadingTextID, COALESCE(Date, 0), COALESCE(Position, 0) FROM "
            "tbl_ReadingTextPos WHERE UserID = CAST(? AS integer) AND TrainingID = CAST(? AS "
            "integer)";
        std::vector<std::optional<std::string>> key{pp.uid, Str(p.TrainingID)};
        if (!p.Bookmark()) {
            sql += " AND ReadingTextID = CAST(? AS integer)";
            key.push_back(Str(p.ReadingTextID));
        }
        Open(sql + " ORDER BY ReadingTextID LIMIT 1", key);
        const bool found = !query_.Eof();
        const bool same = found && query_.Fields(0).AsInteger() == p.ReadingTextID &&
                          query_.Fields(2).AsInteger() == p.Position;
        const bool newer = found && query_.Fields(1).AsInteger() > p.Date;
        query_.Close();
        if (same || newer) {
            ++pp.plan.Already.Positions;
            pp.Mark("position", p.TrainingID, sub, p.Digest(), 0);
            continue;
        }
        if (pass.store) {
            if (found) {
                std::vector<std::optional<std::string>> params{
                    Str(p.Date), Str(p.Position), Str(p.ReadingTextID), pp.uid, Str(p.TrainingID)};
                std::string upd =
                    "UPDATE tbl_ReadingTextPos SET Date = CAST(? AS integer), Position = "
                    "CAST(? AS integer), ReadingTextID = CAST(? AS integer) WHERE UserID = "
                    "CAST(? AS integer) AND TrainingID = CAST(? AS integer)";
                if (!p.Bookmark()) {
                    upd += " AND ReadingTextID = CAST(? AS integer)";
                    params.push_back(Str(p.ReadingTextID));
                }
                Exec(upd, std::move(params));
            } else {
                Exec(
                    "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID, "
                    "Date, Position) VALUES (CAST(? AS integer), CAST(? AS integer), CAST(? "
                    "AS integer), CAST(? AS integer), CAST(? AS integer))",
                    {pp.uid, Str(p.TrainingID), Str(p.ReadingTextID), Str(p.Date),
                     Str(p.Position)});
            }
        }
        ++pp.plan.Add.Positions;
        pp.Mark("position", p.TrainingID, sub, p.Digest(), 0);
        pass.Added();
    }
}

// Fingerprints: a reader's template, and no finger another person holds
// (checked under the fingerprint lock when storing).
void CDBTablet::Fingers(Pass& pass, PersonPass& pp) {
    auto& fingers = pass.m.Fingers;
    for (const CTabletFinger& f : pp.person.Fingers) {
        std::vector<unsigned char> bytes;
        if (!TDataModuleDB::HexToBin(f.FingerPrintData, bytes) ||
            !client::IsReaderTemplate(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
            pp.Leave("finger", 1, 0, "指紋", "指紋のデータとして読めません。");
            continue;
        }
        const auto own = std::find_if(fingers.begin(), fingers.end(),
                                      [&](const auto& r) { return r.first == pp.person.UserID; });
        if (own != fingers.end() && own->second == f.FingerPrintData) {
            ++pp.plan.Already.Fingers;
            pp.Mark("finger", 1, 0, f.FingerPrintData, 0);
            continue;
        }
        if (const auto holder = FingerHolder(fingers, bytes, pp.person.UserID)) {
            const std::string name =
                One("SELECT FamilyName || ' ' || Name FROM mst_User WHERE UserID = CAST(? AS "
                    "integer)",
                    {Str(*holder)});
            pp.Leave("finger", 1, 0, "指紋",
                     "「" + name + "」（ユーザーID " + Str(*holder) +
                         "）の指紋として登録されているため登録しません。");
            continue;
        }
        if (pass.store) {
            Exec("DELETE FROM mst_FingerPrint WHERE UserID = CAST(? AS integer)", {pp.uid});
            Exec(
                "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (CAST(? AS "
                "integer), 1, ?)",
                {pp.uid, f.FingerPrintData});
        }
        // The next person's finger is compared with this one too (a deleted
        // person's finger logs nobody in).
        if (own != fingers.end())
            own->second = f.FingerPrintData;
        else if (!pp.plan.Deleted)
            fingers.emplace_back(pp.person.UserID, f.FingerPrintData);
        ++pp.plan.Add.Fingers;
        pp.Mark("finger", 1, 0, f.FingerPrintData, 0);
        pass.Added();
    }
}

// The file against this installation, then per person: who they are, then
// each kind of record in turn, as the preview shows them.
CTabletPlan CDBTablet::Decide(const std::vector<CTabletPerson>& people,
                              const std::string& installation, bool store,
                              const CTabletConsent& consent,
                              const std::function<void(int, int)>& progress, int expected) {
    CheckInstallation(installation);
    Pass pass;
    pass.plan.Unknown = installation.empty();
    pass.store = store;
    pass.consent = consent;
    pass.progress = progress;
    pass.today = platform::LocalNow().date().toString(QStringLiteral("yyyyMMdd")).toStdString();
    LoadMasters(pass.m);
    if (store) LockForStore(people);
    LoadFingers(pass.m);
    if (expected >= 0)
        pass.total = expected;
    else
        for (const auto& p : people)
            pass.total += static_cast<int>(p.Runs.size() + p.Sessions.size() + p.Positions.size() +
                                           p.Fingers.size());
    for (const CTabletPerson& person : people) {
        PersonPass pp(pass, person);
        if (MatchPerson(pass, pp)) {
            Number(pp);
            Sessions(pass, pp);
            Runs(pass, pp);
            Positions(pass, pp);
            Fingers(pass, pp);
        }
        pass.plan.People.push_back(std::move(pp.plan));
    }
    return std::move(pass.plan);
}

std::string TabletPlanText(const CTabletPlan& plan, bool done) {
    std::string text;
    auto count = [](const CTabletCount& c) {
        std::string s;
        auto part = [&](int n, const char* name) {
            if (n)
                s += (s.empty() ? "" : "、") + std::string(name) + " " + std::to_string(n) + " 件";
        };
        part(c.Runs, "結果");
        part(c.Sessions, "指導記録");
        part(c.Positions, "読書位置・しおり");
        part(c.Fingers, "指紋");
        return s;
    };
    for (const auto& p : plan.People) {
        const std::string add = count(p.Add);
        if (add.empty()) continue;
        text += "　" + p.Name + "（ユーザーID " + std::to_string(p.UserID) + "）: " + add +
                (p.Deleted ? "（削除された利用者です。記録はその利用者のもとに保存され、利用者は"
                             "削除されたままです）"
                           : "") +
                "\n";
    }
    // "On the server" only when nothing was left out.
    const char* where = plan.Refusing() > 0 ? "" : "（このファイルの記録はサーバーにあります）";
    if (text.empty())
        text = std::string(done ? "追加した記録はありません" : "追加する記録はありません") + where +
               "。\n";
    else
        text = std::string(done ? "サーバーに追加しました。\n" : "サーバーに追加します。\n") + text;
    if (!done && plan.HasChangedPeople()) {
        text += plan.Unknown ? "\nどのシステムのファイルか分からないため、同じ人かどうかを一人ずつ"
                               "確認する利用者:\n"
                             : "\nファイルを作った後に氏名・生年月日が変わった利用者（取り込むか"
                               "どうかを確認します）:\n";
        for (const auto& p : plan.People)
            if (!p.Changed.empty())
                text += "　ユーザーID " + std::to_string(p.UserID) + " " + p.Changed + "\n";
    }
    if (!done && plan.HasFutureRows()) {
        text += "\n今日より後の日付の記録（取り込むかどうかを確認します）:\n";
        for (const auto& p : plan.People)
            for (const auto& f : p.Future)
                text +=
                    "　" + p.Name + "（ユーザーID " + std::to_string(p.UserID) + "） " + f + "\n";
    }
    if (plan.Refusing() > 0) {
        text += "\n取り込まなかった記録（タブレットのファイルに残ります）:\n";
        for (const auto& p : plan.People)
            for (const auto& r : p.Refused)
                text +=
                    "　" + p.Name + "（ユーザーID " + std::to_string(p.UserID) + "） " + r + "\n";
    }
    return text;
}

}  // namespace manager
