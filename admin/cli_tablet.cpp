/*
 * Builds the SQLite file velmora.db that a tablet works from, filled with the server's rows or,
 * with --seed, from db/seed.sql. Make runs the steps in a fixed order: it turns the schema text
 * into SQLite statements, judges the folder, connects, checks what an existing file would lose,
 * fills a temporary file and renames it into place. One read-only transaction on CServer serves
 * both the check and the copy, so the two see the same data. Helpers report failure by throwing
 * CRefusal through Refuse, which Make catches and turns into the command's failure message.
 */
#include "admin/cli_tablet.h"

#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

#include "admin/Messages.h"
#include "manager/tablet/Tabletfile.h"
#include "platform/FileLayer.h"
#include "platform/JudgedFile.h"
#include "platform/SafeFolder.h"
#include "platform/Serverlink.h"
#include "platform/WholeFile.h"

namespace admin {

namespace {

// The tables the training client reads or writes, in the order they are copied and counted.
const char* const kClientTables[] = {
    "mst_User",
    "mst_UserStatus",
    "mst_Patient",
    "mst_TrainerInstitution",
    "mst_Training",
    "mst_TrainingPara",
    "mst_TrainingGroup",
    "mst_TrainingGroupDetail",
    "mst_ReadingText",
    "mst_TrainingReadingText",
    "mst_FingerPrint",
    "tbl_TrainingHistory",
    "tbl_TrainingGroupHistory",
    "tbl_ReadingTextPos",
};

// One entry of the word tables below, which WordsOf searches from the top by exact, case-sensitive
// name. Names must therefore be spelled as kClientTables and db/schema.sql spell them.
struct CWord {
    const char* Name;
    const char* Words;
};

// The tables as the carers know what they hold.
const CWord kTableWords[] = {
    {"mst_User", "利用者（患者と職員）"},
    {"mst_UserStatus", "ログインの状態"},
    {"mst_Patient", "患者のメニュー"},
    {"mst_TrainerInstitution", "指導者の施設"},
    {"mst_Training", "トレーニング"},
    {"mst_TrainingPara", "トレーニングの条件"},
    {"mst_TrainingGroup", "メニュー"},
    {"mst_TrainingGroupDetail", "メニューの項目"},
    {"mst_ReadingText", "読書の文章"},
    {"mst_TrainingReadingText", "トレーニングの文章"},
    {"mst_FingerPrint", "指紋"},
    {"tbl_TrainingHistory", "トレーニング結果"},
    {"tbl_TrainingGroupHistory", "指導記録"},
    {"tbl_ReadingTextPos", "読書位置・しおり"},
};

// The columns a carer may have to mend, as the screens name them.
const CWord kColumnWords[] = {
    {"UserID", "ユーザーID"},
    {"LoginID", "ログインID"},
    {"FamilyNameKana", "氏名カナ（姓）"},
    {"NameKana", "氏名カナ（名）"},
    {"FamilyName", "氏名（姓）"},
    {"Name", "名前"},
    {"Address1", "住所1"},
    {"Address2", "住所2"},
    {"Tel1Note", "電話1の備考"},
    {"Tel2Note", "電話2の備考"},
    {"Comment", "コメント"},
    {"Note", "備考"},
    {"Name2", "名前2"},
    {"TrainingGroupID", "メニュー番号"},
    {"TrainingID", "トレーニング番号"},
    {"ReadingTextID", "文章番号"},
    {"HistoryNo", "番号"},
    {"GroupHistoryNo", "指導記録の番号"},
    {"Title", "題名"},
    {"InstitutionID", "施設番号"},
};

// The kinds of record the tablet makes, as "タブレット取込" names them.
const char* const kKinds[] = {"run", "session", "position", "finger"};
// Runs parallel to kKinds. The same index is CRow::Kind, the place in CHeld::Counts and the query
// picked in ServerContent, so a new or moved kind must change in all of them together.
const char* const kKindWords[] = {"トレーニング結果", "指導記録", "読書位置・しおり", "指紋"};

// N is deduced from the array, so a table can grow without a separate length. A name without an
// entry comes back unchanged, so a message still names the column.
template <size_t N>
std::string WordsOf(const CWord (&table)[N], const std::string& name) {
    for (const CWord& w : table)
        if (name == w.Name) return w.Words;
    return name;
}

// The installation the file was made from: ZENTManager takes back only a file of its own.
const char* const kOriginTable =
    "CREATE TABLE tbl_TabletOrigin (InstallationID TEXT NOT NULL, MadeAt TEXT NOT NULL)";
// The key (Kind, UserID, LocalNo, LocalSub) is the one UnsentRecords looks left-out records up by.
// The statements below fill it from rows already copied: a user whose highest HistoryNo is 5 gets
// a 'runs-made' row with ServerNo 5. Positions of TrainingID 14 and 26 share LocalSub 0, so
// several rows can fall on one key. OR REPLACE then keeps the last one inserted, which under rowid
// DESC is the row with the lowest rowid.
const char* const kSentTable =
    "CREATE TABLE IF NOT EXISTS tbl_TabletSent (Kind TEXT NOT NULL, UserID INTEGER NOT NULL, "
    "LocalNo INTEGER NOT NULL, LocalSub INTEGER NOT NULL, Digest TEXT DEFAULT '', ServerNo "
    "INTEGER DEFAULT 0, PRIMARY KEY (Kind, UserID, LocalNo, LocalSub))";
// What the server has, as copied into the file: so the rows the tablet adds later are told apart.
const char* const kRecordCopied[] = {
    "INSERT INTO tbl_TabletSent (Kind, UserID, LocalNo, LocalSub, ServerNo) SELECT 'runs-made', "
    "UserID, 0, 0, MAX(HistoryNo) FROM tbl_TrainingHistory GROUP BY UserID",
    "INSERT INTO tbl_TabletSent (Kind, UserID, LocalNo, LocalSub, ServerNo) SELECT "
    "'sessions-made', UserID, 0, 0, MAX(GroupHistoryNo) FROM tbl_TrainingGroupHistory GROUP BY "
    "UserID",
    "INSERT OR REPLACE INTO tbl_TabletSent (Kind, UserID, LocalNo, LocalSub, Digest) SELECT "
    "'position', UserID, TrainingID, CASE WHEN TrainingID IN (14, 26) THEN 0 ELSE ReadingTextID "
    "END, ReadingTextID || ',' || Position FROM tbl_ReadingTextPos ORDER BY rowid DESC",
    "INSERT INTO tbl_TabletSent (Kind, UserID, LocalNo, LocalSub, Digest) SELECT 'finger', "
    "UserID, 1, 0, FingerPrintData FROM mst_FingerPrint WHERE length(FingerPrintData) > 2",
};

// What ends the command: its words for the person.
struct CRefusal {
    std::string Text;
};

// Unwinds to the handler in Make, so objects on the way run their destructors before the message
// is shown. Being noreturn, it may stand where a function would otherwise need a return value.
[[noreturn]] void Refuse(const std::string& text) { throw CRefusal{text}; }

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of Japanese text are where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The early return matters: for a string of nothing but blanks both searches would give npos, and
// substr from npos throws.
std::string Trim(const std::string& s) {
    const char* space = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(space) - a + 1);
}

// Blank lines are kept, a final newline adds no extra line, and a carriage return before the
// newline is dropped. So "a\r\n\nb\n" gives "a", "" and "b". The schema regexes match to the end
// of a line and depend on that carriage return being gone.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// The separator depends on whether anything has been written yet, not on the position: {"", "b"}
// joined by ", " gives "b", without a leading comma.
std::string Joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

// Bytes from 0x80 up count as part of a word, so TabletBooleans does not take "true" for a keyword
// when it touches a UTF-8 character outside ASCII.
bool WordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// --- the schema -------------------------------------------------------------------------------

struct CColumn {
    std::string Name;
    std::string Type;  // as db/schema.sql has it, lower case: integer, text, boolean, ...
};

struct CTable {
    std::string Name;
    std::vector<CColumn> Columns;
    // Column names from the table's own PRIMARY KEY line, in the schema's spelling, and empty when
    // there is no such line. CopyRows sorts by them and finds them again among Columns by exact
    // comparison to name a row in a warning.
    std::vector<std::string> Key;
};

struct CSchema {
    std::vector<std::string> Statements;  // the tables in the file's order, then their indexes
    std::vector<CTable> Tables;           // in kClientTables' order
};

// Expects the type in lower case, as ReadSchema passes it. CopyRows chooses its bind call by the
// same type names, so a type added here needs a branch there and in ReadSchema's column pattern.
std::string SqliteType(const std::string& type) {
    if (type == "integer") return "INTEGER";
    if (type == "double precision") return "REAL";
    return "TEXT";  // text, and boolean as the texts 'True' and 'False'
}

// Compares without regard to case, so the schema and the seed may spell a table differently from
// kClientTables.
bool Wanted(const std::string& table) {
    for (const char* t : kClientTables)
        if (Lower(t) == Lower(table)) return true;
    return false;
}

// The client's tables of db/schema.sql (its layout: one column per line, a table ending in ");"
// on a line of its own, one index per line) as SQLite statements.
CSchema ReadSchema(const std::string& text) {
    static const std::regex head(R"(CREATE TABLE (\w+) \((.*))");
    static const std::regex column(R"((\w+) (double precision|integer|text|boolean)\b(.*))",
                                   std::regex::icase);
    static const std::regex primary(R"(PRIMARY KEY \(([^)]*)\))");
    static const std::regex keyLine(R"((PRIMARY KEY|UNIQUE) \()");
    static const std::regex index(R"(CREATE (UNIQUE )?INDEX (\w+) ON (\w+) \(([^)]*)\);)");
    const std::vector<std::string> lines = Lines(text);
    CSchema schema;
    std::map<std::string, CTable> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_match(lines[i], m, head)) continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].rfind(");", 0) != 0) ++end;
        // A table without its closing line ends the scan. It never reaches found, so a client
        // table left open like this is reported as missing further down.
        if (end == lines.size()) break;
        const std::string name = m[1];
        // The body starts with whatever follows the opening bracket on the CREATE TABLE line, so a
        // column written there is not lost; when nothing follows, the empty string is skipped
        // below. Setting i to end then lets the loop go on after the closing line, also for tables
        // that are not wanted.
        std::vector<std::string> body{m[2]};
        body.insert(body.end(), lines.begin() + static_cast<long>(i) + 1,
                    lines.begin() + static_cast<long>(end));
        i = end;
        if (!Wanted(name)) continue;
        CTable table{name, {}, {}};
        std::vector<std::string> out;
        for (std::string line : body) {
            // Trailing commas come off because Joined puts its own between the kept lines.
            // Otherwise a dropped comment or blank line at the end of the table could leave a
            // comma before the closing bracket, which SQLite rejects.
            line = Trim(line);
            while (!line.empty() && line.back() == ',') line.pop_back();
            if (line.empty() || line.rfind("--", 0) == 0) continue;
            std::smatch c, k;
            const bool isColumn = std::regex_match(line, c, column);
            std::string upper = isColumn ? c[1].str() : "";
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (isColumn && upper != "PRIMARY" && upper != "UNIQUE") {
                const std::string type = Lower(c[2]);
                // The rest of the column's line goes through TabletBooleans so that its default
                // agrees with how booleans are stored: "Flag boolean DEFAULT false" becomes "Flag
                // TEXT DEFAULT 'False'". The original type is kept in Columns, because after this
                // the SQLite type can no longer tell a boolean from a text.
                out.push_back(c[1].str() + " " + SqliteType(type) + TabletBooleans(c[3]));
                table.Columns.push_back({c[1], type});
            } else if (std::regex_search(line, k, keyLine,
                                         std::regex_constants::match_continuous)) {
                out.push_back(line);
                std::smatch p;
                if (std::regex_search(line, p, primary, std::regex_constants::match_continuous)) {
                    table.Key.clear();
                    std::string keys = p[1];
                    // Splits the key list at its commas. For "UserID, HistoryNo" (17 characters)
                    // the first comma is at 6, giving "UserID"; the next search starts at 7 and
                    // finds none, so it ends at 17 and gives "HistoryNo" after trimming; at
                    // becomes 18 and the loop stops.
                    for (size_t at = 0; at <= keys.size();) {
                        size_t comma = keys.find(',', at);
                        if (comma == std::string::npos) comma = keys.size();
                        table.Key.push_back(Trim(keys.substr(at, comma - at)));
                        at = comma + 1;
                    }
                }
            } else {
                // A line that is neither a known column type nor a constraint stops the command.
                // Skipping it would make a file that silently lacks a column of the schema.
                Refuse(Text(Msg::TabletSchemaLine, {name, line}));
            }
        }
        schema.Statements.push_back("CREATE TABLE " + name + " (\n  " + Joined(out, ",\n  ") +
                                    "\n)");
        found[Lower(name)] = std::move(table);
    }
    // Missing tables are collected before refusing, so one message names them together. They are
    // sorted because kClientTables follows the copying order, which is not alphabetical.
    std::vector<std::string> missing;
    for (const char* t : kClientTables)
        if (!found.count(Lower(t))) missing.push_back(t);
    if (!missing.empty()) {
        std::sort(missing.begin(), missing.end());
        Refuse(Text(Msg::TabletSchemaMissing, {Joined(missing, ", ")}));
    }
    // Indexes come in a second pass so that their statements follow the tables they refer to. The
    // first group holds "UNIQUE " with its space, or nothing, and so fits straight into the new
    // text. The pattern wants ");" right after the column list, so an index with a WHERE clause
    // does not match and is left out.
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, index, std::regex_constants::match_continuous) &&
            Wanted(m[3]))
            schema.Statements.push_back("CREATE " + m[1].str() + "INDEX " + m[2].str() + " ON " +
                                        m[3].str() + " (" + m[4].str() + ")");
    }
    for (const char* t : kClientTables) schema.Tables.push_back(found[Lower(t)]);
    return schema;
}

