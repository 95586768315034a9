#include "tests/support/TestDb.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/Password.h"

extern char** environ;

namespace solvane::test {

namespace {

std::atomic<int> g_counter{0};

std::string ErrorText(PGconn* conn) {
    std::string s = conn ? PQerrorMessage(conn) : "out of memory";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string Sanitize(const std::string& prefix) {
    std::string out;
    for (char c : prefix) {
        unsigned char u = static_cast<unsigned char>(c);
        out += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    return out.empty() ? "t" : out.substr(0, 30);
}

std::string QuoteIdent(PGconn* conn, const std::string& s) {
    char* q = PQescapeIdentifier(conn, s.c_str(), s.size());
    if (!q) throw std::runtime_error(ErrorText(conn));
    std::string r = q;
    PQfreemem(q);
    return r;
}

std::string QuoteLiteral(PGconn* conn, const std::string& s) {
    char* q = PQescapeLiteral(conn, s.c_str(), s.size());
    if (!q) throw std::runtime_error(ErrorText(conn));
    std::string r = q;
    PQfreemem(q);
    return r;
}

struct ConnHolder {
    PGconn* c;
    ~ConnHolder() { PQfinish(c); }
};

PGconn* ConnectChecked(const std::string& dbname, const std::string& user) {
    PGconn* c = Connect(dbname, user);
    if (PQstatus(c) != CONNECTION_OK) {
        std::string err = ErrorText(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to " + dbname + " as " + user + ": " + err);
    }
    return c;
}

// The timezone the template was given by ALTER DATABASE ... SET timezone; "" when none. Read from
// the catalogue so that nobody connects to the template (a connection there would block concurrent
// copies).
std::string TemplateTimezone(PGconn* conn, const std::string& templ) {
    const char* params[1] = {templ.c_str()};
    PGresult* r = PQexecParams(
        conn,
        "SELECT cfg FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase, "
        "unnest(s.setconfig) AS cfg WHERE d.datname = $1 AND s.setrole = 0",
        1, nullptr, params, nullptr, nullptr, 0);
    std::string zone;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string cfg = PQgetvalue(r, i, 0);
            std::string key = cfg.substr(0, cfg.find('='));
            for (auto& ch : key)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (key == "timezone") zone = cfg.substr(cfg.find('=') + 1);
        }
    }
    PQclear(r);
    return zone;
}

}  // namespace

std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

bool PgConfigured() {
    return !Env("PGHOST").empty() && !Env("PGPORT").empty() && !Env("SOLVANE_PG_TEMPLATE").empty();
}

bool PgRequired() { return Env("SOLVANE_REQUIRE_PG") == "1"; }

void SkipOrFailWithoutPg() {
    if (PgRequired()) {
        FAIL() << "SOLVANE_REQUIRE_PG=1 but PGHOST, PGPORT or SOLVANE_PG_TEMPLATE is not set";
    }
    GTEST_SKIP() << "no PostgreSQL server configured (run scripts/test)";
}

PGconn* Connect(const std::string& dbname, const std::string& user,
                const std::string& clientEncoding) {
    std::string host = Env("PGHOST", "127.0.0.1"), port = Env("PGPORT", "5432");
    std::vector<const char*> keys{"host", "port", "dbname", "user", "connect_timeout"};
    std::vector<const char*> values{host.c_str(), port.c_str(), dbname.c_str(), user.c_str(), "10"};
    if (!clientEncoding.empty()) {
        keys.push_back("client_encoding");
        values.push_back(clientEncoding.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

FreshDatabase::FreshDatabase(const std::string& prefix) {
    if (!PgConfigured()) throw std::runtime_error("no PostgreSQL server configured");
    name_ = Sanitize(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(g_counter++);
    ConnHolder admin{ConnectChecked("postgres", superUser())};
    const std::string templ = Env("SOLVANE_PG_TEMPLATE");
    const std::string create = "CREATE DATABASE " + QuoteIdent(admin.c, name_) + " TEMPLATE " +
                               QuoteIdent(admin.c, templ) + " OWNER " +
                               QuoteIdent(admin.c, appUser());
    // Another process may be finishing its own copy's connection to the template; that clears at
    // once.
    for (int attempt = 0;; ++attempt) {
        PGresult* r = PQexec(admin.c, create.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        bool busy = state && std::string(state) == "55006";
        std::string err = ErrorText(admin.c);
        PQclear(r);
        if (ok) break;
        if (!busy || attempt >= 50)
            throw std::runtime_error("CREATE DATABASE " + name_ + ": " + err);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string zone = TemplateTimezone(admin.c, templ);
    if (!zone.empty()) {
        const std::string alter = "ALTER DATABASE " + QuoteIdent(admin.c, name_) +
                                  " SET timezone TO " + QuoteLiteral(admin.c, zone);
        if (!ExecState(admin.c, alter).empty())
            throw std::runtime_error("ALTER DATABASE " + name_ + ": " + ErrorText(admin.c));
    }
}

FreshDatabase::~FreshDatabase() {
    PGconn* c = Connect("postgres", superUser());
    if (PQstatus(c) == CONNECTION_OK) {
        std::string sql = "DROP DATABASE IF EXISTS " + QuoteIdent(c, name_) + " WITH (FORCE)";
        PQclear(PQexec(c, sql.c_str()));
    }
    PQfinish(c);
}

std::string FreshDatabase::host() const { return Env("PGHOST", "127.0.0.1"); }
std::string FreshDatabase::port() const { return Env("PGPORT", "5432"); }
std::string FreshDatabase::superUser() const { return Env("SOLVANE_PG_SUPERUSER", "postgres"); }
std::string FreshDatabase::appUser() const { return Env("SOLVANE_PG_APPUSER", "velmora"); }
PGconn* FreshDatabase::adminConnect() const { return Connect(name_, superUser()); }
PGconn* FreshDatabase::appConnect() const { return Connect(name_, appUser()); }

bool FreshDatabase::exec(const std::string& sql) {
    PGconn* c = adminConnect();
    bool ok = PQstatus(c) == CONNECTION_OK && ExecState(c, sql).empty();
    PQfinish(c);
    return ok;
}

std::string QueryScalar(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::string err = ErrorText(conn);
        PQclear(r);
        throw std::runtime_error(sql + ": " + err);
    }
    std::string v = (PQntuples(r) > 0 && PQnfields(r) > 0) ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
}

std::string ExecState(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    ExecStatusType st = PQresultStatus(r);
    std::string state;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        state = s ? s : "?????";
    }
    PQclear(r);
    return state;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output,
               const std::string* input) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2] = {-1, -1};
    int in[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    if (input) {
        if (pipe(in) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        close(in[0]);
        // Small inputs only (a hash): the pipe's buffer holds them whole. A program that ends
        // without reading them (a refusal) must not end this one by the write's SIGPIPE.
        sigset_t broken, was;
        sigemptyset(&broken);
        sigaddset(&broken, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &broken, &was);
        if (rc == 0 && write(in[1], input->data(), input->size()) < 0 && errno != EPIPE) rc = -1;
        const timespec now{0, 0};
        while (sigtimedwait(&broken, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        close(in[1]);
    }
    if (output) {
        close(fds[1]);
        if (rc == 0) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fds[0], buf, sizeof buf)) > 0)
                output->append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DbDir() {
#ifdef SOLVANE_DB_DIR
    return Env("SOLVANE_DB_DIR", SOLVANE_DB_DIR);
#else
    return Env("SOLVANE_DB_DIR", "db");
#endif
}

std::string MakeTabletDb(const std::string& dir, const std::string& adminHash) {
    std::string hash = adminHash;
    if (hash.empty()) {
        std::string pw = Env("SOLVANE_TEST_ADMIN_PASSWORD");
        if (pw.empty()) {
            std::random_device rd;
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            for (int i = 0; i < 16; ++i) pw += alphabet[rd() % 62];
        }
        hash = platform::HashPassword(pw);
    }
    std::string out;
    const std::string input = hash + "\n";
    int rc = RunProgram({DbDir() + "/make-tablet-db", "--seed", dir}, &out, &input);
    if (rc != 0)
        throw std::runtime_error("make-tablet-db failed with status " + std::to_string(rc));
    return dir + "/velmora.db";
}

std::string MakeTabletDbFrom(const std::string& dir, const std::string& database) {
    // As the application role, through the password file: what an installation has.
    std::string out;
    const std::string tool = DbDir() + "/make-tablet-db";
    int rc = RunProgram({"env", "PGUSER=" + Env("SOLVANE_PG_APPUSER", "velmora"), tool,
                         "--database", database, dir},
                        &out);
    if (rc != 0)
        throw std::runtime_error("make-tablet-db failed with status " + std::to_string(rc));
    return dir + "/velmora.db";
}

}  // namespace solvane::test
