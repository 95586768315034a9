#pragma once
// Test databases: a fresh PostgreSQL database per test group, copied from the loaded template, and
// the tablet's SQLite file made by db/make-tablet-db. The server comes from the environment that
// scripts/test sets (PGHOST, PGPORT, PGPASSFILE, SOLVANE_PG_SUPERUSER, SOLVANE_PG_APPUSER,
// SOLVANE_PG_TEMPLATE); passwords are only ever read by libpq from the password file.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <vector>

namespace solvane::test {

// PGHOST, PGPORT and SOLVANE_PG_TEMPLATE are all set.
bool PgConfigured();
// SOLVANE_REQUIRE_PG=1: a missing server is a failure, not a skip.
bool PgRequired();
// Records a skip (or, with SOLVANE_REQUIRE_PG=1, a failure) for a test that needs the server.
void SkipOrFailWithoutPg();

// Value of an environment variable, or the fallback when unset or empty.
std::string Env(const char* name, const std::string& fallback = "");

class FreshDatabase {
public:
    // Creates "<prefix>_<pid>_<n>" from the template, owned by the application role, with the
    // template's timezone. Throws std::runtime_error when the server refuses.
    explicit FreshDatabase(const std::string& prefix = "t");
    ~FreshDatabase();  // drops the database (WITH FORCE)
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const std::string& name() const { return name_; }
    std::string host() const;
    std::string port() const;
    std::string superUser() const;
    std::string appUser() const;  // the application role, "velmora" by default

    PGconn* adminConnect() const;  // superuser on this database; the caller PQfinishes it
    PGconn* appConnect() const;    // application role on this database; the caller PQfinishes it

    // Runs sql as the superuser on this database; true on success.
    bool exec(const std::string& sql);

private:
    std::string name_;
};

// Connects with keyword/value parameters (never a pasted string); the caller PQfinishes the result.
PGconn* Connect(const std::string& dbname, const std::string& user,
                const std::string& clientEncoding = "");

// First column of the first row ("" when no row); throws std::runtime_error on a failed statement.
std::string QueryScalar(PGconn* conn, const std::string& sql);
// Runs sql; "" on success, otherwise the SQLSTATE of the error ("?????" when the server gave none).
std::string ExecState(PGconn* conn, const std::string& sql);

// Runs a program with an argument list (no shell); returns its exit status (-1 when it could not
// run). With output given, collects what it writes to stdout; with input given, that is its stdin.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::string* input = nullptr);

// Folder of schema.sql, seed.sql and make-tablet-db (SOLVANE_DB_DIR, else the build's own).
std::string DbDir();

// Makes dir/velmora.db with db/make-tablet-db and returns its path; throws std::runtime_error on
// failure. Without adminHash the "admin" account gets the hash of SOLVANE_TEST_ADMIN_PASSWORD (a
// random one when unset).
std::string MakeTabletDb(const std::string& dir, const std::string& adminHash = "");
// Makes dir/velmora.db from the rows of the server's database (as the application role); returns
// its path; throws std::runtime_error on failure.
std::string MakeTabletDbFrom(const std::string& dir, const std::string& database);

}  // namespace solvane::test

// Skips the current test (or fails it under SOLVANE_REQUIRE_PG=1) when no server is configured.
#define SOLVANE_REQUIRE_PG_OR_SKIP()                \
    do {                                            \
        if (!::solvane::test::PgConfigured()) {     \
            ::solvane::test::SkipOrFailWithoutPg(); \
            return;                                 \
        }                                           \
    } while (0)