// The INSERT statements of db/seed.sql for the client's tables; the first account's password
// hash, which the file names :'admin_hash', a parameter of the statement.
std::vector<std::string> SeedStatements(const std::string& text) {
    // A statement starts at a line beginning with INSERT INTO and runs to the first line whose
    // last visible character is a semicolon. seed.sql has to keep to that layout, since quotes are
    // not looked at when the end is searched for.
    static const std::regex insert(R"(INSERT INTO (\w+)\b)");
    std::vector<std::string> out, current;
    std::string table;
    bool in = false;
    for (const std::string& line : Lines(text)) {
        if (!in) {
            std::smatch m;
            if (!std::regex_search(line, m, insert, std::regex_constants::match_continuous))
                continue;
            in = true;
            table = m[1];
            current.clear();
        }
        current.push_back(line);
        // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so right is empty
        // and the statement goes on.
        const std::string right = line.substr(0, line.find_last_not_of(" \t\r\n\f\v") + 1);
        if (right.empty() || right.back() != ';') continue;
        in = false;
        // Statements for other tables are dropped only here, after being read to their end, so
        // that no line inside them is taken for the start of a new one.
        if (!Wanted(table)) continue;
        std::string sql = Joined(current, "\n");
        sql.erase(sql.find_last_not_of(" \t\r\n\f\v;") + 1);
        // The marker :'admin_hash' is 13 characters long, quotes included. Each occurrence becomes
        // a parameter of its own, and Make binds the same hash to all parameters of the statement,
        // so the hash never has to be quoted into SQL.
        for (size_t at = sql.find(":'admin_hash'"); at != std::string::npos;
             at = sql.find(":'admin_hash'", at + 1))
            sql.replace(at, 13, "?");
        out.push_back(TabletBooleans(sql));
    }
    if (in) Refuse(Text(Msg::TabletSeedUnterminated, {table}));
    return out;
}

