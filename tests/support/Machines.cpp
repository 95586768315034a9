#include "tests/support/Machines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestDb.h"

namespace solvane::test {

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int Exec(const std::vector<std::string>& argv, std::string* out) {
    std::string captured;
    const int rc = RunProgram(argv, &captured);
    if (out) *out = captured;
    return rc;
}

int InNamespace(const std::string& ns, std::vector<std::string> argv, std::string* out) {
    argv.insert(argv.begin(), {"ip", "netns", "exec", ns, "env", "-i", "--chdir=/",
                               "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8"});
    return Exec(argv, out);
}

namespace {

::testing::AssertionResult Ran(int rc, const std::vector<std::string>& argv,
                               const std::string& out = "") {
    if (rc == 0) return ::testing::AssertionSuccess();
    std::string line;
    for (const auto& a : argv) line += a + " ";
    return ::testing::AssertionFailure() << line << "exited " << rc << "\n" << out;
}

}  // namespace

::testing::AssertionResult MakeServerMachine(const std::string& root, const std::string& ns,
                                             const std::string& var, const std::string& hashpw) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(var, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot make " << var;
    // The server's account passes through to its cluster.
    ::chmod(fs::path(var).parent_path().c_str(), 0755);
    ::chmod(var.c_str(), 0711);
    std::ofstream(var + "/pgpass.postgres") << "127.0.0.1:54329:*:postgres:Sup3rSecret\n";
    std::ofstream(var + "/pgpass") << "127.0.0.1:54329:*:velmora:AppSecret1\n";
    ::chmod((var + "/pgpass.postgres").c_str(), 0600);
    ::chmod((var + "/pgpass").c_str(), 0600);
    std::ofstream(var + "/registry.ini")
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup]\r\nRestoreCodeHash=x\r\n";
    const std::vector<std::string> init = {
        "env",          "PGSUPERPASSFILE=" + var + "/pgpass.postgres",
        "PG_FSYNC=off", root + "/scripts/pgcluster",
        "init",         var + "/pg",
        "54329"};
    std::string out;
    if (auto r = Ran(InNamespace(ns, init, &out), init, out); !r) return r;
    const std::vector<std::string> start = {root + "/scripts/pgcluster", "start", var + "/pg"};
    if (auto r = Ran(InNamespace(ns, start, &out), start, out); !r) return r;
    std::string hash;
    const std::string pass = "admin1";
    if (RunProgram({hashpw}, &hash, &pass) != 0)
        return ::testing::AssertionFailure() << hashpw << " failed";
    hash.erase(hash.find_last_not_of("\n") + 1);
    const std::string line = hash + "\n";
    const std::vector<std::string> load = {"ip",
                                           "netns",
                                           "exec",
                                           ns,
                                           "env",
                                           "-i",
                                           "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                           "LANG=C.UTF-8",
                                           "PGPASSFILE=" + var + "/pgpass",
                                           "PGSUPERPASSFILE=" + var + "/pgpass.postgres",
                                           root + "/scripts/pgcluster",
                                           "load",
                                           var + "/pg",
                                           "velmora"};
    return Ran(RunProgram(load, nullptr, &line), load);
}

::testing::AssertionResult ApplyJoinFile(const std::string& root, const std::string& home,
                                         const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(home + "/home", ec);
    fs::create_directories(home + "/run", ec);
    ::chmod((home + "/run").c_str(), 0700);
    const std::vector<std::string> apply = {"env", "SOLVANE_VAR=" + home + "/var",
                                            root + "/scripts/network", "apply-join", file};
    std::string out;
    return Ran(Exec(apply, &out), apply, out);
}

::testing::AssertionResult BecomeMachine(const std::string& root, const std::string& home) {
    std::string env;
    const std::vector<std::string> show = {
        "bash", "-c", "source \"$0\"/scripts/common.sh; machine_env \"$1\"; env -0", root,
        home + "/var"};
    if (auto r = Ran(Exec(show, &env), show); !r) return r;
    for (const char* name :
         {"PGHOST", "PGPORT", "PGUSER", "PGPASSFILE", "PGSSLMODE", "PGSSLROOTCERT",
          "SOLVANE_PG_APPUSER", "SOLVANE_PG_DBNAME", "ODBCINI", "ODBCSYSINI"})
        ::unsetenv(name);
    size_t pos = 0;
    while (pos < env.size()) {
        const std::string entry = env.substr(pos, env.find('\0', pos) - pos);
        pos += entry.size() + 1;
        const size_t eq = entry.find('=');
        const std::string key = entry.substr(0, eq);
        if (key.rfind("PG", 0) == 0 || key.rfind("SOLVANE_PG", 0) == 0 || key.rfind("ODBC", 0) == 0)
            ::setenv(key.c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    ::setenv("HOME", (home + "/home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    ::setenv("SOLVANE_REGISTRY_FILE", (home + "/var/registry.ini").c_str(), 1);
    if (::chdir((home + "/var").c_str()) != 0)
        return ::testing::AssertionFailure() << "cannot enter " << home << "/var";
    return ::testing::AssertionSuccess();
}

std::string NewPatientSql(int id) {
    return "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
           "NameKana, FamilyName, Name, AdminFlg, TrainerFlg, TextFontSize, Deleted) VALUES (" +
           std::to_string(id) + ", 'p" + std::to_string(id) +
           "', '', 0, '', '', '姓', '名', false, false, 0, false)";
}

}  // namespace solvane::test
