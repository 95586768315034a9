#pragma once
// The manager's data access: one ODBC connection through a data source,
// statements with bound text parameters, whole result sets kept in memory.
// Failures of the data access throw EDatabaseError and nothing else, so the
// handlers can tell "E002" (database) from "E001" (anything else).
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Serverlink.h"

namespace manager {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message, std::string sqlState = "")
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    const std::string& SqlState() const { return sqlState_; }

private:
    std::string sqlState_;
};

class CDatabase {
public:
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    std::string DatabaseName = "VELMORA";  // the ODBC data source
    std::string UserName;                  // role; its password comes from the password file
    std::string ServerHosts;               // the data source's server, for the connection's checks

    void Open();   // no-op when connected; AfterConnect runs after a connect
    void Close();  // BeforeDisconnect runs first; a transaction still open is rolled back
    bool Connected() const { return dbc_ != nullptr; }
    void SetConnected(bool on) { on ? Open() : Close(); }

    // The connection broke (server restarted, network gone): the handle is
    // dropped and the next action opens a new one; the failed one reports.
    void MarkLost();
    // Drops the connection when a failure with this state leaves it in doubt.
    void DropIfBroken(const std::string& state);
    // The last connection was lost, not closed (until a connect works).
    bool Lost() const { return lost_; }
    // The last try to connect failed: the server cannot be reached (until a connect works).
    bool Unreachable() const { return unreachable_; }
    // What that failed try met, in the installation's one classification (a full server is
    // not an unreachable one); None after a connect that worked.
    platform::ServerFault ConnectFault() const { return connectFault_; }
    // Connected, opening a new connection when there is none; throws EDatabaseError.
    void EnsureOpen();
    // No statement has run in the open transaction yet (true outside one).
    bool NothingInTransaction() const { return !inTransaction_ || statementsInTransaction_ == 0; }
    void NoteStatement() {
        if (inTransaction_) ++statementsInTransaction_;
    }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    std::function<void()> AfterConnect;
    std::function<void()> BeforeDisconnect;

    void* Handle() const { return dbc_; }  // SQLHDBC

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool inTransaction_ = false;
    int statementsInTransaction_ = 0;
    bool unreachable_ = false;
    platform::ServerFault connectFault_ = platform::ServerFault::None;
    bool lost_ = false;
};

class CField {
public:
    CField() = default;
    CField(std::string name, const std::optional<std::string>* value)
        : name_(std::move(name)), value_(value) {}
    const std::string& FieldName() const { return name_; }
    bool IsNull() const { return !value_ || !value_->has_value(); }
    std::string AsString() const { return IsNull() ? std::string() : **value_; }  // NULL = ""
    int AsInteger() const;  // NULL/"" = 0; not a number throws std::invalid_argument
    long long AsInt64() const;
    double AsFloat() const;
    bool AsBoolean() const;  // any non-zero integer (or "t"/"true") is true

private:
    std::string name_;
    const std::optional<std::string>* value_ = nullptr;
};

class CQuery {
public:
    explicit CQuery(CDatabase* db = nullptr) : Database(db) {}

    CDatabase* Database;
    std::string SQL;                                 // "?" marks a parameter
    std::vector<std::optional<std::string>> Params;  // values as text; nullopt = NULL

    void SetParams(std::vector<std::optional<std::string>> values) { Params = std::move(values); }

    void Open();     // runs SQL and keeps every row
    long ExecSQL();  // runs SQL; returns the number of rows affected
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool Eof() const { return !active_ || recNo_ >= rows_.size(); }
    bool IsEmpty() const { return rows_.empty(); }
    void First() { recNo_ = 0; }
    void Next() {
        if (recNo_ < rows_.size()) ++recNo_;
    }
    int RecNo() const { return static_cast<int>(recNo_); }

    int FieldCount() const { return static_cast<int>(names_.size()); }
    const std::string& FieldName(int i) const { return names_.at(i); }
    // Names match regardless of case; an unknown name throws EDatabaseError.
    CField FieldByName(std::string_view name) const;
    CField Fields(int i) const;
    bool HasField(std::string_view name) const { return FindIndex(name) >= 0; }

private:
    int FindIndex(std::string_view name) const;
    void Run(bool keepRows, long* affected);
    // Runs once on the current connection, marking it lost when it broke.
    void RunOnConnection(bool keepRows, long* affected);
    void RunOnce(bool keepRows, long* affected);

    bool active_ = false;
    size_t recNo_ = 0;
    std::vector<std::string> names_;
    std::vector<std::vector<std::optional<std::string>>> rows_;
};

// A failure with this state (SQLSTATE) may have left its connection broken.
bool ConnectionLossState(const std::string& state);

// Runs fn inside a transaction on db: commits on success, rolls back and
// rethrows on any failure.
void RunInTransaction(CDatabase& db, const std::function<void()>& fn);

}  // namespace manager