// --- the server -------------------------------------------------------------------------------

std::string Env(const char* name) {
    // An unset variable and an empty one both read as "", and the code below treats them alike.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The overwrite flag has to be 1: a variable that is set but empty counts as unset here, and
// setenv would otherwise leave it empty.
void SetIfUnset(const char* name, const std::string& value) {
    if (Env(name).empty()) ::setenv(name, value.c_str(), 1);
}

using CResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The application role's connection: a joined machine's server, port and role from its joining
// file, the server machine's own cluster on loopback; libpq's environment, where it names a
// port, wins.
PGconn* ConnectAsApplication(const CInstallation& at, const std::string& database) {
    // The settings are put into this process's own environment, one source after another. PGPORT
    // decides: given from outside, it skips both files; set from joined.conf, it makes the second
    // block pass over the local cluster's port file. With joined.conf, PGHOST and PGUSER are
    // overwritten even if already set, so that host, port and role come from one place. Reason
    // later reads PGHOST from the same environment for its message.
    const std::string joined = at.Var + "/joined.conf";
    std::string text, error;
    if (Env("PGPORT").empty() && Exists(joined)) {
        if (!ReadSmallFile(joined, text, error)) Refuse(error);
        std::map<std::string, std::string> given;
        for (const std::string& line : Lines(text))
            if (line.find('=') != std::string::npos)
                given[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        ::setenv("PGHOST", given["hosts"].c_str(), 1);
        ::setenv("PGPORT", given["port"].c_str(), 1);
        ::setenv("PGUSER", given["user"].c_str(), 1);
        SetIfUnset("PGPASSFILE", at.Var + "/pgpass");
    }
    if (Env("PGPORT").empty() && Exists(at.Pg() + "/port")) {
        if (!ReadSmallFile(at.Pg() + "/port", text, error)) Refuse(error);
        ::setenv("PGPORT", Trim(text).c_str(), 1);
        SetIfUnset("PGHOST", "127.0.0.1");
        if (Exists(at.Var + "/pgpass")) SetIfUnset("PGPASSFILE", at.Var + "/pgpass");
    }
    SetIfUnset("PGUSER", kAppRole);
    if (Exists(at.Tls() + "/ca.crt")) SetIfUnset("PGSSLROOTCERT", at.Tls() + "/ca.crt");
    platform::ServerTarget t;
    t.database = database;
    t.user = Env("PGUSER");
    t.application = "make-tablet-db";
    return platform::ConnectServer(t);
}

// The installation's database, read in one snapshot as the application role.
class CServer {
public:
    CServer(const CInstallation& at, const std::string& database)
        : database_(database), link_(ConnectAsApplication(at, database)) {
        if (!link_.Ok()) Refuse(Text(Msg::TabletServer, {database, Reason(link_.ConnError(), "")}));
        // Text crosses as UTF-8, as the file keeps it.
        PQsetClientEncoding(link_.Conn(), "UTF8");
        // Repeatable read gives the queries one snapshot, so a history row cannot be copied
        // without the user it belonged to at that moment. The open transaction is also what the
        // cursor in CopyRows needs, since PostgreSQL refuses a plain DECLARE CURSOR outside one.
        // Nothing is written, so the transaction is never committed; it ends with the connection.
        Command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }

    PGconn* Conn() const { return link_.Conn(); }
    const CDbLink& Link() const { return link_; }

    // Hands back successful results only; anything else ends in Refuse. The pointers in values
    // borrow from params, which outlives the call. Parameters and results travel as text, so
    // callers compare booleans with 't' and parse numbers themselves. A null result from libpq is
    // covered too: its status reads as a fatal error and its error field as null.
    CResult Ask(const std::string& sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        CResult r(PQexecParams(Conn(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0),
                  &PQclear);
        const ExecStatusType s = PQresultStatus(r.get());
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
            const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            Refuse(Text(Msg::TabletServer,
                        {database_, Reason(PQresultErrorMessage(r.get()), state ? state : "")}));
        }
        return r;
    }
    void Command(const std::string& sql) { Ask(sql); }
    // The first column of the first row; "" when there is none.
    std::string Scalar(const std::string& sql) {
        // A NULL value and a missing row both give "", so callers cannot tell them apart. The
        // string is copied out before r is destroyed and frees the value.
        CResult r = Ask(sql);
        return PQntuples(r.get()) && !PQgetisnull(r.get(), 0, 0) ? PQgetvalue(r.get(), 0, 0) : "";
    }

private:
    // A failed connection comes here with an empty state, because the constructor has no SQLSTATE
    // to give, so the message text has to be searched as well as the code.
    std::string Reason(const std::string& message, const std::string& state) const {
        if (state == "3D000" || message.find("does not exist") != std::string::npos)
            return Text(Msg::TabletNoDatabase);
        const platform::ServerFault fault = platform::ClassifyServerFailure(message, state);
        if (fault == platform::ServerFault::None) return Text(Msg::TabletServerFault);
        return platform::ServerFaultText(fault, Env("PGHOST"));
    }

    std::string database_;
    CDbLink link_;
};

// --- the tablet's file ------------------------------------------------------------------------

std::string SqliteReason(sqlite3* db) {
    // The mask cuts an extended code down to its primary one: 778, a failed write, is 3 * 256 + 10
    // and becomes 10, SQLITE_IOERR. A null handle is read as a file that could not be opened. The
    // code belongs to the latest call on the handle, so this must be asked before anything else is
    // done with it.
    switch (db ? sqlite3_errcode(db) & 0xFF : SQLITE_CANTOPEN) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Text(Msg::TabletSqliteDamaged);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Text(Msg::TabletSqliteBusy);
        case SQLITE_READONLY:
            return Text(Msg::TabletSqliteReadOnly);
        case SQLITE_FULL:
        case SQLITE_TOOBIG:
            return Text(Msg::TabletSqliteFull);
        case SQLITE_CANTOPEN:
            return Text(Msg::TabletSqliteCantOpen);
        case SQLITE_IOERR:
            return Text(Msg::TabletSqliteIo);
        default:
            return Text(Msg::TabletSqliteOther);
    }
}

// The new file, filled through SQLite by its temporary name: failures end in TabletWrite.
class CNewFile {
public:
    // The file must already exist, since SQLITE_OPEN_CREATE is not given; WholeFile has made it by
    // then. It is opened first through JudgedFile and compared again once SQLite has it open, so
    // that both hold the same file. A constructor that throws gets no destructor call, and SQLite
    // may hand out a handle even for a failed open, which is why Fail closes db_ itself.
    explicit CNewFile(const std::string& path) : path_(path) {
        platform::JudgedFile judged;
        if (!judged.Open(path))
            Refuse(
                Text(Msg::TabletWrite, {platform::JudgedFileReason(path, judged.ErrorNumber())}));
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK ||
            !judged.SameFile())
            Fail();
    }
    // Close and Fail set db_ to null, so a handle they have given up is not closed a second time
    // here.
    ~CNewFile() {
        if (db_) sqlite3_close(db_);
    }
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    // The caller owns the statement and must finalize it before Close, because sqlite3_close
    // refuses while statements are open. Step does so itself when it fails.
    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail();
        return st;
    }
    // Meant for statements that return no rows: SQLITE_DONE is the one success, and a returned row
    // would count as a failure. The reset makes the statement ready for the next row but keeps its
    // bindings, so a caller that reuses it must bind every parameter again, nulls included.
    void Step(sqlite3_stmt* st) {
        if (sqlite3_step(st) == SQLITE_DONE) {
            sqlite3_reset(st);
            return;
        }
        // The reason is taken first, while the handle still holds this error; the statement is
        // finalized next, so that the close inside Fail can go through.
        const std::string why = SqliteReason(db_);
        sqlite3_finalize(st);
        Fail(why);
    }
    void Close() {
        const int rc = sqlite3_close(db_);
        if (rc != SQLITE_OK) Fail();
        db_ = nullptr;
    }
    // Reads the reason from the handle before closing it, unless the caller already has one.
    // Closing without COMMIT drops the open transaction.
    [[noreturn]] void Fail(std::string why = "") {
        if (why.empty()) why = SqliteReason(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        Refuse(Text(Msg::TabletWrite, {why}));
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// Every row of the client's tables; the rows whose text the client cannot show, named.
std::vector<std::pair<std::string, int64_t>> CopyRows(CServer& server, const CSchema& schema,
                                                      CNewFile& file,
                                                      std::vector<std::string>& warnings) {
    // The check function may be absent from the database. The copy then runs just the same, but no
    // row is flagged and no warning is given.
    const bool checked =
        server.Scalar("SELECT to_regprocedure('public.sjis_ok(text)') IS NOT NULL") == "t";
    std::vector<std::pair<std::string, int64_t>> counts;
    const CDbLink& link = server.Link();
    // The names are kept twice: as the schema spells them for SQLite and for the people reading
    // warnings, and in lower case for PostgreSQL, which folds unquoted names to lower case when a
    // table is created.
    for (const CTable& t : schema.Tables) {
        std::vector<std::string> cols, quoted, bad, order;
        for (const CColumn& c : t.Columns) {
            cols.push_back(c.Name);
            quoted.push_back(link.Ident(Lower(c.Name)));
            if (c.Type == "text")
                bad.push_back("CASE WHEN NOT coalesce(public.sjis_ok(" + quoted.back() +
                              "), true) THEN " + link.Literal(c.Name) + " END");
        }
        for (const std::string& k : t.Key) order.push_back(link.Ident(Lower(k)));
        // Builds one extra column after the table's own, holding the names of the text columns
        // that failed the check. If NameKana and Comment both fail, the CASE expressions give
        // those two names and NULL for the rest, array_remove drops the NULLs, and the result is
        // "NameKana,Comment". Without the check or without text columns it is a constant empty
        // string, so the column's position stays the same.
        const std::string wrong = checked && !bad.empty() ? "array_to_string(array_remove(ARRAY[" +
                                                                Joined(bad, ", ") + "], NULL), ',')"
                                                          : "''";
        // A cursor keeps memory bounded, since rows arrive 5000 at a time instead of as one
        // result. Its name is used again for the next table, so it has to be closed at the end of
        // each turn. A table without a key is sorted by its first column.
        server.Command("DECLARE tablet_rows NO SCROLL CURSOR FOR SELECT " + Joined(quoted, ", ") +
                       ", " + wrong + " FROM " + link.Ident(Lower(t.Name)) + " ORDER BY " +
                       (order.empty() ? std::string("1") : Joined(order, ", ")));
        std::vector<std::string> marks(cols.size(), "?");
        sqlite3_stmt* insert = file.Prepare("INSERT INTO " + t.Name + " (" + Joined(cols, ", ") +
                                            ") VALUES (" + Joined(marks, ", ") + ")");
        int64_t n = 0;
        for (;;) {
            CResult r = server.Ask("FETCH 5000 FROM tablet_rows");
            const int rows = PQntuples(r.get());
            if (rows == 0) break;
            for (int i = 0; i < rows; ++i, ++n) {
                for (size_t j = 0; j < cols.size(); ++j) {
                    // SQLite numbers parameters from 1, libpq numbers columns from 0.
                    const int at = static_cast<int>(j + 1);
                    const int col = static_cast<int>(j);
                    if (PQgetisnull(r.get(), i, col)) {
                        sqlite3_bind_null(insert, at);
                        continue;
                    }
                    // v points into r, which is freed before the next batch, hence
                    // SQLITE_TRANSIENT for texts, which makes SQLite copy them. The words for
                    // booleans are literals that outlive the statement, so SQLITE_STATIC is enough
                    // there.
                    const char* v = PQgetvalue(r.get(), i, col);
                    const std::string& type = t.Columns[j].Type;
                    if (type == "boolean")
                        sqlite3_bind_text(insert, at, *v == 't' ? "True" : "False", -1,
                                          SQLITE_STATIC);
                    else if (type == "integer")
                        sqlite3_bind_int64(insert, at, std::strtoll(v, nullptr, 10));
                    else if (type == "double precision")
                        sqlite3_bind_double(insert, at, std::strtod(v, nullptr));
                    else
                        sqlite3_bind_text(insert, at, v, -1, SQLITE_TRANSIENT);
                }
                file.Step(insert);
                // The row has already been written at this point: a flagged text is copied as it
                // is, and the flag leads only to a warning that names the row by its key and lists
                // the columns concerned.
                const std::string flagged = PQgetvalue(r.get(), i, static_cast<int>(cols.size()));
                if (flagged.empty()) continue;
                std::vector<std::string> key, names;
                for (const std::string& k : t.Key) {
                    const auto it = std::find(cols.begin(), cols.end(), k);
                    const int col = static_cast<int>(it - cols.begin());
                    key.push_back(WordsOf(kColumnWords, k) + " " +
                                  (it == cols.end() ? "" : PQgetvalue(r.get(), i, col)));
                }
                for (size_t at = 0; at < flagged.size();) {
                    size_t comma = flagged.find(',', at);
                    if (comma == std::string::npos) comma = flagged.size();
                    names.push_back("「" + WordsOf(kColumnWords, flagged.substr(at, comma - at)) +
                                    "」");
                    at = comma + 1;
                }
                warnings.push_back(
                    Text(Msg::TabletReason,
                         {WordsOf(kTableWords, t.Name), Joined(key, "、"), Joined(names, "、")}));
            }
        }
        sqlite3_finalize(insert);
        server.Command("CLOSE tablet_rows");
        counts.emplace_back(t.Name, n);
    }
    return counts;
}

// --- what an existing file holds that the server has not had ----------------------------------

struct CHeld {
    // Counts is indexed as kKinds. Reasons holds each distinct reason once and is filled only for
    // records that the import left out.
    std::string Name;
    int Counts[4] = {0, 0, 0, 0};
    std::vector<std::string> Reasons;
};

struct CUnsent {
    std::map<int32_t, CHeld> Found;  // not on the server
    std::map<int32_t, CHeld> Left;  // brought back and left out by "タブレット取込", with why
};

// LocalNo and LocalSub identify the record as the tablet numbers it, for the look-up among
// left-out records. Content is what is compared with the server, and takes no account of the
// record's own number.
struct CRow {
    int Kind;  // index in kKinds
    int32_t LocalNo, LocalSub;
    std::string Content;
};

// A separator follows every value, the last one too, exactly as ServerContent builds its rows; if
// the two differed, no record would ever be found on the server. It also keeps neighbours apart,
// so that "1","23" and "12","3" do not become the same text.
std::string Fields(std::initializer_list<std::string> values) {
    std::string out;
    for (const std::string& v : values) out += v + '\x1f';
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// What the server holds of one kind of record for these people, as the file's rows are
// compared with it.
std::set<std::string> ServerContent(CServer* server, int kind, const std::set<int32_t>& uids) {
    // Without a server, as with --seed, the set is empty, so a record in the old file counts as
    // not on the server unless it was left out. The columns of each query must keep the order in
    // which UnsentRecords passes its fields, starting with the user id, and coalesce turns NULL
    // into the 0 or "" they are compared with.
    std::set<std::string> out;
    if (!server || uids.empty()) return out;
    static const char* const sql[] = {
        "SELECT userid, coalesce(trainingdate, ''), coalesce(trainingtime, ''), "
        "coalesce(trainingid, 0), coalesce(resulttime, 0), coalesce(resultanswer, 0) FROM "
        "tbl_traininghistory",
        "SELECT userid, coalesce(trainingdate, ''), coalesce(trainingtime, ''), "
        "coalesce(trainingsecond, 0), coalesce(comment, '') FROM tbl_traininggrouphistory",
        "SELECT userid, trainingid, readingtextid, coalesce(position, 0) FROM tbl_readingtextpos",
        "SELECT userid, upper(fingerprintdata) FROM mst_fingerprint",
    };
    // Builds a PostgreSQL array literal: for users 3 and 7 the loop leaves "{3,7", and the closing
    // brace is added in the call. The set is not empty here, so the opening brace is always there.
    std::string list;
    for (int32_t u : uids) list += (list.empty() ? "{" : ",") + std::to_string(u);
    CResult r =
        server->Ask(std::string(sql[kind]) + " WHERE userid = ANY($1::int[])", {list + "}"});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::string row;
        for (int j = 0; j < PQnfields(r.get()); ++j)
            row += std::string(PQgetvalue(r.get(), i, j)) + '\x1f';
        out.insert(row);
    }
    return out;
}

// The records of the file at target the server does not have, per person, and apart from them
// those the import left out on purpose. Throws ETabletFile for a file that cannot be read whole.
CUnsent UnsentRecords(const std::string& target, CServer* server) {
    // Works in three steps: read the old file whole and close it, turn its records into comparable
    // rows, then sort those into left out, already on the server, or found only here. Damage is
    // checked after the reading, since a file may open well and fail further on.
    manager::CTabletFile file;
    file.Open(target);
    const std::vector<manager::CTabletPerson> people = file.ReadUnsent();
    if (file.Damaged()) throw manager::ETabletFile(Text(Msg::TabletDamaged));
    std::map<std::tuple<std::string, int32_t, int32_t, int32_t>, std::string> leftOut;
    for (const manager::CTabletLeftOut& l : file.LeftOut())
        leftOut[{l.Kind, l.UserID, l.LocalNo, l.LocalSub}] = l.Reason;
    file.Close();

    std::map<int32_t, std::vector<CRow>> rows;
    std::set<int32_t> uids[4];
    for (const manager::CTabletPerson& p : people) {
        const std::string u = std::to_string(p.UserID);
        auto& mine = rows[p.UserID];
        for (const manager::CTabletRun& r : p.Runs)
            mine.push_back(
                {0, r.HistoryNo, 0,
                 Fields({u, r.TrainingDate, r.TrainingTime, std::to_string(r.TrainingID),
                         std::to_string(r.ResultTime), std::to_string(r.ResultAnswer)})});
        for (const manager::CTabletSession& s : p.Sessions)
            mine.push_back({1, s.GroupHistoryNo, 0,
                            Fields({u, s.TrainingDate, s.TrainingTime,
                                    std::to_string(s.TrainingSecond), s.Comment})});
        // A bookmark gets LocalSub 0, while its text number stays in the content. Two bookmarks
        // that differ only in the text are therefore still different when compared with the
        // server.
        for (const manager::CTabletPosition& s : p.Positions)
            mine.push_back({2, s.TrainingID, s.Bookmark() ? 0 : s.ReadingTextID,
                            Fields({u, std::to_string(s.TrainingID),
                                    std::to_string(s.ReadingTextID), std::to_string(s.Position)})});
        for (const manager::CTabletFinger& f : p.Fingers)
            mine.push_back({3, 1, 0, Fields({u, Upper(f.FingerPrintData)})});
        // People are gathered per kind, so the server is asked only about those who have a record
        // of that kind in the file.
        for (const CRow& r : mine) uids[r.Kind].insert(p.UserID);
    }
    std::set<std::string> have[4];
    for (int k = 0; k < 4; ++k) have[k] = ServerContent(server, k, uids[k]);

    CUnsent out;
    for (const manager::CTabletPerson& p : people) {
        const std::string name = Trim(p.Name).empty() ? "?" : Trim(p.Name);
        for (const CRow& r : rows[p.UserID]) {
            // The left-out list is looked at before the server's content, so a record on it is
            // reported with its reason and never stops the replacement, whatever the server holds.
            const auto why = leftOut.find({kKinds[r.Kind], p.UserID, r.LocalNo, r.LocalSub});
            if (why != leftOut.end()) {
                CHeld& held = out.Left[p.UserID];
                held.Name = name;
                ++held.Counts[r.Kind];
                if (std::find(held.Reasons.begin(), held.Reasons.end(), why->second) ==
                    held.Reasons.end())
                    held.Reasons.push_back(why->second);
                continue;
            }
            // Equal content is enough, even if the server gave the record another number.
            if (have[r.Kind].count(r.Content)) continue;
            CHeld& held = out.Found[p.UserID];
            held.Name = name;
            ++held.Counts[r.Kind];
        }
    }
    return out;
}

// One line per person in ascending user id, the map's order, with kinds that have no records
// omitted and any reasons indented beneath.
std::string Describe(const std::map<int32_t, CHeld>& held) {
    std::vector<std::string> lines;
    for (const auto& [uid, h] : held) {
        std::vector<std::string> parts;
        for (int k = 0; k < 4; ++k)
            if (h.Counts[k])
                parts.push_back(
                    Text(Msg::TabletRecords, {kKindWords[k], std::to_string(h.Counts[k])}));
        lines.push_back("  " + h.Name + "（ユーザーID " + std::to_string(uid) +
                        "）: " + Joined(parts, "、"));
        for (const std::string& r : h.Reasons) lines.push_back("      " + r);
    }
    return Joined(lines, "\n");
}

// Refuses to replace a file holding records the server does not have, unless told to; names
// what the import left out (not waiting to be sent, and not in the new file).
void CheckReplace(const std::string& target, CServer* server, bool discard) {
    // Returning normally means the file may be replaced. One that cannot be read is treated like
    // one with unsent records, because nobody can say what it holds: both stop the command unless
    // discard is set, and then they are still reported. A server failure during the comparison is
    // a CRefusal, not an ETabletFile, so it passes this catch and stops the command even with
    // discard.
    if (!Exists(target)) return;
    CUnsent unsent;
    try {
        unsent = UnsentRecords(target, server);
    } catch (const manager::ETabletFile& e) {
        if (!discard) Refuse(Text(Msg::TabletUnreadable, {target, e.what()}));
        Complain(Text(Msg::TabletReplacingUnreadable, {target, e.what()}));
        return;
    }
    if (!unsent.Left.empty()) Complain(Text(Msg::TabletLeftOut, {Describe(unsent.Left)}));
    if (unsent.Found.empty()) return;
    if (!discard) Refuse(Text(Msg::TabletUnsent, {target, Describe(unsent.Found)}));
    Complain(Text(Msg::TabletDiscarding, {target, Describe(unsent.Found)}));
}

// Reads one line from standard input, ending at a newline, at the end of input or after 4096
// characters. Empty input gives "", which Make refuses by its prefix test.
std::string ReadAdminHash() {
    std::string line;
    for (int c; line.size() < 4096 && (c = std::cin.get()) != EOF && c != '\n';)
        line += static_cast<char>(c);
    return Trim(line);
}

std::string ReadDbFile(const CInstallation& at, const char* name) {
    const std::string path = at.Root + "/db/" + name;
    std::string text;
    int error = 0;
    if (!platform::ReadWholeFile(path, platform::FileKind::Content, text, &error))
        Refuse(platform::FileNotReadText(path, error));
    return text;
}

int Make(const CInstallation& at, const Args& args) {
    // A file that may grow no further is a failure to write, told as one.
    ::signal(SIGXFSZ, SIG_IGN);
    bool seed = false, discard = false;
    std::string database = kAppRole;
    size_t i = 0;
    // Options come before the folder. --database as the last argument has no value to take and
    // falls through to the usage message; after the loop exactly one non-empty argument must
    // remain.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--seed")
            seed = true;
        else if (args[i] == "--discard-unsent")
            discard = true;
        else if (args[i] == "--database" && i + 1 < args.size())
            database = args[++i];
        else
            return Fail(Text(Msg::TabletUsage));
    }
    if (i + 1 != args.size() || args[i].empty()) return Fail(Text(Msg::TabletUsage));
    const std::string outdir = args[i];
    try {
        // The schema, the hash and the seed are read and checked before the folder is touched, so
        // a fault in any of them leaves the disk as it was.
        const CSchema schema = ReadSchema(ReadDbFile(at, "schema.sql"));
        std::vector<std::string> seedRows;
        std::string adminHash;
        if (seed) {
            adminHash = ReadAdminHash();
            if (adminHash.rfind("$argon2id$", 0) != 0) Refuse(Text(Msg::TabletAdminHash));
            seedRows = SeedStatements(ReadDbFile(at, "seed.sql"));
        }
        // Patients and their password hashes: only into a folder no other account may change
        // along its path.
        if (const auto refused = platform::JudgeFolderPath(outdir))
            Refuse(Text(Msg::TabletFolder, {refused->Text()}));
        // A folder of its own for a new one; one that is there keeps its mode (var/ is the
        // server account's way to its cluster).
        std::string error;
        if (!Exists(outdir) && !MakePrivateFolder(outdir, error)) Refuse(error);
        const std::string target = outdir + "/velmora.db";
        // What a maker that was stopped halfway left behind.
        platform::RemoveAbandonedFiles(outdir,
                                       [](std::string_view name) { return name == "velmora.db"; });
        std::unique_ptr<CServer> server;
        if (!seed) server = std::make_unique<CServer>(at, database);
        // Has to come after the connection, which it compares against, and before the building, so
        // that a refusal costs no copying.
        CheckReplace(target, server.get(), discard);

        // Built aside and renamed into place, so a failure never leaves half a file.
        platform::WholeFile whole(target, platform::FileMode::Private);
        if (!whole.Open()) {
            if (whole.ErrorNumber() == platform::kUnsafeFolderError)
                Refuse(Text(Msg::TabletFolder, {platform::LastFolderRefusal().Text()}));
            Refuse(Text(Msg::TabletWrite, {whole.Error()}));
        }
        std::vector<std::string> warnings;
        std::vector<std::pair<std::string, int64_t>> counts;
        {
            // The braces around this part end the file's life before Commit renames it: SQLite
            // must have written and closed everything by then.
            CNewFile file(whole.TempPath());
            // One transaction spans the whole filling. Outside it SQLite would commit after each
            // INSERT, which is very slow for many rows.
            file.Exec("BEGIN");
            for (const std::string& s : schema.Statements) file.Exec(s);
            for (const std::string& s : seedRows) {
                sqlite3_stmt* st = file.Prepare(s);
                // Seed statements without the marker have no parameters, and the loop does nothing
                // for them.
                for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p)
                    sqlite3_bind_text(st, p, adminHash.c_str(), -1, SQLITE_TRANSIENT);
                file.Step(st);
                sqlite3_finalize(st);
            }
            if (server) {
                counts = CopyRows(*server, schema, file, warnings);
                // to_regclass gives NULL for a table that does not exist instead of an error,
                // which would abort the transaction and end the command. If the table or its id is
                // missing, the file is made without tbl_TabletOrigin.
                if (server->Scalar("SELECT to_regclass('public.mst_installation') IS NOT NULL") ==
                    "t") {
                    const std::string origin =
                        server->Scalar("SELECT InstallationID FROM mst_Installation LIMIT 1");
                    if (!origin.empty()) {
                        file.Exec(kOriginTable);
                        sqlite3_stmt* st = file.Prepare(
                            "INSERT INTO tbl_TabletOrigin (InstallationID, MadeAt) VALUES (?, "
                            "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))");
                        sqlite3_bind_text(st, 1, origin.c_str(), -1, SQLITE_TRANSIENT);
                        file.Step(st);
                        sqlite3_finalize(st);
                    }
                }
            }
            // Must follow the copying, because the statements after it read the rows now in the
            // file. They run for a seeded file too, and share the transaction, so the rows and the
            // record of them are committed together.
            file.Exec(kSentTable);
            for (const char* s : kRecordCopied) file.Exec(s);
            file.Exec("COMMIT");
            file.Close();
        }
        // Until this succeeds the target is untouched. Warnings and totals come afterwards, so
        // they are never told about a file that was not put in place.
        if (!whole.Commit()) Refuse(Text(Msg::TabletWrite, {whole.Error()}));
        for (const std::string& w : warnings) Complain(Text(Msg::TabletNotShown, {w}));
        if (server) {
            std::vector<std::string> parts;
            for (const auto& [table, n] : counts)
                parts.push_back(
                    Text(Msg::TabletRecords, {WordsOf(kTableWords, table), std::to_string(n)}));
            Complain(Text(Msg::TabletCopied, {Joined(parts, "、")}));
        }
        Say(target);
        return 0;
    } catch (const CRefusal& r) {
        return Fail(r.Text);
    }
}

