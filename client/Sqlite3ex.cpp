#include "client/Sqlite3ex.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Cp932.h"
#include "platform/JudgedFile.h"
#include "platform/SafeFolder.h"

namespace client {
namespace {

sqlite3* g_handle = nullptr;  // process-wide, as the tablet has one file
bool g_inTransaction = false;
// The file the handle was opened on: a file deleted or replaced meanwhile is
// not written through a handle on what is no longer there.
std::string g_file;
dev_t g_dev = 0;
ino_t g_ino = 0;
// Reading the file's state only (CheckTabletFile) waits this long for a holder.
constexpr int kCheckWaitMs = 1000;

void DefaultPause(int ms) {
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int64_t DefaultNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Upper(const std::string& s) {
    std::string u = s;
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

[[noreturn]] void ListError(size_t index) {
    throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string EngineMessage(sqlite3* db) {
    const char* m = sqlite3_errmsg(db);
    return m ? m : "unknown error";
}

// The file found gone (1) or not a database (2) while the client runs: told
// once per finding, until a statement prepares on it again. A save tells it
// in its own box.
std::function<void()> g_lostHandler;
int g_lostTold = 0;
void NoteFileLost(int kind) {
    // A try in the background leaves the telling to the next one a person makes.
    if (g_lostTold == kind || BusyWait().Quick) return;
    g_lostTold = kind;
    if (g_lostHandler && !BusyWait().Saving) g_lostHandler();
}

std::string StateOf(int extendedCode) {
    if (extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_UNIQUE)
        return "23505";
    const int primary = extendedCode & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return "55P03";
    if (primary == SQLITE_READONLY) return "25006";
    if (primary == SQLITE_CANTOPEN) return "58P01";
    if (primary == SQLITE_FULL) return "53100";
    if (primary == SQLITE_IOERR) return "58030";
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        NoteFileLost(2);
        return "XX001";
    }
    return {};
}

// A timer that fires while a statement waits for the file does not use the
// engine that waits: it finds the file busy.
bool g_inBusyWait = false;
void RefuseInsideBusyWait() {
    if (g_inBusyWait)
        throw EDatabaseError("タブレット用のデータベースを他のプログラムが使っています。", "55P03");
}

[[noreturn]] void RaiseNoFile() {
    NoteFileLost(1);
    // Shown as it stands where a failure's text is shown (a reading position's box).
    throw EDatabaseError("タブレット用のデータベース「" +
                             (g_file.empty() ? std::string("velmora.db") : g_file) +
                             "」が見つからないか、開けません。",
                         "58P01");
}

[[noreturn]] void RaiseEngine(sqlite3* db) {
    throw EDatabaseError(EngineMessage(db),
                         db ? StateOf(sqlite3_extended_errcode(db)) : std::string());
}

// Program text (UTF-8) to the engine's UTF-16, through CP932 so that both
// drivers accept and map exactly the same characters.
QString ToEngine(const std::string& utf8) {
    std::string cp932;
    if (!platform::TryToCp932(utf8, cp932))
        throw EDatabaseError("文字コードを変換できない文字が含まれています。");
    return platform::FromCp932(QByteArray(cp932.data(), static_cast<qsizetype>(cp932.size())));
}

void Exec(const char* sql) {
    RefuseInsideBusyWait();
    if (!g_handle) RaiseNoFile();
    char* err = nullptr;
    if (sqlite3_exec(g_handle, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : EngineMessage(g_handle);
        sqlite3_free(err);
        throw EDatabaseError(message, g_handle ? StateOf(sqlite3_extended_errcode(g_handle)) : "");
    }
}

void Bind(sqlite3_stmt* stmt, const CLibDBParams& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string name = "$" + std::to_string(i + 1);
        const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
        if (index == 0) continue;  // this statement does not use the value
        const CLibDBParam& p = params[i];
        int rc;
        if (auto v = std::get_if<int64_t>(&p)) {
            rc = sqlite3_bind_int64(stmt, index, *v);
        } else if (auto d = std::get_if<double>(&p)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else {
            const QString text = ToEngine(std::get<std::string>(p));
            rc = sqlite3_bind_text16(stmt, index, text.utf16(),
                                     static_cast<int>(text.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) RaiseEngine(sqlite3_db_handle(stmt));
    }
}

std::string KanaCondition(int row) {
    return "us.FamilyNameKana SIMILAR TO '(" + KanaRowPatternList(row) + ")%'";
}

}  // namespace

std::string ReplaceAllText(const std::string& text, const std::string& oldText,
                           const std::string& newText) {
    if (oldText.empty()) return text;
    const std::string upperText = Upper(text);
    const std::string upperOld = Upper(oldText);
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = upperText.find(upperOld, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += newText;
        pos = hit + oldText.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

void SplitSqlArguments(const std::string& text, const std::string& separator,
                       std::vector<std::string>& list) {
    if (text.empty()) return;
    if (separator.empty()) {
        list.push_back(text);
        return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hit = text.find(separator, pos);
        if (hit == std::string::npos) {
            list.push_back(text.substr(pos));
            return;
        }
        if (text.compare(pos, std::string::npos, separator) != 0)
            list.push_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
}

std::string ConvertSqlForSQLite(const std::string& input) {
    std::string text = input;
    text = ReplaceAllText(text, "true", "'True'");
    text = ReplaceAllText(text, "false", "'False'");
    text = ReplaceAllText(text, "\r\n", " ");
    text = ReplaceAllText(text, "\t", " ");
    while (text.find("  ") != std::string::npos) text = ReplaceAllText(text, "  ", " ");

    if (text.find("to_char") != std::string::npos) {
        text = ReplaceAllText(text, "to_char", "strftime");
        text = ReplaceAllText(text, "YYYYMMDD", "%Y%m%d");
        text = ReplaceAllText(text, "HH24MISS", "%H%M%S");
        text = ReplaceAllText(text, "timestamp 'now'", "CURRENT_TIMESTAMP");
        // strftime takes the format first: swap the two arguments of each call.
        const std::string marker = "CURRENT_TIMESTAMP";
        size_t pos = 0;
        for (;;) {
            const size_t at = text.find(marker, pos);
            if (at == std::string::npos) break;
            const size_t close = text.find(')', at);
            if (close == std::string::npos) break;
            std::vector<std::string> args;
            SplitSqlArguments(text.substr(at, close - at), ",", args);
            if (args.size() < 2) ListError(1);
            text.replace(at, close - at, args[1] + "\r\n,\r\n" + args[0] + "\r\n");
            pos = close;
        }
        text = ReplaceAllText(text, marker, "datetime('now', 'localtime')");
    }

    if (text.find("AND NOT (us.FamilyNameKana SIMILAR TO") != std::string::npos) {
        std::string negation = "NOT (";
        for (int row = 1; row <= 10; ++row) {
            if (row > 1) negation += " OR ";
            negation += KanaCondition(row);
        }
        negation += ")";
        std::string letters = "(";
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (c != 'A') letters += " OR ";
            letters += std::string("us.FamilyNameKana LIKE '") + c + "%'";
        }
        letters += ") ";
        text = ReplaceAllText(text, negation + " ", letters);
        text = ReplaceAllText(text, negation, letters);
    }

    if (text.find("SIMILAR") != std::string::npos) {
        text = ReplaceAllText(text, "SIMILAR TO", "LIKE");
        for (int row = 1; row <= 10; ++row) {
            std::string alternatives = "(";
            for (const auto& k : KanaRowKatakana(row)) {
                if (alternatives.size() > 1) alternatives += " OR ";
                alternatives += "us.FamilyNameKana LIKE '" + k + "%'";
            }
            alternatives += ")";
            text = ReplaceAllText(
                text, "us.FamilyNameKana LIKE '(" + KanaRowPatternList(row) + ")%'", alternatives);
        }
    }

    const size_t offset = text.find("OFFSET");
    if (offset != std::string::npos && text.find("LIMIT") != std::string::npos) {
        std::vector<std::string> pieces;
        SplitSqlArguments(text.substr(offset), " ", pieces);
        if (pieces.size() < 4) ListError(pieces.size() < 3 ? 2 : 3);
        std::string limit = pieces[2];
        pieces.erase(pieces.begin() + 2);
        pieces.insert(pieces.begin(), limit);
        std::string count = pieces[3];
        pieces.erase(pieces.begin() + 3);
        pieces.insert(pieces.begin() + 1, count);
        std::string tail;
        for (const auto& p : pieces) tail += p + " ";
        text.replace(offset, std::string::npos, tail);
    }
    return text;
}

// ---------------------------------------------------------------------------

void SetTabletFileLostHandler(std::function<void()> handler) {
    g_lostHandler = std::move(handler);
    g_lostTold = 0;
}

std::string TabletFileFaultText(const std::string& path) {
    const TabletFileState state = CheckTabletFile(path);
    if (state == TabletFileState::Ready) return {};
    if (state == TabletFileState::Missing)
        return "タブレット用のデータベース「" + path +
               "」が見つかりません（消されたか、移されました）。";
    if (state == TabletFileState::Refused)
        return "タブレット用のデータベース「" + path + "」は使えません。" + TabletFileRefusal(path);
    return "タブレット用のデータベース「" + path + "」が壊れているため読めません。";
}

std::string TabletFileFaultWords(const std::string& path) {
    const TabletFileState state = CheckTabletFile(path);
    if (state == TabletFileState::Ready) return {};
    if (state == TabletFileState::Missing)
        return "タブレット用のデータベースが見つかりません（消されたか、移されました）。";
    if (state == TabletFileState::Refused)
        return "タブレット用のデータベースは使えません。" + TabletFileRefusalWords(path);
    return "タブレット用のデータベースが壊れているため読めません。";
}

const char* const kTabletFileRemedy =
    "サーバーの機械で db/make-tablet-db を使ってデータベースから作り、このフォルダーに置いて"
    "ください。";

TabletBusyWait& BusyWait() {
    static TabletBusyWait wait{5000, 30000, 50, DefaultNow, DefaultPause, {}};
    return wait;
}

void ResetBusyWait() {
    TabletBusyWait& w = BusyWait();
    w.ReadBoundMs = 5000;
    w.SaveBoundMs = 30000;
    w.StepMs = 50;
    w.NowMs = DefaultNow;
    w.Pause = DefaultPause;
}

namespace {

int64_t g_busySince = 0;

// The engine asks before it gives up on a held file: wait a step with the
// screen drawn, until the bound.
int OnBusy(void*, int count) {
    TabletBusyWait& w = BusyWait();
    if (w.Quick) return 0;
    const int64_t now = w.NowMs();
    if (count == 0) g_busySince = now;
    if (now - g_busySince >= (w.Saving ? w.SaveBoundMs : w.ReadBoundMs)) return 0;
    if (w.Saving && !w.NoticeShown && w.Notice) {
        w.NoticeShown = true;
        w.Notice(true);
    }
    g_inBusyWait = true;
    w.Pause(w.StepMs);
    g_inBusyWait = false;
    return 1;
}

}  // namespace

CLibSQLite3Database::~CLibSQLite3Database() = default;

sqlite3* CLibSQLite3Database::Handle() { return g_handle; }

void CLibSQLite3Database::Open() {
    Disconnect();
    const std::string file = DatabaseName.empty() ? std::string() : DatabaseName + ".db";
    sqlite3* db = nullptr;
    // Only the account's own regular file in a folder no other account may
    // change, never through a link (SQLite opens it by name, so the name is
    // judged first and must still be the same file once SQLite has it). The
    // file is made by db/make-tablet-db: a missing one is never created here
    // as an empty database.
    platform::JudgedFile judged;
    if (!judged.Open(file)) return;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
            SQLITE_OK ||
        !judged.SameFile()) {
        sqlite3_close_v2(db);
        return;
    }
    judged.Close();
    g_handle = db;
    struct stat st {};
    g_file = file;
    g_dev = stat(file.c_str(), &st) == 0 ? st.st_dev : 0;
    g_ino = g_dev ? st.st_ino : 0;
}

void CLibSQLite3Database::Connect() {
    Open();
    if (g_handle) sqlite3_busy_handler(g_handle, OnBusy, nullptr);
}

std::string TabletFileRefusal(const std::string& path) {
    platform::JudgedFile judged;
    if (judged.Open(path) || judged.ErrorNumber() == ENOENT) return {};
    return platform::JudgedFileReason(path, judged.ErrorNumber());
}

std::string TabletFileRefusalWords(const std::string& path) {
    platform::JudgedFile judged;
    if (judged.Open(path) || judged.ErrorNumber() == ENOENT) return {};
    // The folder's own refusal names the folder.
    if (judged.ErrorNumber() == platform::kUnsafeFolderError)
        return "置かれているフォルダは" + platform::LastFolderRefusal().Reason + "。";
    return platform::JudgedFileReason(path, judged.ErrorNumber());
}

TabletFileState CheckTabletFile(const std::string& path) {
    sqlite3* db = nullptr;
    platform::JudgedFile judged;
    if (!judged.Open(path))
        return judged.ErrorNumber() == ENOENT ? TabletFileState::Missing : TabletFileState::Refused;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) !=
            SQLITE_OK ||
        !judged.SameFile()) {
        sqlite3_close_v2(db);
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? TabletFileState::Unreadable
                                            : TabletFileState::Missing;
    }
    judged.Close();
    sqlite3_busy_timeout(db, kCheckWaitMs);
    sqlite3_stmt* st = nullptr;
    TabletFileState state = TabletFileState::Unreadable;
    if (sqlite3_prepare_v2(db,
                           "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND"
                           " name = 'mst_User' COLLATE NOCASE",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        state = sqlite3_column_int(st, 0) > 0 ? TabletFileState::Ready : TabletFileState::Empty;
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return state;
}

bool CLibSQLite3Database::TryConnect() {
    Open();
    return g_handle != nullptr;
}

void CLibSQLite3Database::Disconnect() {
    // The statement that waits for the file keeps its connection.
    if (g_inBusyWait) return;
    // close_v2 waits for the last statement a query still holds, whose rows
    // stay readable until it is finalized.
    if (g_handle) {
        sqlite3_close_v2(g_handle);
        g_handle = nullptr;
    }
    g_inTransaction = false;
}

bool CLibSQLite3Database::IsConnected() { return g_handle != nullptr; }

void CLibSQLite3Database::Reconnect() {
    RefuseInsideBusyWait();
    if (g_handle && !g_inTransaction) {
        struct stat st {};
        if (stat(g_file.c_str(), &st) != 0 || st.st_dev != g_dev || st.st_ino != g_ino)
            Disconnect();  // the next statement tells the file is gone
    }
    if (g_inTransaction && !g_handle) {
        g_inTransaction = false;
        throw EDatabaseError("the connection was lost during a transaction");
    }
    if (!IsConnected()) Connect();
}

void CLibSQLite3Database::BeginTransaction() {
    Reconnect();
    // IMMEDIATE: the write lock is taken now, so a MAX + 1 read in the
    // transaction cannot be overtaken by another writer.
    Exec("BEGIN IMMEDIATE;");
    g_inTransaction = true;
}

void CLibSQLite3Database::EndTransaction() {
    g_inTransaction = false;
    Exec("COMMIT;");
}

void CLibSQLite3Database::Rollback() {
    if (!g_inTransaction || g_inBusyWait) return;
    g_inTransaction = false;
    if (g_handle) sqlite3_exec(g_handle, "ROLLBACK;", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------

CLibSQLite3ExQuery::~CLibSQLite3ExQuery() { Close(); }

void CLibSQLite3ExQuery::CheckParameter() {
    if (!Database) throw EDatabaseError("Database parameter error.");
}

sqlite3_stmt* CLibSQLite3ExQuery::Prepare(const std::string& text) {
    RefuseInsideBusyWait();
    if (!g_handle) RaiseNoFile();
    const QString sql = ToEngine(text);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare16_v2(
        g_handle, sql.utf16(), static_cast<int>(sql.size() * sizeof(char16_t)), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        std::string message = EngineMessage(g_handle);
        sqlite3_finalize(stmt);
        throw EDatabaseError(message, g_handle ? StateOf(sqlite3_extended_errcode(g_handle)) : "");
    }
    g_lostTold = 0;
    try {
        Bind(stmt, Params);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    return stmt;
}

void CLibSQLite3ExQuery::Open() {
    RefuseInsideBusyWait();
    const std::string text = ConvertSqlForSQLite(SQL.Text());
    CheckParameter();
    Close();
    Database->Reconnect();
    statement_ = Prepare(text);
    const int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::string message = EngineMessage(g_handle);
        std::string state = StateOf(sqlite3_extended_errcode(g_handle));
        Close();
        throw EDatabaseError(message, state);
    }
    done_ = rc == SQLITE_DONE;
    status_ = 0;

    // The engine does not tell the row count: count what the conditions select.
    std::string base = text;
    std::string offset = "0";
    const size_t at = text.find("OFFSET");
    if (at != std::string::npos) {
        base = text.substr(0, at);
        offset = ReplaceAllText(text.substr(at), "OFFSET", "");
    }
    const std::string counting = ReplaceAllText(base, "FROM", ",Count(*) - " + offset + " FROM");
    sqlite3_stmt* count = nullptr;
    try {
        count = Prepare(counting);
    } catch (...) {
        Close();
        throw;
    }
    int32_t rows = 0;
    if (sqlite3_step(count) == SQLITE_ROW) {
        const int last = sqlite3_column_count(count) - 1;
        if (last >= 0) rows = sqlite3_column_int(count, last);
    }
    sqlite3_finalize(count);
    RecordCount = rows;
    row_ = 0;
}

void CLibSQLite3ExQuery::ExecSQL() {
    RefuseInsideBusyWait();
    const std::string text = ConvertSqlForSQLite(SQL.Text());
    CheckParameter();
    Close();
    Database->Reconnect();
    sqlite3_stmt* stmt = Prepare(text);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        std::string message = EngineMessage(g_handle);
        std::string state = StateOf(sqlite3_extended_errcode(g_handle));
        sqlite3_finalize(stmt);
        throw EDatabaseError(message, state);
    }
    sqlite3_finalize(stmt);
}

void CLibSQLite3ExQuery::Release() {
    if (g_inBusyWait) return;  // the statement that waits may be this query's
    if (statement_) {
        sqlite3_reset(statement_);
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    Close();
}

void CLibSQLite3ExQuery::Close() {
    if (g_inBusyWait) return;
    if (statement_) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    status_ = 0;
    row_ = 0;
    RecordCount = 0;
    done_ = false;
}

bool CLibSQLite3ExQuery::HasRow() const {
    return status_ == 0 && statement_ && RecordCount > 0 && !done_;
}

int CLibSQLite3ExQuery::Column(const std::string& name) {
    int found = 0;  // an unknown name reads the first column
    const int n = sqlite3_column_count(statement_);
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(statement_, i);
        std::string col = c ? c : "";
        const size_t dot = col.find('.');
        if (dot != std::string::npos) col = col.substr(dot + 1);
        if (col == name) found = i;
    }
    return found;
}

std::string CLibSQLite3ExQuery::FieldAsCp932(const std::string& name) {
    if (!HasRow()) return {};
    const int col = Column(name);
    const unsigned char* text = sqlite3_column_text(statement_, col);
    if (!text) return {};
    const int bytes = sqlite3_column_bytes(statement_, col);
    std::string cp932;
    if (!platform::TryToCp932(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)),
            cp932))
        throw EDatabaseError("文字コードを変換できない文字が含まれています。");
    return cp932;
}

std::string CLibSQLite3ExQuery::FieldAsString(const std::string& name) {
    const std::string cp932 = FieldAsCp932(name);
    std::string utf8;
    if (!platform::TryFromCp932(cp932, utf8))
        throw EDatabaseError("文字コードを変換できない文字が含まれています。");
    return utf8;
}

int32_t CLibSQLite3ExQuery::FieldLength(const std::string& name) {
    return static_cast<int32_t>(FieldAsCp932(name).size());
}

int32_t CLibSQLite3ExQuery::FieldAsInteger(const std::string& name) {
    return TextToInteger(FieldAsCp932(name));
}

double CLibSQLite3ExQuery::FieldAsFloat(const std::string& name) {
    return TextToFloat(FieldAsCp932(name));
}

bool CLibSQLite3ExQuery::FieldAsBoolean(const std::string& name) {
    return Upper(FieldAsCp932(name)) == "TRUE";
}

void CLibSQLite3ExQuery::First() {
    if (status_ != 0) return;
    Release();
    Open();
}

void CLibSQLite3ExQuery::Next() {
    if (status_ != 0) return;
    if (statement_ && !done_ && sqlite3_step(statement_) != SQLITE_ROW) done_ = true;
    ++row_;
}

bool CLibSQLite3ExQuery::Eof() { return row_ >= RecordCount || (statement_ && done_); }

}  // namespace client
