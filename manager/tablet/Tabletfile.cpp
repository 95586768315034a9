#include "manager/tablet/Tabletfile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "platform/JudgedFile.h"

namespace manager {

namespace {

// The same table db/make-tablet-db makes; a file made before it had none.
const char* const kSentTable =
    "CREATE TABLE IF NOT EXISTS tbl_TabletSent (Kind TEXT NOT NULL, UserID INTEGER NOT NULL, "
    "LocalNo INTEGER NOT NULL, LocalSub INTEGER NOT NULL, Digest TEXT DEFAULT '', ServerNo "
    "INTEGER DEFAULT 0, PRIMARY KEY (Kind, UserID, LocalNo, LocalSub))";

// What the import left out, replaced at every import; db/make-tablet-db reads it.
const char* const kLeftOutTable =
    "CREATE TABLE IF NOT EXISTS tbl_TabletLeftOut (Kind TEXT NOT NULL, UserID INTEGER NOT NULL, "
    "LocalNo INTEGER NOT NULL, LocalSub INTEGER NOT NULL, Reason TEXT DEFAULT '', PRIMARY KEY "
    "(Kind, UserID, LocalNo, LocalSub))";

// SQLite's reason, as the carer can act on it.
std::string Reason(sqlite3* db, int code = -1) {
    if (code < 0) code = db ? sqlite3_errcode(db) & 0xFF : SQLITE_CANTOPEN;
    switch (code) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "ファイルが壊れています。途中までしかコピーされていないか、保存の途中で"
                   "止まったのかもしれません";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "ほかのプログラム（タブレットのソルヴァーネ、コピー中のプログラムなど）が使用中"
                   "です。そのプログラムを終えてから、もう一度選んでください";
        case SQLITE_READONLY:
            return "読み取り専用のため書き込めません";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "このファイルを読み書きする権限がありません";
        case SQLITE_CANTOPEN:
            return "ファイルを開けません（ないか、読み取れない場所にあります）";
        case SQLITE_IOERR:
            return "ファイルの読み書きに失敗しました（USB メモリが抜かれたなど）";
        case SQLITE_FULL:
            return "ディスクがいっぱいで書き込めません";
        default:
            return std::string("読み込めません（") + sqlite3_errmsg(db) + "）";
    }
}

class CStatement {
public:
    CStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
            throw ETabletFile("タブレットのファイルを読み込めません（" + Reason(db) + "）。");
    }
    ~CStatement() { sqlite3_finalize(st_); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool Step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw ETabletFile("タブレットのファイルを読み込めません（" + Reason(db_) + "）。");
    }
    int32_t Int(int i) const { return sqlite3_column_int(st_, i); }
    double Real(int i) const { return sqlite3_column_double(st_, i); }
    std::string Text(int i) const {
        const unsigned char* t = sqlite3_column_text(st_, i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    sqlite3_stmt* Get() const { return st_; }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Rows of kind above the person's copied number and not recorded as sent.
std::string UnsentCondition(const char* table, const char* column, const char* madeKind,
                            const char* sentKind, bool hasSent) {
    std::string sql = std::string("FROM ") + table + " x";
    if (!hasSent) return sql;
    return sql + " WHERE x." + column +
           " > COALESCE((SELECT m.ServerNo FROM tbl_TabletSent m WHERE m.Kind = '" + madeKind +
           "' AND m.UserID = x.UserID AND m.LocalNo = 0 AND m.LocalSub = 0), 0) AND NOT EXISTS "
           "(SELECT 1 FROM tbl_TabletSent s WHERE s.Kind = '" +
           sentKind + "' AND s.UserID = x.UserID AND s.LocalNo = x." + column + ")";
}

}  // namespace

std::string CTabletPosition::Digest() const {
    return std::to_string(ReadingTextID) + "," + std::to_string(Position);
}

CTabletFile::~CTabletFile() { Close(); }

void CTabletFile::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (rescue_) sqlite3_close(rescue_);
    rescue_ = nullptr;
    unreadable_.clear();
    path_.clear();
    installation_.clear();
    cut_ = false;
    rowsRescued_ = 0;
}

void CTabletFile::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        throw ETabletFile("タブレットのファイルに書き込めません（" + Reason(db_) + "）。");
    }
}

