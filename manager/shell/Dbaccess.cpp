#include "manager/shell/Dbaccess.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/Serverlink.h"

namespace manager {
namespace {

std::u16string ToUtf16(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<size_t>(s.size()));
}

std::string FromUtf16(const char16_t* p, size_t n) {
    return QString::fromUtf16(p, static_cast<qsizetype>(n)).toStdString();
}

// Collects the diagnostic records of a handle into one message.
[[noreturn]] void Throw(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    std::string message = what;
    std::string state;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR st[6] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!handle ||
            !SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, st, &native, text, 1024, &len)))
            break;
        std::string s = FromUtf16(reinterpret_cast<const char16_t*>(st), 5);
        if (state.empty()) state = s;
        size_t n = std::min<size_t>(static_cast<size_t>(len), 1023);
        message += ": [" + s + "] " + FromUtf16(reinterpret_cast<const char16_t*>(text), n);
    }
    throw EDatabaseError(message, state);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Throw(type, handle, what);
}

std::string FormatReal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Frees the statement handle however the run ends.
struct StmtHolder {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~StmtHolder() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

bool ConnectionDead(SQLHDBC dbc) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

}  // namespace

bool ConnectionLossState(const std::string& state) {
    // Class 08 (connection exception), the server's shutdown codes, and what the driver says
    // without the server's word (no state, its general error, a timeout): the server never
    // answered, so the connection cannot be trusted with the next statement.
    return state.empty() || state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0 ||
           state == "HY000" || state == "HYT00" || state == "HYT01";
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() {
    try {
        Close();
    } catch (...) {
        // a destructor must not throw; the handles are freed below anyway
    }
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void CDatabase::Open() {
    if (dbc_) return;
    if (!env_) {
        SQLHENV env = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            throw EDatabaseError("cannot allocate the ODBC environment");
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        env_ = env;
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc), SQL_HANDLE_ENV, env_,
          "cannot allocate a connection");
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    // Driver options that the readers rely on, whatever the data source says:
    // booleans as "1"/"0", whole result sets, no communication log files.
    std::string cs = "DSN=" + DatabaseName + ";";
    if (!UserName.empty()) cs += "UID=" + UserName + ";";
    cs += "BoolsAsChar=1;UseDeclareFetch=0;CommLog=0;Debug=0;";
    // TLS against the installation's CA, keepalives and the send timeout: the same settings as
    // every other connection, given to the driver's libpq whole.
    platform::ServerTarget target;
    target.hosts = ServerHosts;
    target.user = UserName;
    target.application = "ZENTManager";
    target.connectTimeout = 5;
    const std::string server = platform::OdbcServerOptions(target);
    if (server.empty()) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw EDatabaseError("the connection settings cannot be given to the ODBC driver");
    }
    cs += server;
    std::u16string wcs = ToUtf16(cs);
    SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wcs.data()), SQL_NTS,
                                     nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    unreachable_ = !SQL_SUCCEEDED(rc);
    connectFault_ = platform::ServerFault::None;
    if (!SQL_SUCCEEDED(rc)) {
        try {
            Throw(SQL_HANDLE_DBC, dbc, "cannot connect to the data source");
        } catch (const std::exception& e) {
            connectFault_ = platform::ClassifyServerError(e.what());
            if (connectFault_ == platform::ServerFault::None)
                connectFault_ = platform::ServerFault::Unreachable;
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            throw;
        }
    }
    dbc_ = dbc;
    inTransaction_ = false;
    lost_ = false;
    if (AfterConnect) AfterConnect();
}

void CDatabase::MarkLost() {
    if (!dbc_) return;
    // Whatever was open on the server is gone; the rows already read stay.
    inTransaction_ = false;
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
    lost_ = true;
}

void CDatabase::EnsureOpen() {
    // Whatever dropped the last connection (a failure, a close), the action that needs one
    // opens it: a connection never stays away once the server is back.
    if (!dbc_) Open();
}

void CDatabase::DropIfBroken(const std::string& state) {
    if (dbc_ && (ConnectionLossState(state) || ConnectionDead(dbc_))) MarkLost();
}

void CDatabase::Close() {
    if (!dbc_) return;
    if (BeforeDisconnect) BeforeDisconnect();
    if (inTransaction_) {
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        inTransaction_ = false;
    }
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
}

void CDatabase::StartTransaction() {
    EnsureOpen();
    if (inTransaction_) throw EDatabaseError("a transaction is already active");
    try {
        Check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc_, "cannot start a transaction");
    } catch (const EDatabaseError& e) {
        DropIfBroken(e.SqlState());
        throw;
    }
    inTransaction_ = true;
    statementsInTransaction_ = 0;
}