const CCommand kCommands[] = {
    {"make", "[--discard-unsent] [--database NAME | --seed] FOLDER", Make},
};

}  // namespace

std::span<const CCommand> TabletCommands() { return kCommands; }

// Walks the text once, copying quoted literals whole and replacing true and false where they stand
// as words of their own, in any case. For "DEFAULT TRUE, 'true'" the result is "DEFAULT 'True',
// 'true'": the bare word becomes the stored text, and the literal stays as it was.
std::string TabletBooleans(const std::string& sql) {
    std::string out;
    size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] == '\'') {
            // A literal to its closing quote ('' inside it is a quote); one left open is not one.
            size_t j = i + 1;
            while (j < sql.size() &&
                   !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\'')))
                j += sql[j] == '\'' ? 2 : 1;
            // When no closing quote was found, j has run past the end; the quote is then copied as
            // an ordinary character and the scan goes on right behind it.
            if (j < sql.size()) {
                out.append(sql, i, j + 1 - i);
                i = j + 1;
                continue;
            }
        }
        // A word starts where the character before it is no word character, and the test below
        // asks the same of the one after it. So "is_true" and "trueish" stay as they are, while
        // "(true)" is replaced.
        const bool start = i == 0 || !WordChar(sql[i - 1]);
        bool replaced = false;
        for (const char* word : {"true", "false"}) {
            const size_t n = std::char_traits<char>::length(word);
            if (start && Lower(sql.substr(i, n)) == word &&
                (i + n >= sql.size() || !WordChar(sql[i + n]))) {
                out += *word == 't' ? "'True'" : "'False'";
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += sql[i++];
    }
    return out;
}

}  // namespace admin
