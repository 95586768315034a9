#include "manager/tablet/Dbtablet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "client/Fingerholder.h"
#include "client/Runvalues.h"
#include "manager/people/Keyretry.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Cp932.h"
#include "platform/Historylock.h"

namespace manager {

namespace {

std::string Str(int64_t v) { return std::to_string(v); }

std::string RealText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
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

}  // namespace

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

CTabletPlan CDBTablet::Preview(const std::vector<CTabletPerson>& people) {
    return Decide(people, false, {});
}

CTabletPlan CDBTablet::Import(const std::vector<CTabletPerson>& people,
                              const std::function<void(int, int)>& progress) {
    CTabletPlan plan;
    RunWithKeyRetry(*query_.Database, [&] { plan = Decide(people, true, progress); });
    return plan;
}

CTabletPlan CDBTablet::Decide(const std::vector<CTabletPerson>& people, bool store,
                              const std::function<void(int, int)>& progress) {
    Masters m;
    Open(client::kTrainingRulesSelect, {});
    for (query_.First(); !query_.Eof(); query_.Next()) {
        client::TrainingRunRules& t = m.Trainings[query_.Fields(0).AsInteger()];
        t.Group = query_.Fields(1).AsBoolean();
        for (int a = 0; a < 5; ++a) t.Flag[a] = query_.Fields(2 + a).AsBoolean();
        t.MinCount = query_.Fields(7).AsInteger();
        t.MaxCount = query_.Fields(8).AsInteger();
    }
    Open(client::kTrainingParaSelect, {});
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const auto t = m.Trainings.find(query_.Fields(0).AsInteger());
        if (t == m.Trainings.end()) continue;
        client::AddTrainingPara(t->second, query_.Fields(1).AsInteger(),
                                query_.Fields(2).AsInteger(), query_.Fields(3).AsBoolean());
    }
    Open("SELECT TrainingID, TrainingName FROM mst_Training", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.TrainingNames[query_.Fields(0).AsInteger()] = query_.Fields(1).AsString();
    Open("SELECT UserID, FamilyName || ' ' || Name FROM mst_User WHERE AdminFlg OR TrainerFlg", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Staff[query_.Fields(0).AsInteger()] = query_.Fields(1).AsString();
    Open(
        "SELECT f.UserID, f.FingerPrintData FROM mst_FingerPrint f JOIN mst_User u ON u.UserID = "
        "f.UserID WHERE NOT u.Deleted ORDER BY f.UserID",
        {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Fingers.emplace_back(query_.Fields(0).AsInteger(), query_.Fields(1).AsString());
    query_.Close();

    int total = 0, done = 0;
    for (const auto& p : people)
        total += static_cast<int>(p.Runs.size() + p.Sessions.size() + p.Positions.size() +
                                  p.Fingers.size());
    auto step = [&] {
        ++done;
        if (progress) progress(done, total);
    };
    auto trainingName = [&](int32_t id) {
        const auto t = m.TrainingNames.find(id);
        return t != m.TrainingNames.end() ? t->second : "トレーニング " + Str(id);
    };

    CTabletPlan plan;
    for (const CTabletPerson& person : people) {
        CTabletPersonPlan pp;
        pp.UserID = person.UserID;
        pp.Name = person.Name;
        const std::string uid = Str(person.UserID);
        auto mark = [&](const char* kind, int32_t no, int32_t sub, std::string digest,
                        int32_t serverNo) {
            plan.Marks.push_back({kind, person.UserID, no, sub, std::move(digest), serverNo});
        };

        Open(
            "SELECT Deleted, FamilyName || ' ' || Name FROM mst_User WHERE UserID = CAST(? AS "
            "integer)",
            {uid});
        const bool known = !query_.Eof() && !query_.Fields(0).AsBoolean();
        if (!query_.Eof()) pp.Name = query_.Fields(1).AsString();
        query_.Close();
        if (!known) {
            // Kept in the file: nothing of a person the server no longer has.
            std::string what;
            auto part = [&](size_t n, const char* name) {
                if (n)
                    what += (what.empty() ? "" : "、") + std::string(name) + " " + Str(n) + " 件";
            };
            part(person.Runs.size(), "結果");
            part(person.Sessions.size(), "指導記録");
            part(person.Positions.size(), "読書位置・しおり");
            part(person.Fingers.size(), "指紋");
            pp.Refused.push_back(what + ": サーバーにいないか削除された利用者です。");
            for (size_t i = 0; i < person.Runs.size() + person.Sessions.size() +
                                       person.Positions.size() + person.Fingers.size();
                 ++i)
                step();
            plan.People.push_back(std::move(pp));
            continue;
        }
        if (store) {
            // Until the commit, a client saving a run for this patient waits
            // here instead of drawing a number the rows below take.
            Exec("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))",
                 {Str(platform::kPatientHistoryLock), uid});
        }
        int32_t runMax = std::stoi(
            One("SELECT COALESCE(MAX(HistoryNo), 0) FROM tbl_TrainingHistory WHERE UserID = CAST(? "
                "AS integer)",
                {uid}));
        // After the guided sessions' numbers and the numbers runs carry, as
        // the client takes them.
        int32_t groupMax = std::stoi(One(
            "SELECT GREATEST((SELECT COALESCE(MAX(GroupHistoryNo), 0) FROM "
            "tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer)), (SELECT "
            "COALESCE(MAX(GroupHistoryNo), 0) FROM tbl_TrainingHistory WHERE UserID = CAST(? AS "
            "integer)))",
            {uid, uid}));

        // The tablet's session numbers → the server's.
        std::map<int32_t, int32_t> groups(person.SentSessions.begin(), person.SentSessions.end());
        std::set<int32_t> refusedGroups;
        for (const CTabletSession& s : person.Sessions) {
            const std::string label = "指導記録 " + When(s.TrainingDate, s.TrainingTime);
            const std::string comment = platform::NormalizeCp932Text(s.Comment);
            std::string fault;
            if (!CCommonFunc::IsStoredDate(s.TrainingDate) ||
                !CCommonFunc::IsStoredTime(s.TrainingTime))
                fault = "日付または時刻が正しくありません。";
            else if (s.TrainingSecond < 0)
                fault = "指導時間 " + Str(s.TrainingSecond) + " は範囲外です。";
            else if (!m.Staff.count(s.TrainerUserID))
                fault = "指導したスタッフ（ユーザーID " + Str(s.TrainerUserID) +
                        "）がサーバーにいません。";
            else if (const std::string bad = platform::FirstCharNotInCp932(comment); !bad.empty())
                fault = platform::Cp932RefusalMessage("コメント", bad);
            if (!fault.empty()) {
                pp.Refused.push_back(label + ": " + fault);
                refusedGroups.insert(s.GroupHistoryNo);
                step();
                continue;
            }
            const std::string same = One(
                "SELECT GroupHistoryNo FROM tbl_TrainingGroupHistory WHERE UserID = CAST(? AS "
                "integer) AND TrainingDate = ? AND TrainingTime = ? AND TrainerUserID = CAST(? AS "
                "integer) AND TrainingSecond = CAST(? AS integer) AND Comment = ? ORDER BY "
                "GroupHistoryNo LIMIT 1",
                {uid, s.TrainingDate, s.TrainingTime, Str(s.TrainerUserID), Str(s.TrainingSecond),
                 comment});
            if (!same.empty()) {
                groups[s.GroupHistoryNo] = std::stoi(same);
                ++pp.Already.Sessions;
                mark("session", s.GroupHistoryNo, 0, "", std::stoi(same));
                step();
                continue;
            }
            const int32_t no = ++groupMax;
            if (store)
                Exec(
                    "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
                    "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, "
                    "BrainAge, Comment) VALUES (CAST(? AS integer), ?, ?, CAST(? AS integer), "
                    "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
                    "integer), CAST(? AS integer), ?)",
                    {uid, s.TrainingDate, s.TrainingTime, Str(no), Str(s.TrainingGroupID),
                     Str(s.TrainerUserID), Str(s.TrainingSecond), Str(s.ResultMark),
                     Str(s.BrainAge), comment});
            groups[s.GroupHistoryNo] = no;
            ++pp.Add.Sessions;
            mark("session", s.GroupHistoryNo, 0, "", no);
            step();
        }

        for (const CTabletRun& r : person.Runs) {
            const std::string label =
                "結果 " + When(r.TrainingDate, r.TrainingTime) + " " + trainingName(r.TrainingID);
            std::string fault;
            const auto t = m.Trainings.find(r.TrainingID);
            if (!CCommonFunc::IsStoredDate(r.TrainingDate) ||
                !CCommonFunc::IsStoredTime(r.TrainingTime))
                fault = "日付または時刻が正しくありません。";
            else if (!std::isfinite(r.ResultMark) || r.ResultMark < 0)
                fault = "得点 " + RealText(r.ResultMark) + " は範囲外です。";
            else if (refusedGroups.count(r.GroupHistoryNo) && r.GroupHistoryNo != 0)
                fault = "この結果の指導記録を取り込めません。";
            else if (r.GroupHistoryNo != 0 && !m.Staff.count(r.TrainerUserID))
                fault = "指導したスタッフ（ユーザーID " + Str(r.TrainerUserID) +
                        "）がサーバーにいません。";
            else if (const std::string v =
                         RunValueText(t != m.Trainings.end() ? &t->second : nullptr, r);
                     !v.empty())
                fault = v;
            if (!fault.empty()) {
                pp.Refused.push_back(label + ": " + fault);
                step();
                continue;
            }
            int32_t group = 0;
            if (r.GroupHistoryNo != 0) {
                const auto g = groups.find(r.GroupHistoryNo);
                if (g != groups.end())
                    group = g->second;
                else if (r.GroupHistoryNo <= person.SessionsMade)
                    group = r.GroupHistoryNo;  // a session copied from the server
                else
                    // Runs of a session whose own row was never written stay
                    // together under a number of their own.
                    group = groups[r.GroupHistoryNo] = ++groupMax;
            }
            const std::string same = One(
                "SELECT HistoryNo FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer) AND "
                "TrainingDate = ? AND TrainingTime = ? AND TrainingID = CAST(? AS integer) AND "
                "TrainerUserID = CAST(? AS integer) AND Kind1 = CAST(? AS integer) AND Kind2 = "
                "CAST(? AS integer) AND Level = CAST(? AS integer) AND Speed = CAST(? AS integer) "
                "AND Count = CAST(? AS integer) AND round(CAST(ResultMark AS numeric), 6) = "
                "round(CAST(? AS numeric), 6) AND ResultTime = CAST(? AS integer) AND "
                "ResultAnswer = CAST(? AS integer) AND ResultNotAnswer = CAST(? AS integer) "
                "ORDER BY HistoryNo LIMIT 1",
                {uid, r.TrainingDate, r.TrainingTime, Str(r.TrainingID), Str(r.TrainerUserID),
                 Str(r.Kind1), Str(r.Kind2), Str(r.Level), Str(r.Speed), Str(r.Count),
                 RealText(r.ResultMark), Str(r.ResultTime), Str(r.ResultAnswer),
                 Str(r.ResultNotAnswer)});
            if (!same.empty()) {
                ++pp.Already.Runs;
                mark("run", r.HistoryNo, 0, "", std::stoi(same));
                step();
                continue;
            }
            const int32_t no = ++runMax;
            if (store)
                Exec(
                    "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                    "HistoryNo, TrainingID, GroupHistoryNo, TrainingGroupID, TrainerUserID, "
                    "TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, "
                    "LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer, "
                    "ResultUnAnswer, ResultNotAnswer) VALUES (CAST(? AS integer), ?, ?, CAST(? "
                    "AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), "
                    "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
                    "integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), "
                    "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
                    "integer), CAST(round(CAST(? AS numeric), 6) AS double precision), CAST(? "
                    "AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer))",
                    {uid,
                     r.TrainingDate,
                     r.TrainingTime,
                     Str(no),
                     Str(r.TrainingID),
                     Str(group),
                     Str(r.TrainingGroupID),
                     Str(r.TrainerUserID),
                     Str(r.TrainingSecond),
                     Str(r.Kind1),
                     Str(r.Kind2),
                     Str(r.Level),
                     Str(r.Speed),
                     Str(r.Count),
                     Str(r.Loop),
                     Str(r.LoopCondition),
                     Str(r.LevelupLevel),
                     Str(r.LevelupSpeed),
                     RealText(r.ResultMark),
                     Str(r.ResultTime),
                     Str(r.ResultAnswer),
                     Str(r.ResultUnAnswer),
                     Str(r.ResultNotAnswer)});
            ++pp.Add.Runs;
            mark("run", r.HistoryNo, 0, "", no);
            step();
        }

        for (const CTabletPosition& p : person.Positions) {
            const std::string label =
                std::string(p.Bookmark() ? "しおり（" : "読書位置（") +
                (IsReadingTraining(p.TrainingID) ? trainingName(p.TrainingID)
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
                pp.Refused.push_back(label + ": " + fault);
                step();
                continue;
            }
            std::string sql =
                "SELECT ReadingTextID, Date, Position FROM tbl_ReadingTextPos WHERE UserID = "
                "CAST(? AS integer) AND TrainingID = CAST(? AS integer)";
            std::vector<std::optional<std::string>> key{uid, Str(p.TrainingID)};
            if (!p.Bookmark()) {
                sql += " AND ReadingTextID = CAST(? AS integer)";
                key.push_back(Str(p.ReadingTextID));
            }
            Open(sql + " ORDER BY ReadingTextID LIMIT 1", key);
            const bool found = !query_.Eof();
            const bool same = found && query_.Fields(0).AsInteger() == p.ReadingTextID &&
                              query_.Fields(2).AsInteger() == p.Position;
            // A position the server recorded later (a desktop client since) stays.
            const bool newer = found && query_.Fields(1).AsInteger() > p.Date;
            query_.Close();
            if (same || newer) {
                ++pp.Already.Positions;
                mark("position", p.TrainingID, sub, p.Digest(), 0);
                step();
                continue;
            }
            if (store) {
                if (found) {
                    std::vector<std::optional<std::string>> params{
                        Str(p.Date), Str(p.Position), Str(p.ReadingTextID), uid, Str(p.TrainingID)};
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
                        {uid, Str(p.TrainingID), Str(p.ReadingTextID), Str(p.Date),
                         Str(p.Position)});
                }
            }
            ++pp.Add.Positions;
            mark("position", p.TrainingID, sub, p.Digest(), 0);
            step();
        }

        for (const CTabletFinger& f : person.Fingers) {
            std::vector<unsigned char> bytes;
            if (!TDataModuleDB::HexToBin(f.FingerPrintData, bytes) ||
                !client::IsReaderTemplate(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
                pp.Refused.push_back("指紋: 指紋のデータとして読めません。");
                step();
                continue;
            }
            const auto own = std::find_if(m.Fingers.begin(), m.Fingers.end(),
                                          [&](const auto& r) { return r.first == person.UserID; });
            if (own != m.Fingers.end() && own->second == f.FingerPrintData) {
                ++pp.Already.Fingers;
                mark("finger", 1, 0, f.FingerPrintData, 0);
                step();
                continue;
            }
            if (const auto holder = FingerHolder(m.Fingers, bytes, person.UserID)) {
                const std::string name =
                    One("SELECT FamilyName || ' ' || Name FROM mst_User WHERE UserID = CAST(? AS "
                        "integer)",
                        {Str(*holder)});
                pp.Refused.push_back("指紋: 「" + name + "」（ユーザーID " + Str(*holder) +
                                     "）の指紋として登録されているため登録しません。");
                step();
                continue;
            }
            if (store) {
                Exec("DELETE FROM mst_FingerPrint WHERE UserID = CAST(? AS integer)", {uid});
                Exec(
                    "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (CAST(? AS "
                    "integer), 1, ?)",
                    {uid, f.FingerPrintData});
            }
            // The next person's finger is compared with this one too.
            if (own != m.Fingers.end())
                own->second = f.FingerPrintData;
            else
                m.Fingers.emplace_back(person.UserID, f.FingerPrintData);
            ++pp.Add.Fingers;
            mark("finger", 1, 0, f.FingerPrintData, 0);
            step();
        }
        plan.People.push_back(std::move(pp));
    }
    return plan;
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
        text += "　" + p.Name + "（ユーザーID " + std::to_string(p.UserID) + "）: " + add + "\n";
    }
    if (text.empty())
        text = done ? "追加した記録はありません（このファイルの記録はサーバーにあります）。\n"
                    : "追加する記録はありません（このファイルの記録はサーバーにあります）。\n";
    else
        text = std::string(done ? "サーバーに追加しました。\n" : "サーバーに追加します。\n") + text;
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