bool CTabletFile::HasTable(const char* name) {
    CStatement st(db_,
                  "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)");
    sqlite3_bind_text(st.Get(), 1, name, -1, SQLITE_TRANSIENT);
    return st.Step();
}

void CTabletFile::Open(const std::string& path) {
    Close();
    // Only the account's own regular file in a folder no other account may
    // change, never through a link: SQLite opens it by name (beside its
    // journal), so the name is judged first and checked to be the same file
    // once SQLite has it.
    {
        platform::JudgedFile judged;
        if (!judged.Open(path))
            throw ETabletFile("ファイル「" + path + "」は開きません。" +
                              platform::JudgedFileReason(path, judged.ErrorNumber()));
        // Read and written in place, never created: a missing file is an error.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK) {
            const std::string why = Reason(db_);
            Close();
            throw ETabletFile("ファイル「" + path + "」を開けません（" + why + "）。");
        }
        if (!judged.SameFile()) {
            Close();
            throw ETabletFile("ファイル「" + path +
                              "」は開いている間にほかのファイルと入れ替わりました。開きません。");
        }
    }
    sqlite3_busy_timeout(db_, 2000);
    path_ = path;
    std::string missing;
    auto check = [&] {
        missing.clear();
        for (const char* t : {"mst_User", "tbl_TrainingHistory", "tbl_TrainingGroupHistory",
                              "tbl_ReadingTextPos", "mst_FingerPrint"})
            if (missing.empty() && !HasTable(t)) missing = t;
        hasSent_ = HasTable("tbl_TabletSent");
        if (missing.empty() && HasTable("tbl_TabletOrigin")) {
            CStatement st(db_, "SELECT InstallationID FROM tbl_TabletOrigin LIMIT 1");
            if (st.Step()) installation_ = st.Text(0);
        }
    };
    try {
        check();
    } catch (const ETabletFile&) {
        missing = "?";  // not a database at all, or a damaged one
        const int code = sqlite3_errcode(db_) & 0xFF;
        // A file another program holds is in use, not some other kind of file.
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            const std::string holder = platform::FileLockHolder(path);
            Close();
            throw ETabletFile("ファイル「" + path + "」は、ほかのプログラム" +
                              (holder.empty() ? std::string() : holder) +
                              "が使用中のため読み込めません。そのプログラムを終えてから、もう一度"
                              "選んでください。");
        }
        // SQLite refuses as a whole a file shorter than its header says (a
        // copy stopped before its end). Read with the size the file has, its
        // pages left are walked as damaged ones are; it is never written.
        if (code == SQLITE_CORRUPT &&
            sqlite3_exec(db_, "PRAGMA writable_schema = ON; PRAGMA query_only = ON", nullptr,
                         nullptr, nullptr) == SQLITE_OK) {
            try {
                check();
                cut_ = true;
            } catch (const ETabletFile&) {
                sqlite3_exec(db_, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
            }
        }
        // A database whose pages fail (cut short, half copied) is damaged,
        // not some other kind of file.
        if (!cut_ && code == SQLITE_CORRUPT) {
            const std::string why = Reason(db_, code);  // the retry above may have reset the error
            Close();
            throw ETabletFile("ファイル「" + path + "」を読み込めません。" + why + "。");
        }
    }
    if (!missing.empty()) {
        Close();
        throw ETabletFile("ファイル「" + path +
                          "」はタブレットのファイル（velmora.db）ではありません。");
    }
}