void CDatabase::Commit() {
    if (!dbc_ || !inTransaction_) throw EDatabaseError("no active transaction");
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    if (!SQL_SUCCEEDED(rc)) {
        // the server has given the transaction up; leave the connection usable
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        inTransaction_ = false;
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        try {
            Throw(SQL_HANDLE_DBC, dbc_, "commit failed");
        } catch (const EDatabaseError& e) {
            DropIfBroken(e.SqlState());
            throw;
        }
    }
    inTransaction_ = false;
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
}

void CDatabase::Rollback() {
    if (!dbc_ || !inTransaction_) throw EDatabaseError("no active transaction");
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    inTransaction_ = false;
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    try {
        Check(rc, SQL_HANDLE_DBC, dbc_, "rollback failed");
    } catch (const EDatabaseError& e) {
        DropIfBroken(e.SqlState());
        throw;
    }
}

void RunInTransaction(CDatabase& db, const std::function<void()>& fn) {
    db.StartTransaction();
    try {
        fn();
        db.Commit();
    } catch (...) {
        if (db.InTransaction()) {
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

int CField::AsInteger() const {
    long long v = AsInt64();
    if (v < INT32_MIN || v > INT32_MAX)
        throw std::invalid_argument("integer out of range: " + AsString());
    return static_cast<int>(v);
}

long long CField::AsInt64() const {
    std::string s = AsString();
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return 0;
    size_t e = s.find_last_not_of(" \t");
    std::string_view t(s.data() + b, e - b + 1);
    if (t == "t" || t == "true") return 1;
    if (t == "f" || t == "false") return 0;
    long long v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && p == t.data() + t.size()) return v;
    // a real read as an integer keeps its whole part, as the field classes do
    try {
        size_t used = 0;
        double d = std::stod(std::string(t), &used);
        if (used == t.size()) return static_cast<long long>(d);
    } catch (...) {
    }
    throw std::invalid_argument("not an integer: " + s);
}

double CField::AsFloat() const {
    std::string s = AsString();
    if (s.empty()) return 0.0;
    size_t used = 0;
    double d = 0;
    try {
        d = std::stod(s, &used);
    } catch (...) {
        throw std::invalid_argument("not a number: " + s);
    }
    if (used != s.size()) throw std::invalid_argument("not a number: " + s);
    return d;
}

bool CField::AsBoolean() const {
    std::string s = AsString();
    if (s == "t" || s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "f" || s == "false" || s == "False" || s == "FALSE") return false;
    return AsInt64() != 0;
}

int CQuery::FindIndex(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (IEquals(names_[i], name)) return static_cast<int>(i);
    return -1;
}

CField CQuery::FieldByName(std::string_view name) const {
    int i = FindIndex(name);
    if (i < 0) throw EDatabaseError("field not found: " + std::string(name));
    return Fields(i);
}

CField CQuery::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) throw EDatabaseError("field index out of range");
    if (!active_ || recNo_ >= rows_.size()) return CField(names_[i], nullptr);
    return CField(names_[i], &rows_[recNo_][i]);
}

void CQuery::Open() {
    Close();
    Run(true, nullptr);
    active_ = true;
    recNo_ = 0;
}

long CQuery::ExecSQL() {
    Close();
    long affected = 0;
    Run(false, &affected);
    return affected;
}

void CQuery::Close() {
    active_ = false;
    recNo_ = 0;
    names_.clear();
    rows_.clear();
}

void CQuery::Run(bool keepRows, long* affected) {
    if (!Database) throw EDatabaseError("the database is not connected");
    Database->EnsureOpen();
    // A connection the server dropped while the program was idle (a restart)
    // is found only by the statement that uses it. When nothing is lost with
    // it - a read outside a transaction, or the first statement of one, whose
    // transaction never reached the server's commit - the statement runs
    // again on a new connection, so the action works; a server still away
    // fails the reconnect and the action reports once.
    const bool inTransaction = Database->InTransaction();
    const bool again = inTransaction ? Database->NothingInTransaction() : keepRows;
    try {
        RunOnConnection(keepRows, affected);
        return;
    } catch (const EDatabaseError&) {
        if (!again || !Database->Lost()) throw;
    }
    Database->EnsureOpen();
    if (inTransaction) Database->StartTransaction();
    RunOnConnection(keepRows, affected);
}

void CQuery::RunOnConnection(bool keepRows, long* affected) {
    try {
        RunOnce(keepRows, affected);
        Database->NoteStatement();
    } catch (const EDatabaseError& e) {
        Database->DropIfBroken(e.SqlState());
        throw;
    }
}

