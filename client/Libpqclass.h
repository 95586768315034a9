#pragma once
// PostgreSQL driver of the client's database interfaces, directly on libpq.
#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/Libdatabase.h"

namespace client {

class CLibpqDatabase : public ILibDatabase {
public:
    CLibpqDatabase() = default;
    CLibpqDatabase(const CLibpqDatabase&) = delete;
    CLibpqDatabase& operator=(const CLibpqDatabase&) = delete;
    ~CLibpqDatabase() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() override;
    bool TryConnect() override;
    void Reconnect() override;
    void BeginTransaction() override;
    void EndTransaction() override;
    void Rollback() override;

    PGconn* Handle() const { return conn_; }
    bool InTransaction() const { return inTransaction_; }
    // Runs one statement on the kept connection. A connection that turns out
    // to be gone (PQstatus may not have seen it yet) is opened again, and the
    // statement sent once more only where nothing can be written twice: a
    // read outside a transaction, or the first statement of a transaction,
    // which is then begun again. Otherwise the failure is the caller's.
    PGresult* Run(const std::string& text, const std::vector<std::string>& values, bool read);
    // Runs a statement whose rows the SJIS connection could not deliver once
    // more in UTF-8 (text and values as UTF-8), then sets SJIS again; a
    // connection that refuses either switch is dropped.
    PGresult* ExecInUtf8(const std::string& text, const std::vector<std::string>& values);

    // Only settings that are not empty (not 0) reach libpq, so PGHOST, PGPORT
    // and the password file apply for the rest. No password is ever a setting
    // of the program: libpq reads it from the password file.
    std::string User;
    std::string Options;
    int32_t Port = 0;
    int32_t ConnectTimeout = 0;
    // Above 0: a connect is given up after this many milliseconds (a try nobody waits for).
    int32_t ConnectBoundMs = 0;

private:
    void Open();               // steps 1-3 of Connect: a fresh handle, kept even when it failed
    bool SetClientEncoding();  // SJIS on the connection; drops the handle when refused
    void Exec(const char* sql);
    std::string ErrorText() const;
    // Why the server could not be reached, in the user's words, the driver's beneath.
    std::string ConnectFailure() const;
    PGresult* Send(const std::string& text, const std::vector<std::string>& values);
    // The result shows the connection gone (the server restarted or dropped it).
    bool Lost(const PGresult* r) const;
    // A new connection, in a new transaction when one was open.
    void Renew(bool begin);

    PGconn* conn_ = nullptr;
    bool givenUp_ = false;  // the last connect outlasted ConnectBoundMs
    bool inTransaction_ = false;
    int statements_ = 0;  // statements run since BEGIN
};

class CLibpqQuery : public ILibDBQuery {
public:
    CLibpqQuery() = default;
    CLibpqQuery(const CLibpqQuery&) = delete;
    CLibpqQuery& operator=(const CLibpqQuery&) = delete;
    ~CLibpqQuery() override;

    void Open() override;
    void ExecSQL() override;
    void Release() override;
    void Close() override;
    int32_t FieldLength(const std::string& name) override;
    std::string FieldAsString(const std::string& name) override;
    int32_t FieldAsInteger(const std::string& name) override;
    double FieldAsFloat(const std::string& name) override;
    bool FieldAsBoolean(const std::string& name) override;
    void First() override;
    void Next() override;
    bool Eof() override;
    void CheckParameter() override;
    std::string FieldAsCp932(const std::string& name) override;

private:
    CLibpqDatabase& Db();
    PGresult* Execute();  // runs SQL with Params on a usable connection
    void ReadAgainInUtf8(PGresult*& r);
    const char* Value(const std::string& name, int* length);

    PGresult* result_ = nullptr;
    int32_t row_ = 0;
    // Rows read again in UTF-8: every value's CP932 form (row by row), with
    // the characters CP932 cannot hold as "〓"; empty otherwise.
    std::vector<std::optional<std::string>> replaced_;
};

}  // namespace client