std::vector<CTabletPerson> CTabletFile::ReadUnsent() {
    if (!db_) throw ETabletFile("タブレットのファイルが開かれていません。");
    if (!rescue_) {
        // A cut file's missing pages may read as empty ones: walked, what is
        // lost is counted.
        if (!cut_) try {
                return ReadUnsentFrom(db_);
            } catch (const ETabletFile&) {
                if ((sqlite3_errcode(db_) & 0xFF) != SQLITE_CORRUPT) throw;
            }
        Rescue();
        // Nothing of it could be read: a damaged file, not a tablet's records.
        if (rowsRescued_ == 0)
            throw ETabletFile("ファイル「" + path_ + "」を読み込めません。" +
                              Reason(db_, SQLITE_CORRUPT) + "。");
    }
    return ReadUnsentFrom(rescue_);
}

namespace {

// The tables ReadUnsent reads, as the carer knows them.
const std::pair<const char*, const char*> kRescued[] = {
    {"mst_User", "利用者"},
    {"tbl_TrainingGroupHistory", "指導記録"},
    {"tbl_TrainingHistory", "トレーニング結果"},
    {"tbl_ReadingTextPos", "読書位置・しおり"},
    {"mst_FingerPrint", "指紋"},
    {"tbl_TabletSent", "取り込み済みの記録の印"},
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// One table of a damaged file, walked in rowid order: where SQLite reports a
// page damaged, the walk looks further on for the first row it can reach
// again (doubling the step, then halving back), so a damaged stretch costs
// only its own rows.
class CRowidWalk {
public:
    CRowidWalk(sqlite3* from, const std::string& table)
        : from_(from),
          rows_(from, "SELECT rowid, * FROM " + Quoted(table) + " WHERE rowid >= ? ORDER BY rowid"),
          probe_(from, "SELECT rowid FROM " + Quoted(table) +
                           " WHERE rowid >= ? ORDER BY rowid LIMIT 1") {}

    // Calls take(statement) for every readable row (its columns from 1).
    template <class Take>
    void Walk(Take&& take) {
        // Rowids are given from 1 on; the gaps are counted from there.
        sqlite3_int64 next = INT64_MIN, last = 0;
        for (;;) {
            sqlite3_reset(rows_.Get());
            sqlite3_bind_int64(rows_.Get(), 1, next);
            int rc;
            while ((rc = sqlite3_step(rows_.Get())) == SQLITE_ROW) {
                const sqlite3_int64 id = sqlite3_column_int64(rows_.Get(), 0);
                if (id > last + 1) gapRows += id - last - 1;
                last = std::max(last, id);
                ++read;
                take(rows_.Get());
            }
            if (rc == SQLITE_DONE) return;
            // Damaged past `from`: the first rowid after it a seek reaches.
            const sqlite3_int64 from = last;
            sqlite3_int64 bad = from, good = 0;
            bool found = false;
            for (sqlite3_int64 step = 1; step > 0 && step <= INT64_MAX / 2; step *= 2) {
                if (from > INT64_MAX - step) break;
                const sqlite3_int64 at = from + step;
                if (Probe(at)) {
                    good = at;
                    found = true;
                    break;
                }
                bad = at;
            }
            if (!found) {
                tailLost = true;
                return;
            }
            while (good - bad > 1) {
                const sqlite3_int64 mid = bad + (good - bad) / 2;
                (Probe(mid) ? good : bad) = mid;
            }
            next = good;
        }
    }

    int64_t read = 0;
    int64_t gapRows = 0;  // rowids skipped between rows read
    bool tailLost = false;

private:
    bool Probe(sqlite3_int64 at) {
        sqlite3_reset(probe_.Get());
        sqlite3_bind_int64(probe_.Get(), 1, at);
        const int rc = sqlite3_step(probe_.Get());
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    sqlite3* from_;
    CStatement rows_, probe_;
};

}  // namespace

void CTabletFile::Rescue() {
    unreadable_.clear();
    rowsRescued_ = 0;
    if (sqlite3_open_v2(":memory:", &rescue_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw ETabletFile("タブレットのファイルを読み込めません（メモリが足りません）。");
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(rescue_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ETabletFile("タブレットのファイルを読み込めません（" + Reason(rescue_) + "）。");
    };
    exec("BEGIN");
    for (const auto& [table, words] : kRescued) {
        std::string create;
        {
            CStatement st(db_,
                          "SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = "
                          "lower(?)");
            sqlite3_bind_text(st.Get(), 1, table, -1, SQLITE_TRANSIENT);
            if (!st.Step()) continue;
            create = st.Text(0);
        }
        exec(create);
        CRowidWalk walk(db_, table);
        const int columns = sqlite3_column_count(
            CStatement(db_, std::string("SELECT * FROM ") + Quoted(table)).Get());
        std::string marks;
        for (int i = 0; i < columns; ++i) marks += i ? ", ?" : "?";
        CStatement insert(rescue_, std::string("INSERT OR IGNORE INTO ") + Quoted(table) +
                                       " VALUES (" + marks + ")");
        walk.Walk([&](sqlite3_stmt* row) {
            sqlite3_reset(insert.Get());
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert.Get(), i + 1, sqlite3_column_value(row, i + 1));
            if (sqlite3_step(insert.Get()) != SQLITE_DONE)
                throw ETabletFile("タブレットのファイルを読み込めません（" + Reason(rescue_) +
                                  "）。");
        });
        if (std::string(table) != "tbl_TabletSent") rowsRescued_ += walk.read;
        // The file's own count, where its index still gives it, says exactly
        // how many were lost.
        CTabletUnreadable lost{words};
        sqlite3_stmt* count = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + Quoted(table);
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW) {
            lost.Rows = static_cast<int>(sqlite3_column_int64(count, 0) - walk.read);
        } else {
            lost.Counted = false;
            lost.Rows = static_cast<int>(walk.gapRows);
            lost.TailLost = walk.tailLost;
        }
        sqlite3_finalize(count);
        if (lost.Rows > 0 || lost.TailLost) unreadable_.push_back(lost);
    }
    exec("COMMIT");
}

std::vector<CTabletPerson> CTabletFile::ReadUnsentFrom(sqlite3* db) {
    std::map<int32_t, CTabletPerson> people;
    auto person = [&](int32_t id) -> CTabletPerson& {
        CTabletPerson& p = people[id];
        p.UserID = id;
        return p;
    };
    std::map<int32_t, CTabletIdentity> records;
    {
        CStatement st(db,
                      "SELECT UserID, FamilyNameKana, NameKana, FamilyName, Name, Birthday, "
                      "LoginID FROM mst_User");
        while (st.Step())
            records[st.Int(0)] = {true,       st.Text(1), st.Text(2), st.Text(3),
                                  st.Text(4), st.Text(5), st.Text(6)};
    }
    {
        CStatement st(db,
                      "SELECT x.UserID, x.GroupHistoryNo, x.TrainingDate, x.TrainingTime, "
                      "x.TrainingGroupID, x.TrainerUserID, x.TrainingSecond, x.ResultMark, "
                      "x.BrainAge, x.Comment " +
                          UnsentCondition("tbl_TrainingGroupHistory", "GroupHistoryNo",
                                          kSessionsMade, "session", hasSent_) +
                          " ORDER BY x.UserID, x.GroupHistoryNo");
        while (st.Step()) {
            CTabletSession s;
            s.GroupHistoryNo = st.Int(1);
            s.TrainingDate = st.Text(2);
            s.TrainingTime = st.Text(3);
            s.TrainingGroupID = st.Int(4);
            s.TrainerUserID = st.Int(5);
            s.TrainingSecond = st.Int(6);
            s.ResultMark = st.Int(7);
            s.BrainAge = st.Int(8);
            s.Comment = st.Text(9);
            person(st.Int(0)).Sessions.push_back(std::move(s));
        }
    }
    {
        CStatement st(
            db,
            "SELECT x.UserID, x.HistoryNo, x.TrainingDate, x.TrainingTime, x.TrainingID, "
            "x.GroupHistoryNo, x.TrainingGroupID, x.TrainerUserID, x.TrainingSecond, "
            "x.Kind1, x.Kind2, x.Level, x.Speed, x.Count, x.Loop, x.LoopCondition, "
            "x.LevelupLevel, x.LevelupSpeed, x.ResultMark, x.ResultTime, "
            "x.ResultAnswer, x.ResultUnAnswer, x.ResultNotAnswer " +
                UnsentCondition("tbl_TrainingHistory", "HistoryNo", kRunsMade, "run", hasSent_) +
                " ORDER BY x.UserID, x.HistoryNo");
        while (st.Step()) {
            CTabletRun r;
            r.HistoryNo = st.Int(1);
            r.TrainingDate = st.Text(2);
            r.TrainingTime = st.Text(3);
            int32_t* ints[] = {&r.TrainingID,    &r.GroupHistoryNo, &r.TrainingGroupID,
                               &r.TrainerUserID, &r.TrainingSecond, &r.Kind1,
                               &r.Kind2,         &r.Level,          &r.Speed,
                               &r.Count,         &r.Loop,           &r.LoopCondition,
                               &r.LevelupLevel,  &r.LevelupSpeed};
            for (int i = 0; i < 14; ++i) *ints[i] = st.Int(4 + i);
            r.ResultMark = st.Real(18);
            r.ResultTime = st.Int(19);
            r.ResultAnswer = st.Int(20);
            r.ResultUnAnswer = st.Int(21);
            r.ResultNotAnswer = st.Int(22);
            person(st.Int(0)).Runs.push_back(std::move(r));
        }
    }
    // What was recorded as sent of the rows that change in place.
    std::map<std::tuple<std::string, int32_t, int32_t, int32_t>, std::string> digests;
    if (hasSent_) {
        CStatement st(db,
                      "SELECT Kind, UserID, LocalNo, LocalSub, Digest, ServerNo FROM "
                      "tbl_TabletSent WHERE Kind IN ('position', 'finger', 'session', '" +
                          std::string(kSessionsMade) + "')");
        while (st.Step()) {
            const std::string kind = st.Text(0);
            if (kind == "session" || kind == kSessionsMade) {
                auto it = people.find(st.Int(1));
                if (it == people.end()) continue;
                if (kind == kSessionsMade)
                    it->second.SessionsMade = st.Int(5);
                else
                    it->second.SentSessions.emplace_back(st.Int(2), st.Int(5));
                continue;
            }
            digests[{kind, st.Int(1), st.Int(2), st.Int(3)}] = st.Text(4);
        }
    }
    {
        // One bookmark per person and reading kind: the first row counts,
        // as the client reads it.
        CStatement st(db,
                      "SELECT UserID, TrainingID, ReadingTextID, Date, Position FROM "
                      "tbl_ReadingTextPos ORDER BY UserID, TrainingID, rowid");
        std::set<std::pair<int32_t, int32_t>> bookmarks;
        while (st.Step()) {
            CTabletPosition p;
            const int32_t uid = st.Int(0);
            p.TrainingID = st.Int(1);
            p.ReadingTextID = st.Int(2);
            p.Date = st.Int(3);
            p.Position = st.Int(4);
            if (p.Bookmark() && !bookmarks.insert({uid, p.TrainingID}).second) continue;
            const auto it =
                digests.find({"position", uid, p.TrainingID, p.Bookmark() ? 0 : p.ReadingTextID});
            if (it != digests.end() && it->second == p.Digest()) continue;
            person(uid).Positions.push_back(p);
        }
    }
    {
        CStatement st(db, "SELECT UserID, FingerPrintData FROM mst_FingerPrint ORDER BY UserID");
        while (st.Step()) {
            CTabletFinger f;
            const int32_t uid = st.Int(0);
            f.FingerPrintData = st.Text(1);
            if (f.FingerPrintData.size() <= 2) continue;  // no template, as the client loads them
            const auto it = digests.find({"finger", uid, 1, 0});
            if (it != digests.end() && it->second == f.FingerPrintData) continue;
            person(uid).Fingers.push_back(std::move(f));
        }
    }
    std::vector<CTabletPerson> out;
    for (auto& [id, p] : people) {
        if (p.Empty()) continue;
        const auto n = records.find(id);
        if (n != records.end()) {
            p.Record = n->second;
            p.Name = p.Record.FamilyName + " " + p.Record.Name;
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<CTabletLeftOut> CTabletFile::LeftOut() {
    if (!db_) throw ETabletFile("タブレットのファイルが開かれていません。");
    std::vector<CTabletLeftOut> rows;
    if (!HasTable("tbl_TabletLeftOut")) return rows;
    CStatement st(db_,
                  "SELECT Kind, UserID, LocalNo, LocalSub, Reason FROM tbl_TabletLeftOut ORDER BY "
                  "UserID, Kind, LocalNo, LocalSub");
    while (st.Step()) rows.push_back({st.Text(0), st.Int(1), st.Int(2), st.Int(3), st.Text(4)});
    return rows;
}

void CTabletFile::RecordSent(const std::vector<CTabletSentMark>& marks,
                             const std::vector<CTabletLeftOut>& leftOut) {
    if (!db_) throw ETabletFile("タブレットのファイルが開かれていません。");
    // Writing into a file cut short would make its missing pages anew.
    if (cut_)
        throw ETabletFile(
            "タブレットのファイルは途中で切れているため、取り込んだ記録の印を書き込んでいません。");
    Exec("BEGIN IMMEDIATE");
    try {
        Exec(kSentTable);
        CStatement st(db_,
                      "INSERT OR REPLACE INTO tbl_TabletSent (Kind, UserID, LocalNo, LocalSub, "
                      "Digest, ServerNo) VALUES (?, ?, ?, ?, ?, ?)");
        for (const CTabletSentMark& m : marks) {
            sqlite3_reset(st.Get());
            sqlite3_bind_text(st.Get(), 1, m.Kind.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st.Get(), 2, m.UserID);
            sqlite3_bind_int(st.Get(), 3, m.LocalNo);
            sqlite3_bind_int(st.Get(), 4, m.LocalSub);
            sqlite3_bind_text(st.Get(), 5, m.Digest.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st.Get(), 6, m.ServerNo);
            if (sqlite3_step(st.Get()) != SQLITE_DONE)
                throw ETabletFile("タブレットのファイルに書き込めません（" + Reason(db_) + "）。");
        }
        Exec(kLeftOutTable);
        Exec("DELETE FROM tbl_TabletLeftOut");
        CStatement out(db_,
                       "INSERT OR REPLACE INTO tbl_TabletLeftOut (Kind, UserID, LocalNo, LocalSub, "
                       "Reason) VALUES (?, ?, ?, ?, ?)");
        for (const CTabletLeftOut& l : leftOut) {
            sqlite3_reset(out.Get());
            sqlite3_bind_text(out.Get(), 1, l.Kind.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(out.Get(), 2, l.UserID);
            sqlite3_bind_int(out.Get(), 3, l.LocalNo);
            sqlite3_bind_int(out.Get(), 4, l.LocalSub);
            sqlite3_bind_text(out.Get(), 5, l.Reason.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(out.Get()) != SQLITE_DONE)
                throw ETabletFile("タブレットのファイルに書き込めません（" + Reason(db_) + "）。");
        }
        Exec("COMMIT");
        hasSent_ = true;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace manager
