#include "client/Libpqclass.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/Cp932.h"
#include "platform/Serverlink.h"

namespace client {
namespace {

constexpr const char* kSetEncoding = "SET CLIENT_ENCODING TO 'SJIS'";

// Server texts arrive in the connection's encoding (SJIS once it is set).
std::string FromConnection(const char* text) {
    std::string raw = text ? text : "";
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
    std::string utf8;
    if (platform::TryFromCp932(raw, utf8)) return utf8;
    return raw;
}

std::string ToConnection(const std::string& utf8) {
    std::string out;
    if (!platform::TryToCp932(utf8, out))
        throw EDatabaseError("文字コードを変換できない文字が含まれています。");
    return out;
}

[[noreturn]] void RaiseResult(PGconn* conn, PGresult* res) {
    std::string message = FromConnection(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    if (message.empty()) message = FromConnection(PQerrorMessage(conn));
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : "";
    PQclear(res);
    throw EDatabaseError(message, sqlState);
}

}  // namespace

CLibpqDatabase::~CLibpqDatabase() { Disconnect(); }

std::string CLibpqDatabase::ErrorText() const {
    if (givenUp_) return "timeout expired";
    return conn_ ? FromConnection(PQerrorMessage(conn_)) : std::string("out of memory");
}

void CLibpqDatabase::Open() {
    Disconnect();
    // The installation's one way to its server: certificate checked, dead peers found in
    // seconds. A setting can never smuggle another keyword in.
    platform::ServerTarget target;
    target.hosts = Host;
    if (Port > 0) target.port = std::to_string(Port);
    target.database = DatabaseName;
    target.user = User;
    target.application = "ZENTClient";
    target.connectTimeout = ConnectTimeout;
    target.connectBoundMs = ConnectBoundMs;
    target.options = Options;
    conn_ = platform::ConnectServer(target);
    // Null only from a bounded connect whose names were not found in time.
    givenUp_ = platform::ConnectGivenUp(conn_) || (ConnectBoundMs > 0 && !conn_);
}

std::string CLibpqDatabase::ConnectFailure() const {
    const std::string said = ErrorText();
    const char* fromEnv = std::getenv("PGHOST");
    const std::string hosts = !Host.empty() ? Host : fromEnv ? fromEnv : "";
    const std::string ours = platform::ServerFaultText(platform::ClassifyServerError(said), hosts);
    return ours.empty() ? said : ours + "\n（" + said + "）";
}

bool CLibpqDatabase::SetClientEncoding() {
    PGresult* r = PQexec(conn_, kSetEncoding);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    // Text is sent as CP932; a connection in any other encoding would garble it.
    return ok && PQclientEncoding(conn_) == pg_char_to_encoding("SJIS");
}

void CLibpqDatabase::Connect() {
    Open();
    if (!IsConnected()) throw EDatabaseError(ConnectFailure(), "08001");
    if (!SetClientEncoding()) {
        std::string message = ErrorText();
        Disconnect();
        throw EDatabaseError(message.empty() ? "client encoding SJIS refused" : message);
    }
}

bool CLibpqDatabase::TryConnect() {
    Open();
    if (!IsConnected()) return false;
    if (!SetClientEncoding()) {
        Disconnect();
        return false;
    }
    return true;
}

void CLibpqDatabase::Disconnect() {
    // Results that queries hold are separate objects and stay readable.
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    givenUp_ = false;
    inTransaction_ = false;
}

bool CLibpqDatabase::IsConnected() { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void CLibpqDatabase::Reconnect() {
    // PQstatus only knows what the last exchange with the server showed: a
    // connection it calls good may be gone all the same, which Run finds out.
    if (IsConnected()) return;
    if (inTransaction_ && statements_ > 0) {
        // A fresh connection would silently run the rest outside the transaction.
        inTransaction_ = false;
        throw EDatabaseError("the connection was lost during a transaction");
    }
    Renew(inTransaction_);
}

void CLibpqDatabase::Renew(bool begin) {
    Connect();  // drops the old handle; raises while the server is away
    if (begin) {
        Exec("BEGIN");
        inTransaction_ = true;
        statements_ = 0;
    }
}

bool CLibpqDatabase::Lost(const PGresult* r) const {
    if (!conn_ || !r || PQstatus(conn_) == CONNECTION_BAD) return true;
    if (PQresultStatus(r) != PGRES_FATAL_ERROR) return false;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const std::string code = state ? state : "";
    // Class 08 (connection exception); the server shutting down or starting.
    return code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03";
}

PGresult* CLibpqDatabase::Send(const std::string& text, const std::vector<std::string>& values) {
    std::vector<const char*> ptrs;
    for (const auto& v : values) ptrs.push_back(v.c_str());
    return PQexecParams(conn_, text.c_str(), static_cast<int>(ptrs.size()), nullptr,
                        ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr, 0);
}

PGresult* CLibpqDatabase::Run(const std::string& text, const std::vector<std::string>& values,
                              bool read) {
    Reconnect();
    PGresult* r = Send(text, values);
    if (Lost(r) && (inTransaction_ ? statements_ == 0 : read)) {
        PQclear(r);
        Renew(inTransaction_);
        r = Send(text, values);
    }
    if (inTransaction_) ++statements_;
    return r;
}

void CLibpqDatabase::Exec(const char* sql) {
    PGresult* r = PQexec(conn_, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) RaiseResult(conn_, r);
    PQclear(r);
}

PGresult* CLibpqDatabase::ExecInUtf8(const std::string& text,
                                     const std::vector<std::string>& values) {
    PGresult* set = PQexec(conn_, "SET CLIENT_ENCODING TO 'UTF8'");
    const bool utf8 = PQresultStatus(set) == PGRES_COMMAND_OK;
    PQclear(set);
    if (!utf8) {
        Disconnect();
        return nullptr;
    }
    std::vector<const char*> ptrs;
    for (const auto& v : values) ptrs.push_back(v.c_str());
    PGresult* r = PQexecParams(conn_, text.c_str(), static_cast<int>(ptrs.size()), nullptr,
                               ptrs.empty() ? nullptr : ptrs.data(), nullptr, nullptr, 0);
    // Everything after this statement is sent and read as CP932 again.
    if (!SetClientEncoding()) Disconnect();
    return r;
}

void CLibpqDatabase::BeginTransaction() {
    Reconnect();
    PGresult* r = PQexec(conn_, "BEGIN");
    if (Lost(r)) {  // nothing was sent that could count
        PQclear(r);
        Renew(false);
        r = PQexec(conn_, "BEGIN");
    }
    if (PQresultStatus(r) != PGRES_COMMAND_OK) RaiseResult(conn_, r);
    PQclear(r);
    inTransaction_ = true;
    statements_ = 0;
}

void CLibpqDatabase::EndTransaction() {
    if (!conn_) throw EDatabaseError("no connection");
    inTransaction_ = false;
    Exec("END");
}

void CLibpqDatabase::Rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (IsConnected()) PQclear(PQexec(conn_, "ROLLBACK"));
}

// ---------------------------------------------------------------------------

CLibpqQuery::~CLibpqQuery() { Close(); }

void CLibpqQuery::CheckParameter() {
    if (!Database) throw EDatabaseError("Database parameter error.");
}

CLibpqDatabase& CLibpqQuery::Db() {
    auto* db = dynamic_cast<CLibpqDatabase*>(Database);
    if (!db) throw EDatabaseError("Database parameter error.");
    return *db;
}

namespace {

// A statement that only reads: sent again on a new connection, it cannot
// have written anything the first time.
bool OnlyReads(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || text.size() - i < 6) return false;
    std::string head = text.substr(i, 6);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "SELECT";
}

}  // namespace

PGresult* CLibpqQuery::Execute() {
    CheckParameter();
    Close();
    CLibpqDatabase& db = Db();
    const std::string text = ToConnection(SQL.Text());
    std::vector<std::string> values;
    values.reserve(Params.size());
    for (const auto& p : Params) values.push_back(ToConnection(ParamText(p)));
    return db.Run(text, values, OnlyReads(text));
}

// A row stored before such text was refused (or past the checks) holds a
// character SJIS cannot carry, and the server fails the whole statement: the
// rows are read again in UTF-8, so one bad row never costs the others.
void CLibpqQuery::ReadAgainInUtf8(PGresult*& r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (!state || std::string(state) != "22P05" || Db().InTransaction()) return;
    std::vector<std::string> values;
    values.reserve(Params.size());
    for (const auto& p : Params) values.push_back(ParamText(p));
    PGresult* again = Db().ExecInUtf8(SQL.Text(), values);
    if (PQresultStatus(again) != PGRES_TUPLES_OK) {
        PQclear(again);
        return;  // the first failure is the one reported
    }
    PQclear(r);
    r = again;
    const int rows = PQntuples(r), cols = PQnfields(r);
    replaced_.assign(static_cast<size_t>(rows) * cols, std::nullopt);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            if (PQgetisnull(r, i, j)) continue;
            size_t n = 0;
            replaced_[static_cast<size_t>(i) * cols + j] = platform::ToCp932Replacing(
                std::string_view(PQgetvalue(r, i, j), static_cast<size_t>(PQgetlength(r, i, j))),
                &n);
            if (n > 0) ++Substituted;
        }
    }
}

