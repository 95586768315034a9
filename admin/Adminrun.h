#pragma once
// What every command of the administration program stands on: where the installation is, the
// tools it runs (an argument vector, never a shell), its files (through the platform's file
// layer) and its statements (libpq, values as parameters, names quoted by libpq).
#include <libpq-fe.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Serverlink.h"

namespace admin {

// The installation's folders: var/ (SOLVANE_VAR, else the repository's var/) and the repository
// (SOLVANE_ROOT, else two folders above the program).
struct CInstallation {
    std::string Root;
    std::string Var;
    std::string Pg() const { return Var + "/pg"; }
    std::string Data() const { return Var + "/pg/data"; }
    std::string Tls() const { return Var + "/tls"; }
    std::string Database() const;  // SOLVANE_PG_DBNAME, else "velmora"
    static CInstallation FromEnvironment();
};

// The application role that owns the database's objects.
inline constexpr const char* kAppRole = "velmora";

// A tool's result: its exit status (-1: it could not run) and what it wrote.
struct CToolResult {
    int Status = -1;
    std::string Out, Err;
    bool Ok() const { return Status == 0; }
};
// Runs argv (argv[0] a path or a name found on PATH) with `input` on its standard input.
CToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = "");
// The server's binaries (PGBIN, else PostgreSQL 15's).
std::string PgBin(const std::string& tool);
// A tool of the database server's account: run as "postgres" when this is root (the server
// refuses to run as root).
CToolResult RunAsServerAccount(std::vector<std::string> argv, const std::string& input = "");

// The same, each line it writes given to onLine as it comes (a long copy's progress).
CToolResult RunAsServerAccountWatching(std::vector<std::string> argv,
                                       const std::function<void(const std::string&)>& onLine);
// The account the database server runs as here ("postgres" when this is root).
std::string ServerAccountName();

// While it lives, files are made as the server's account when this is root (its data folder is
// that account's), otherwise nothing changes.
class CAsServerAccount {
public:
    CAsServerAccount();
    ~CAsServerAccount();
    CAsServerAccount(const CAsServerAccount&) = delete;
    CAsServerAccount& operator=(const CAsServerAccount&) = delete;

private:
    bool switched_ = false;
};
// The server's account exists (made when this is root and it does not); its uid, or -1.
int ServerAccountUid();

// Files through the platform's file layer. Errors in Japanese for a person.
bool ReadSmallFile(const std::string& path, std::string& out, std::string& error);
bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error);
bool WriteSharedFile(const std::string& path, const std::string& bytes, std::string& error);
bool Exists(const std::string& path);
bool MakePrivateFolder(const std::string& path, std::string& error);
// A folder of the server's account under var/ (var/pg, var/engine): when this is root, made by
// root, given to that account, and var/ left passable to it (0710, its group), as scripts/run
// leaves it; otherwise a private folder of this account.
bool MakeServerAccountFolder(const std::string& path, std::string& error);

// The cluster's port (var/pg/port), "" when there is none.
std::string ClusterPort(const CInstallation& at);
bool ClusterRunning(const CInstallation& at);

// A connection the caller owns; closed with it.
class CDbLink {
public:
    CDbLink() = default;
    explicit CDbLink(PGconn* conn) : conn_(conn) {}
    ~CDbLink();
    CDbLink(CDbLink&& other) noexcept : conn_(other.conn_), error_(std::move(other.error_)) {
        other.conn_ = nullptr;
    }
    CDbLink(const CDbLink&) = delete;
    CDbLink& operator=(const CDbLink&) = delete;

    bool Ok() const;
    PGconn* Conn() const { return conn_; }
    // Runs sql with its values as parameters ($1...); the rows, or false with Error() set.
    bool Exec(const std::string& sql, const std::vector<std::string>& params = {},
              std::vector<std::vector<std::string>>* rows = nullptr);
    // A name quoted as an identifier by libpq ("" when it cannot).
    std::string Ident(const std::string& name) const;
    // A value quoted as a literal by libpq, for the statements that take no parameters (ALTER
    // ROLE ... PASSWORD): never a password itself, only its verifier.
    std::string Literal(const std::string& value) const;
    const std::string& Error() const { return error_; }
    std::string ConnError() const;

private:
    PGconn* conn_ = nullptr;
    std::string error_;
};

// The superuser on this machine's cluster (loopback, its own password file var/pgpass.postgres),
// on `database` ("postgres" when empty).
CDbLink SuperuserLink(const CInstallation& at, const std::string& database = "");
// The same with the password file and port given.
CDbLink SuperuserLinkWith(const std::string& passfile, const std::string& port,
                          const std::string& database);
// A joining file's first connection with its one-use password. Asked again for a while where the
// server is only restarting its database or its rules are on their way (its keeper's round), so
// that `used` (the password refused, or the role no longer let log in) is what it says: the
// file was used or taken back.
CDbLink ConnectFirstUse(const platform::ServerTarget& target, bool& used);
// A role's password from a password file of libpq's form ("" when it has none).
std::string PasswordInFile(const std::string& passfile, const std::string& user);

// Letters and digits from the system's random source.
std::string RandomSecret(size_t length);

}  // namespace admin