void CQuery::RunOnce(bool keepRows, long* affected) {
    SQLHDBC dbc = Database->Handle();
    StmtHolder st;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h), SQL_HANDLE_DBC, dbc,
          "cannot allocate a statement");

    // Parameters go as UTF-16 text; the server coerces them to the column types.
    std::vector<std::u16string> values(Params.size());
    std::vector<SQLLEN> lengths(Params.size());
    for (size_t i = 0; i < Params.size(); ++i) {
        SQLLEN* ind = &lengths[i];
        if (!Params[i]) {
            *ind = SQL_NULL_DATA;
            static SQLWCHAR empty[1] = {0};
            Check(SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                   SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, empty, 0, ind),
                  SQL_HANDLE_STMT, st.h, "cannot bind a parameter");
            continue;
        }
        // Text enters the database here from every screen and import: the
        // characters CP932 writes under another character's code go in the
        // form every path reads back.
        values[i] = ToUtf16(platform::NormalizeCp932Text(*Params[i]));
        *ind = static_cast<SQLLEN>(values[i].size() * sizeof(char16_t));
        SQLULEN column = std::max<SQLULEN>(1, values[i].size());
        SQLSMALLINT sqlType = values[i].size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        Check(SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                               sqlType, column, 0, values[i].data(), *ind, ind),
              SQL_HANDLE_STMT, st.h, "cannot bind a parameter");
    }

    std::u16string sql = ToUtf16(SQL);
    SQLRETURN rc = SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR*>(sql.data()),
                                  static_cast<SQLINTEGER>(sql.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Throw(SQL_HANDLE_STMT, st.h, "statement failed");

    if (affected) {
        SQLLEN n = 0;
        if (rc != SQL_NO_DATA) SQLRowCount(st.h, &n);
        *affected = static_cast<long>(n);
    }
    if (!keepRows) return;

    // Filled aside and kept only when every row was read, so a failed run
    // leaves the query closed and empty.
    std::vector<std::string> names;
    std::vector<std::vector<std::optional<std::string>>> rows;
    SQLSMALLINT cols = 0;
    Check(SQLNumResultCols(st.h, &cols), SQL_HANDLE_STMT, st.h, "cannot read the result");
    std::vector<SQLSMALLINT> types(static_cast<size_t>(cols));
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeColW(st.h, static_cast<SQLUSMALLINT>(c), name, 256, &nameLen, &type, &size,
                              &digits, &nullable),
              SQL_HANDLE_STMT, st.h, "cannot describe the result");
        names.push_back(
            FromUtf16(reinterpret_cast<const char16_t*>(name), std::min<size_t>(nameLen, 255)));
        types[static_cast<size_t>(c - 1)] = type;
    }
    for (;;) {
        rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, st.h, "cannot fetch a row");
        std::vector<std::optional<std::string>> row(static_cast<size_t>(cols));
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLSMALLINT type = types[static_cast<size_t>(c - 1)];
            auto& cell = row[static_cast<size_t>(c - 1)];
            if (type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_REAL) {
                double d = 0;
                SQLLEN ind = 0;
                Check(SQLGetData(st.h, static_cast<SQLUSMALLINT>(c), SQL_C_DOUBLE, &d, sizeof d,
                                 &ind),
                      SQL_HANDLE_STMT, st.h, "cannot read a value");
                if (ind != SQL_NULL_DATA) cell = FormatReal(d);
                continue;
            }
            // Text of any length, read in pieces.
            std::u16string text;
            bool isNull = false;
            for (;;) {
                char16_t buf[4096];
                SQLLEN ind = 0;
                rc = SQLGetData(st.h, static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buf, sizeof buf,
                                &ind);
                if (rc == SQL_NO_DATA) break;
                Check(rc, SQL_HANDLE_STMT, st.h, "cannot read a value");
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                size_t capacity = sizeof buf / sizeof(char16_t) - 1;
                size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) / 2 > capacity)
                                 ? capacity
                                 : static_cast<size_t>(ind) / 2;
                text.append(buf, got);
                if (rc == SQL_SUCCESS) break;
            }
            if (isNull) continue;
            std::string v = FromUtf16(text.data(), text.size());
            if (type == SQL_BIT) v = (v == "1" || v == "t" || v == "true") ? "1" : "0";
            cell = std::move(v);
        }
        rows.push_back(std::move(row));
    }
    names_ = std::move(names);
    rows_ = std::move(rows);
}

}  // namespace manager