void CLibpqQuery::Open() {
    PGresult* r = Execute();
    if (PQresultStatus(r) != PGRES_TUPLES_OK) ReadAgainInUtf8(r);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) RaiseResult(Db().Handle(), r);
    result_ = r;
    RecordCount = PQntuples(r);
    row_ = 0;
}

void CLibpqQuery::ExecSQL() {
    PGresult* r = Execute();
    if (PQresultStatus(r) != PGRES_COMMAND_OK) RaiseResult(Db().Handle(), r);
    PQclear(r);
}

void CLibpqQuery::Close() {
    if (result_) {
        PQclear(result_);
        result_ = nullptr;
    }
    replaced_.clear();
    row_ = 0;
    RecordCount = 0;
    Substituted = 0;
}

void CLibpqQuery::Release() { Close(); }

const char* CLibpqQuery::Value(const std::string& name, int* length) {
    *length = 0;
    if (!result_ || PQresultStatus(result_) != PGRES_TUPLES_OK) return nullptr;
    const int col = PQfnumber(result_, name.c_str());
    if (col < 0 || row_ < 0 || row_ >= PQntuples(result_)) return nullptr;
    if (PQgetisnull(result_, row_, col)) return nullptr;
    if (!replaced_.empty()) {
        const auto& v = replaced_[static_cast<size_t>(row_) * PQnfields(result_) + col];
        *length = static_cast<int>(v->size());
        return v->data();
    }
    *length = PQgetlength(result_, row_, col);
    return PQgetvalue(result_, row_, col);
}

std::string CLibpqQuery::FieldAsCp932(const std::string& name) {
    int length = 0;
    const char* v = Value(name, &length);
    return v ? std::string(v, static_cast<size_t>(length)) : std::string();
}

std::string CLibpqQuery::FieldAsString(const std::string& name) {
    const std::string raw = FieldAsCp932(name);
    std::string utf8;
    if (!platform::TryFromCp932(raw, utf8))
        throw EDatabaseError("文字コードを変換できない文字が含まれています。");
    return utf8;
}

int32_t CLibpqQuery::FieldLength(const std::string& name) {
    int length = 0;
    Value(name, &length);
    return length;
}

int32_t CLibpqQuery::FieldAsInteger(const std::string& name) {
    return TextToInteger(FieldAsCp932(name));
}

double CLibpqQuery::FieldAsFloat(const std::string& name) {
    return TextToFloat(FieldAsCp932(name));
}

bool CLibpqQuery::FieldAsBoolean(const std::string& name) {
    const std::string v = FieldAsCp932(name);
    return v.size() == 1 && std::toupper(static_cast<unsigned char>(v[0])) == 'T';
}

void CLibpqQuery::First() {
    if (result_ && PQresultStatus(result_) == PGRES_TUPLES_OK) row_ = 0;
}

void CLibpqQuery::Next() {
    if (result_ && PQresultStatus(result_) == PGRES_TUPLES_OK) ++row_;
}

bool CLibpqQuery::Eof() { return row_ >= RecordCount; }

}  // namespace client
