// The cluster set-up hands passwords to the server's programs only through files of mode 0600 or
// standard input: stand-ins for initdb and psql, first on the path, record what they are given.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/TestDb.h"

namespace solvane::test {
namespace {

namespace fs = std::filesystem;

const char* const kStandIn = R"sh(#!/bin/sh
rec=$STUB_RECORD
me=$(basename "$0")
printf 'CALL %s %s %s\n' "$me" "$PGPASSFILE" "$*" >>"$rec/log"
data=
prev=
for a in "$@"; do
  printf 'ARG %s %s\n' "$me" "$a" >>"$rec/log"
  [ "$prev" = "-D" ] && data=$a
  prev=$a
  for f in "$a" "${a#*=}"; do
    if [ -f "$f" ]; then
      n=$(ls "$rec" | wc -l)
      cp "$f" "$rec/file$n" 2>/dev/null || echo unreadable >"$rec/file$n"
      printf 'FILE %s %s\n' "$(stat -c %a "$f")" "$rec/file$n" >>"$rec/log"
    fi
  done
done
n=$(ls "$rec" | wc -l)
cat >"$rec/stdin$n"
[ -n "$data" ] && mkdir -p "$data"
exit 0
)sh";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The values of key in [section] of an ini file's text, in their order, without the blanks.
std::vector<std::string> IniValues(const std::string& text, const std::string& section,
                                   const std::string& key) {
    auto trim = [](std::string v) {
        v.erase(0, v.find_first_not_of(" \t"));
        v.erase(v.find_last_not_of(" \t\r") + 1);
        return v;
    };
    std::vector<std::string> values;
    std::istringstream in(text);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
        } else if (current == section && line.find('=') != std::string::npos &&
                   trim(line.substr(0, line.find('='))) == key) {
            values.push_back(trim(line.substr(line.find('=') + 1)));
        }
    }
    return values;
}

class ClusterSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "solvane-setup-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The set-up runs the server's programs as the server's account when started by root.
        fs::permissions(dir_, fs::perms(0755));
        fs::create_directories(dir_ + "/bin");
        fs::create_directories(dir_ + "/rec");
        fs::permissions(dir_ + "/rec", fs::perms(0777));
        for (const char* name : {"initdb", "psql"}) {
            const std::string p = dir_ + "/bin/" + name;
            std::ofstream(p) << kStandIn;
            fs::permissions(p, fs::perms(0755));
        }
        pgpass_ = dir_ + "/pgpass";
        std::ofstream(pgpass_) << "127.0.0.1:5999:*:velmora:" << kAppPass << "\n";
        fs::permissions(pgpass_, fs::perms(0600));
        superpass_ = dir_ + "/pgpass.postgres";
        std::ofstream(superpass_) << "127.0.0.1:5999:*:postgres:" << kSuperPass << "\n";
        fs::permissions(superpass_, fs::perms(0600));
        saved_ = {{"PATH", Env("PATH")},
                  {"PGPASSFILE", Env("PGPASSFILE")},
                  {"PGSUPERPASSFILE", Env("PGSUPERPASSFILE")},
                  {"PGBIN", Env("PGBIN")},
                  {"PGHOST", Env("PGHOST")},
                  {"PGPORT", Env("PGPORT")}};
        setenv("PATH", (dir_ + "/bin:" + Env("PATH")).c_str(), 1);
        setenv("PGPASSFILE", pgpass_.c_str(), 1);
        setenv("PGSUPERPASSFILE", superpass_.c_str(), 1);
        setenv("PGBIN", (dir_ + "/bin").c_str(), 1);
        setenv("STUB_RECORD", (dir_ + "/rec").c_str(), 1);
        // The stand-in tree never installs a boot unit on the machine running the tests.
        setenv("SOLVANE_BOOT_UNIT", "0", 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        unsetenv("STUB_RECORD");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the set-up script with args, its standard input from the file input (none when empty).
    int Cluster(const std::string& args, const std::string& input = "") {
        const std::string script = DbDir() + "/../scripts/pgcluster";
        const std::string in = input.empty() ? std::string("/dev/null") : input;
        return RunProgram(
            {"/bin/sh", "-c", "exec \"$0\" " + args + " <\"$1\" >/dev/null 2>&1", script, in});
    }

    static constexpr const char* kSuperPass = "Xy7SuperSecret42";
    static constexpr const char* kAppPass = "qMuXpaR7";
    static constexpr const char* kHash = "$argon2id$v=19$m=65536,t=2,p=1$stand-in";
    std::string dir_, pgpass_, superpass_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ClusterSetUp, PasswordsNeverOnACommandLineNorInAFileOthersMayRead) {
    ASSERT_EQ(Cluster("init '" + dir_ + "/pg' 5999"), 0);
    // The first account's hash goes in on standard input, never as the program's argument (the
    // load itself, over libpq, is the administration tests' business).
    ASSERT_EQ(Cluster("load '" + dir_ + "/pg' velmora"), 2) << "no hash, no load";

    std::istringstream log(ReadAll(dir_ + "/rec/log"));
    int args = 0;
    for (std::string line; std::getline(log, line);) {
        SCOPED_TRACE(line);
        if (line.rfind("ARG ", 0) == 0) {
            ++args;
            EXPECT_EQ(line.find(kSuperPass), std::string::npos);
            EXPECT_EQ(line.find(kAppPass), std::string::npos);
        } else if (line.rfind("FILE ", 0) == 0) {
            std::istringstream f(line.substr(5));
            std::string mode, copy;
            f >> mode >> copy;
            const std::string text = ReadAll(copy);
            EXPECT_EQ(text.find(kSuperPass), std::string::npos) << "no file holds the password";
            EXPECT_EQ(text.find(kAppPass), std::string::npos);
        }
    }
    EXPECT_GT(args, 5);

    // The superuser's password reaches initdb on its standard input, and only there.
    bool superPassOnStdin = false;
    for (const auto& e : fs::directory_iterator(dir_ + "/rec")) {
        if (e.path().filename().string().rfind("stdin", 0) != 0) continue;
        superPassOnStdin =
            superPassOnStdin || ReadAll(e.path().string()).find(kSuperPass) != std::string::npos;
    }
    EXPECT_TRUE(superPassOnStdin) << "initdb got the superuser's password";
}

// The superuser's secret comes from its own file; without it neither the cluster nor the load
// runs. The upgrade's steps run as the owner role, reading the programs' file, which holds no
// superuser's line.
TEST_F(ClusterSetUp, TheSuperusersSecretComesFromItsOwnFileOnly) {
    const std::string hashFile = dir_ + "/hash";
    std::ofstream(hashFile) << kHash << "\n";
    unsetenv("PGSUPERPASSFILE");
    EXPECT_NE(Cluster("init '" + dir_ + "/pg' 5999"), 0);
    EXPECT_NE(Cluster("load '" + dir_ + "/pg' velmora", hashFile), 0);
    EXPECT_FALSE(fs::exists(dir_ + "/rec/log")) << "without its file nothing runs";

    setenv("PGSUPERPASSFILE", superpass_.c_str(), 1);
    ASSERT_EQ(Cluster("init '" + dir_ + "/pg' 5999"), 0);
    ASSERT_EQ(Cluster("upgrade '" + dir_ + "/pg' velmora"), 0);
    std::istringstream log(ReadAll(dir_ + "/rec/log"));
    int ownerSteps = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("CALL psql ", 0) != 0) continue;
        SCOPED_TRACE(line);
        std::istringstream call(line.substr(10));
        std::string passFile;
        call >> passFile;
        ++ownerSteps;
        EXPECT_NE(line.find("user='velmora'"), std::string::npos);
        EXPECT_EQ(line.find("postgres"), std::string::npos);
        EXPECT_EQ(passFile, pgpass_);
    }
    // The upgrade's files, each as the owner: the columns added since, the identity, the text
    // checks and the stored NULLs filled.
    EXPECT_EQ(ownerSteps, 4);
}

// scripts/run, on a new installation and on ones made when the superuser's line sat in the
// programs' password file (also one whose moving was cut short): the program it starts gets a
// password file with the application role alone, and the superuser's line is in its own file;
// what a cut-short move left is removed; var/, its files and what the program writes are for the
// account alone; the ODBC driver the manager is given writes no log files. A stand-in tree holds
// copies of the scripts with stand-ins for the cluster script, the build, the ODBC installer
// (Debian's driver entry, the communication log on) and the program.
TEST_F(ClusterSetUp, RunGivesTheProgramsTheApplicationRoleAlone) {
    const std::string root = dir_ + "/root";
    const std::string var = root + "/var";
    for (const char* d : {"/scripts", "/build/bin", "/db"}) fs::create_directories(root + d);
    for (const char* f : {"run", "common.sh"})
        fs::copy_file(DbDir() + "/../scripts/" + f, root + "/scripts/" + f);
    std::ofstream(root + "/db/textchecks.sql") << "-- checks\n";
    auto script = [&](const std::string& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms(0755));
    };
    const std::string rec = dir_ + "/rec";
    script(dir_ + "/bin/dpkg-query", "printf 'install ok installed'\n");
    script(dir_ + "/bin/cmake",
           "prev=\nfor a in \"$@\"; do [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
           ">\"$a/build.ninja\"; prev=$a; done\n");
    script(dir_ + "/bin/ninja", "exit 0\n");
    script(dir_ + "/bin/odbcinst",
           "case \"$*\" in\n"
           "  '-q -d') echo '[PostgreSQL Unicode]' ;;\n"
           "  '-q -d -n PostgreSQL Unicode') printf '[PostgreSQL Unicode]\\nDescription=PostgreSQL "
           "ODBC driver\\nDriver=psqlodbcw.so\\nDebug=0\\nCommLog=1\\n' ;;\n"
           "  *) exit 1 ;;\n"
           "esac\n");
    // The administration program itself writes the password files.
    fs::copy_file(SOLVANE_ADMIN, root + "/build/bin/solvane-admin");
    script(root + "/build/bin/solvane-hashpw",
           "cat >/dev/null; echo '" + std::string(kHash) + "'\n");
    // The cluster script: what each step would read as the superuser's and the programs' secrets.
    script(root + "/scripts/pgcluster",
           "cmd=$1; dir=$2\n"
           "printf '%s super=%s programs=%s\\n' \"$cmd\" "
           "\"$(cat \"${PGSUPERPASSFILE:-/dev/null}\" | tr '\\n' ' ')\" "
           "\"$(cat \"$PGPASSFILE\" | tr '\\n' ' ')\" >>\"$STUB_RECORD/cluster\"\n"
           "case $cmd in init) mkdir -p \"$dir/data\"; echo \"$3\" >\"$dir/port\" ;; "
           "load) cat >/dev/null ;; esac\n");
    // The network script: the certificates are its own tests' business.
    script(root + "/scripts/network", "echo \"$*\" >>\"$STUB_RECORD/network\"\n");
    script(root + "/build/bin/ZENTClient",
           "cat \"$PGPASSFILE\" >\"$STUB_RECORD/program-pgpass\"\n"
           "echo \"${PGSUPERPASSFILE:-unset} $(umask)\" >\"$STUB_RECORD/program-env\"\n"
           "echo \"$ODBCINI $ODBCSYSINI\" >\"$STUB_RECORD/program-odbc\"\n"
           "echo \"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'\" >&2\n"
           "echo 'a complaint of its own' >&2\n"
           ": >written-by-the-program\n");
    const std::string superLine = std::string("127.0.0.1:5999:*:postgres:") + kSuperPass;
    const std::string appLine = std::string("127.0.0.1:5999:*:velmora:") + kAppPass;
    auto mode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    const bool root_user = ::geteuid() == 0;

    // What a move cut short leaves (mktemp's names), and files of the account's own beside them.
    const char* const leftovers[] = {".pgpass.postgres.Ab3dE9", ".pgpass.x7YzQ2"};
    const std::vector<std::string> own = {".pgpass.notes", ".pgpass.postgres.2024",
                                          ".pgpass.Ab3dE9x", ".pgpass.x7-zQ2"};
    const struct {
        const char* what;
        bool existing;
        bool superFileToo;  // the earlier moving stopped after the superuser's own file
        bool leftovers;     // ... or while a file was written under its temporary name
    } cases[] = {
        {"a new installation", false, false, false},
        {"an installation with both lines in the programs' file", true, false, false},
        {"one whose moving was cut short", true, true, true},
        {"the next start of a moved one", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool again = std::string(c.what).rfind("the next", 0) == 0;
        if (!again) {
            fs::remove_all(var);
            if (c.existing) {
                fs::create_directories(var + "/pg/data");
                std::ofstream(var + "/pg/port") << "5999\n";
                std::ofstream(var + "/pgpass") << superLine << "\n" << appLine << "\n";
                fs::permissions(var + "/pgpass", fs::perms(0600));
                // The data source as it was written before the driver's logs were turned off.
                std::ofstream(var + "/odbc.ini")
                    << "[VELMORA]\nDescription = Solvane shared database\nDriver      = "
                       "PostgreSQL Unicode\nServername  = 127.0.0.1\nPort        = 5999\n"
                       "Database    = velmora\nUsername    = velmora\n";
                if (c.superFileToo) std::ofstream(var + "/pgpass.postgres") << superLine << "\n";
                // Written by an earlier ZENTBackup, readable by everyone.
                std::ofstream(var + "/ZENTBackup.log") << "\"2024/04/01 09:00:00\",3,ok\r\n";
                fs::permissions(var + "/ZENTBackup.log", fs::perms(0644));
                fs::permissions(var, fs::perms(0755));
                fs::permissions(var + "/pg", fs::perms(0755));
            }
        }
        if (c.leftovers) {
            for (const char* f : leftovers) std::ofstream(var + "/" + f) << superLine << "\n";
            for (const std::string& f : own) std::ofstream(var + "/" + f) << "mine\n";
        }
        fs::remove(rec + "/cluster");
        fs::remove(rec + "/program-pgpass");
        const int rc = RunProgram({"/bin/sh", "-c",
                                   "QT_QPA_PLATFORM=offscreen exec /bin/bash \"$0\" ZENTClient "
                                   "</dev/null >\"$1\" 2>&1",
                                   root + "/scripts/run", rec + "/run.out"});
        ASSERT_EQ(rc, 0) << ReadAll(rec + "/run.out");
        // Qt's start-up note goes to the program's log, not to the carer; its own lines show.
        for (int i = 0; i < 200 && ReadAll(rec + "/run.out").find("a complaint of its own") ==
                                       std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(ReadAll(rec + "/run.out").find("a complaint of its own"), std::string::npos);
        EXPECT_EQ(ReadAll(rec + "/run.out").find("XDG_RUNTIME_DIR"), std::string::npos)
            << ReadAll(rec + "/run.out");
        EXPECT_NE(ReadAll(var + "/ZENTClient.log").find("XDG_RUNTIME_DIR not set"),
                  std::string::npos);

        const std::string programs = ReadAll(var + "/pgpass");
        EXPECT_EQ(programs.find(":postgres:"), std::string::npos) << programs;
        EXPECT_EQ(ReadAll(rec + "/program-pgpass"), programs) << "the file the program was given";
        EXPECT_EQ(ReadAll(rec + "/program-env"), "unset 0077\n");
        const std::string super = ReadAll(var + "/pgpass.postgres");
        EXPECT_EQ(std::count(super.begin(), super.end(), '\n'), 1) << super;
        EXPECT_NE(super.find(":*:postgres:"), std::string::npos) << super;
        if (c.existing) {
            EXPECT_EQ(programs, appLine + "\n") << "the role's password is kept";
            EXPECT_EQ(super, superLine + "\n");
        } else {
            EXPECT_NE(programs.find(":velmora:"), std::string::npos);
            const std::string cluster = ReadAll(rec + "/cluster");
            EXPECT_NE(cluster.find("init super=127.0.0.1:"), std::string::npos) << cluster;
            EXPECT_NE(cluster.find("load super=127.0.0.1:"), std::string::npos) << cluster;
            // It says what it is doing before the one-time password.
            const std::string said = ReadAll(rec + "/run.out");
            const size_t creating = said.find("データベースを " + var + "/pg に作ります");
            const size_t loading = said.find("データベース velmora に表と最初のデータを入れます");
            const size_t password = said.find("最初の職員アカウント:");
            EXPECT_LT(creating, loading) << said;
            EXPECT_LT(loading, password) << said;
            EXPECT_NE(password, std::string::npos) << said;
        }
        // The data source turns the driver's logs off, and the driver's entry the manager is
        // given in place of the system's has them off too (its own setting wins whenever no
        // connection is open).
        EXPECT_EQ(ReadAll(rec + "/program-odbc"), var + "/odbc.ini " + var + "/odbcinst\n");
        const std::string dsn = ReadAll(var + "/odbc.ini");
        EXPECT_EQ(IniValues(dsn, "VELMORA", "CommLog"), std::vector<std::string>{"0"}) << dsn;
        EXPECT_EQ(IniValues(dsn, "VELMORA", "Debug"), std::vector<std::string>{"0"}) << dsn;
        if (c.existing) {
            EXPECT_EQ(IniValues(dsn, "VELMORA", "Port"), std::vector<std::string>{"5999"});
        }
        const std::string driver = ReadAll(var + "/odbcinst/odbcinst.ini");
        EXPECT_EQ(IniValues(driver, "PostgreSQL Unicode", "CommLog"), std::vector<std::string>{"0"})
            << driver;
        EXPECT_EQ(IniValues(driver, "PostgreSQL Unicode", "Debug"), std::vector<std::string>{"0"});
        EXPECT_EQ(IniValues(driver, "PostgreSQL Unicode", "Driver"),
                  std::vector<std::string>{"psqlodbcw.so"});
        // The cluster script sees the programs' file without the superuser's line, and the
        // superuser's file only where it was handed over.
        std::istringstream cluster(ReadAll(rec + "/cluster"));
        for (std::string line; std::getline(cluster, line);) {
            SCOPED_TRACE(line);
            EXPECT_EQ(line.find(":postgres:", line.find(" programs=")), std::string::npos);
            if (line.rfind("init ", 0) != 0 && line.rfind("load ", 0) != 0) {
                EXPECT_NE(line.find(" super= programs="), std::string::npos);
            }
        }
        EXPECT_EQ(mode(var), root_user ? 0710u : 0700u);
        EXPECT_EQ(mode(var + "/pg"), 0700u);
        for (const char* f : {"/pgpass", "/pgpass.postgres", "/written-by-the-program"})
            EXPECT_EQ(mode(var + f), 0600u) << f;
        if (c.existing) {
            EXPECT_EQ(mode(var + "/ZENTBackup.log"), 0600u);
        }
        std::vector<std::string> hidden;
        for (const auto& e : fs::directory_iterator(var))
            if (e.path().filename().string().rfind(".pgpass", 0) == 0)
                hidden.push_back(e.path().filename().string());
        std::sort(hidden.begin(), hidden.end());
        std::vector<std::string> kept = c.leftovers ? own : std::vector<std::string>{};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(hidden, kept) << "what a cut-short move left goes, and nothing else";
    }
}

// A step of scripts/run that fails (the build, the first load of the tables) shows what failed in
// its own words, then what to do, in Japanese, and stops there; doing what it says (starting it
// again) then works, also after a first set-up that stopped part-way.
TEST_F(ClusterSetUp, RunThatStopsSaysSoAndWhatToDo) {
    const std::string root = dir_ + "/root";
    for (const char* d : {"/scripts", "/build/bin"}) fs::create_directories(root + d);
    for (const char* f : {"run", "common.sh"})
        fs::copy_file(DbDir() + "/../scripts/" + f, root + "/scripts/" + f);
    auto script = [&](const std::string& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms(0755));
    };
    script(dir_ + "/bin/dpkg-query", "printf 'install ok installed'\n");
    script(dir_ + "/bin/cmake",
           "prev=\nfor a in \"$@\"; do [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
           ">\"$a/build.ninja\"; prev=$a; done\n");
    script(dir_ + "/bin/ninja", "echo 'main.cpp:1: error: stub'; exit 1\n");
    const std::string out = dir_ + "/rec/run";
    const int rc = RunProgram(
        {"/bin/sh", "-c", "exec /bin/bash \"$0\" ZENTClient </dev/null >\"$1.out\" 2>\"$1.err\"",
         root + "/scripts/run", out});
    EXPECT_NE(rc, 0);
    const std::string err = ReadAll(out + ".err");
    const size_t why = err.find("main.cpp:1: error: stub");
    const size_t told = err.find("scripts/run は途中で止まりました。");
    EXPECT_NE(why, std::string::npos) << err;
    EXPECT_NE(told, std::string::npos) << err;
    EXPECT_LT(why, told) << err;
    EXPECT_EQ(err.find("scripts/run は途中で止まりました。", told + 1), std::string::npos)
        << "said once\n"
        << err;
    EXPECT_FALSE(fs::exists(root + "/var/pg")) << "nothing after the failed step ran";

    // The first set-up stops after the cluster was made, before its tables: the next start
    // makes it again and prints the first secrets, as a first start does.
    script(dir_ + "/bin/ninja", "exit 0\n");
    script(dir_ + "/bin/odbcinst", "exit 1\n");
    fs::create_directories(root + "/db");
    std::ofstream(root + "/db/textchecks.sql") << "-- checks\n";
    fs::copy_file(SOLVANE_ADMIN, root + "/build/bin/solvane-admin");
    script(root + "/build/bin/solvane-hashpw",
           "cat >/dev/null; echo '" + std::string(kHash) + "'\n");
    script(root + "/build/bin/ZENTClient", "exit 0\n");
    script(root + "/scripts/network", "exit 0\n");
    script(root + "/scripts/pgcluster",
           "echo \"$1\" >>\"$STUB_RECORD/cluster\"\n"
           "case $1 in init) mkdir -p \"$2/data\"; echo \"$3\" >\"$2/port\" ;;\n"
           "  load) cat >/dev/null; [ ! -e \"$STUB_RECORD/load-fails\" ] || exit 1 ;; esac\n");
    std::ofstream(dir_ + "/rec/load-fails");
    auto start = [&] {
        return RunProgram({"/bin/sh", "-c",
                           "QT_QPA_PLATFORM=offscreen exec /bin/bash \"$0\" ZENTClient </dev/null "
                           ">\"$1.out\" 2>\"$1.err\"",
                           root + "/scripts/run", out});
    };
    EXPECT_NE(start(), 0);
    EXPECT_NE(ReadAll(out + ".err").find("scripts/run は途中で止まりました。"), std::string::npos);
    ASSERT_TRUE(fs::exists(root + "/var/pg/data"));
    fs::remove(dir_ + "/rec/load-fails");
    fs::remove(dir_ + "/rec/cluster");
    ASSERT_EQ(start(), 0) << ReadAll(out + ".err");
    const std::string said = ReadAll(out + ".out");
    EXPECT_NE(said.find("前回の最初の準備が途中で止まりました。"), std::string::npos) << said;
    EXPECT_NE(said.find("最初の職員アカウント:"), std::string::npos) << said;
    EXPECT_NE(said.find("ZENTBackup のリストア用のコード:"), std::string::npos) << said;
    EXPECT_NE(ReadAll(dir_ + "/rec/cluster").find("init\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/var/pg.incomplete"));
    // And the start after that is a later start: nothing made again.
    fs::remove(dir_ + "/rec/cluster");
    ASSERT_EQ(start(), 0) << ReadAll(out + ".err");
    EXPECT_EQ(ReadAll(dir_ + "/rec/cluster").find("init"), std::string::npos);
}

// scripts/run HOLM: the trainer gets its content folder and nothing of the database (no cluster,
// no certificates, no staff password, no word of a database); each content file removed or
// damaged afterwards comes back from the program's own copy at the next start, the damaged one
// kept aside and every file put back named; what the trainer reads, however edited, stays.
TEST_F(ClusterSetUp, RunHolmMakesNoDatabaseAndPutsBackEachMissingOrDamagedContentFile) {
    const std::string root = dir_ + "/root";
    const std::string var = root + "/var";
    const std::string src = DbDir() + "/..";
    for (const char* d : {"/scripts", "/build/bin", "/db", "/resources"})
        fs::create_directories(root + d);
    for (const char* f : {"run", "common.sh", "holm-content"})
        fs::copy_file(src + "/scripts/" + f, root + "/scripts/" + f);
    fs::copy(src + "/resources/sysdata", root + "/resources/sysdata", fs::copy_options::recursive);
    fs::copy(src + "/resources/holm", root + "/resources/holm", fs::copy_options::recursive);
    auto script = [&](const std::string& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms(0755));
    };
    const std::string rec = dir_ + "/rec";
    script(dir_ + "/bin/dpkg-query", "printf 'install ok installed'\n");
    script(dir_ + "/bin/cmake",
           "prev=\nfor a in \"$@\"; do [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
           ">\"$a/build.ninja\"; prev=$a; done\n");
    script(dir_ + "/bin/ninja", "exit 0\n");
    for (const char* f : {"pgcluster", "network", "standby"})
        script(root + "/scripts/" + f,
               std::string("echo \"") + f + " $*\" >>\"$STUB_RECORD/db\"\n");
    script(root + "/build/bin/solvane-hashpw", "echo hashpw >>\"$STUB_RECORD/db\"\n");
    script(root + "/build/bin/HOLM", "echo \"$(pwd) $SOLVANE_HOLM_DATA\" >\"$STUB_RECORD/holm\"\n");

    const std::string content = var + "/holm/sysdata";
    auto run = [&] {
        fs::remove(rec + "/holm");
        const int rc = RunProgram({"/bin/sh", "-c",
                                   "QT_QPA_PLATFORM=offscreen exec /bin/bash \"$0\" HOLM "
                                   "</dev/null >\"$1\" 2>&1",
                                   root + "/scripts/run", rec + "/run.out"});
        EXPECT_EQ(rc, 0) << ReadAll(rec + "/run.out");
        EXPECT_EQ(ReadAll(rec + "/holm"), var + "/holm " + var + "/holm\n");
        return ReadAll(rec + "/run.out");
    };
    auto same = [&](const std::string& rel) {
        const std::string copy = fs::exists(root + "/resources/holm/sysdata/" + rel)
                                     ? root + "/resources/holm/sysdata/" + rel
                                     : root + "/resources/sysdata/" + rel;
        return fs::is_regular_file(content + "/" + rel) &&
               ReadAll(content + "/" + rel) == ReadAll(copy);
    };
    auto aside = [&](const std::string& rel) {
        const fs::path file(content + "/" + rel);
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
                return e.path().string();
        return std::string();
    };

    // A fresh folder: the content is there, and nothing of a database.
    const std::string first = run();
    EXPECT_FALSE(fs::exists(var + "/pg")) << first;
    EXPECT_FALSE(fs::exists(var + "/tls"));
    EXPECT_FALSE(fs::exists(var + "/pgpass"));
    EXPECT_FALSE(fs::exists(rec + "/db")) << ReadAll(rec + "/db");
    for (const char* word :
         {"database", "Database", "データベース", "password", "パスワード", "admin"})
        EXPECT_EQ(first.find(word), std::string::npos) << word << " in: " << first;
    for (const char* rel : {"kotowaza.txt", "Hyaku.txt", "word3.txt", "reibun/index.txt",
                            "reibun/1.txt", "dokusyo/2.txt"})
        EXPECT_TRUE(same(rel)) << rel;

    // One file removed, others damaged, one edited as a relative may.
    fs::remove(content + "/kotowaza.txt");
    {
        const std::string hyaku = ReadAll(content + "/Hyaku.txt");
        std::ofstream(content + "/Hyaku.txt", std::ios::binary | std::ios::trunc)
            << hyaku.substr(0, hyaku.size() / 2);  // cut short
    }
    fs::remove(content + "/reibun/1.txt");
    fs::create_directories(content + "/reibun/1.txt/inside");
    std::ofstream(content + "/kanahiroi.txt", std::ios::binary | std::ios::trunc) << "";
    std::ofstream(content + "/word3.txt", std::ios::binary | std::ios::app) << "\x82\xA0\r\n";
    const std::string edited = ReadAll(content + "/word3.txt");
    const std::string second = run();
    const struct {
        const char* rel;
        bool damaged;  // kept aside, else missing
    } back[] = {{"kotowaza.txt", false},
                {"Hyaku.txt", true},
                {"reibun/1.txt", true},
                {"kanahiroi.txt", true}};
    for (const auto& b : back) {
        SCOPED_TRACE(b.rel);
        EXPECT_TRUE(same(b.rel));
        EXPECT_NE(second.find("「" + content + "/" + b.rel + "」"), std::string::npos) << second;
        EXPECT_EQ(!aside(b.rel).empty(), b.damaged);
        if (b.damaged) {
            EXPECT_NE(second.find("「" + aside(b.rel) + "」として残して"), std::string::npos)
                << second;
        }
    }
    EXPECT_TRUE(fs::is_directory(aside("reibun/1.txt") + "/inside"));
    EXPECT_NE(second.find("内容ファイルを 4 個戻しました。"), std::string::npos) << second;
    EXPECT_EQ(ReadAll(content + "/word3.txt"), edited) << "a file the trainer reads stays";
    EXPECT_FALSE(fs::exists(var + "/pg"));
    EXPECT_FALSE(fs::exists(rec + "/db"));

    // Nothing more to put back.
    EXPECT_EQ(run().find("戻しました"), std::string::npos);
}

// scripts/run's later starts: the packages are checked and the tree configured only when something
// changed since the last start that built; a fresh clone, a changed package list, a failed build
// and a tree never configured get both (or the configure). Stand-ins for dpkg-query, cmake and
// ninja record their calls.
TEST_F(ClusterSetUp, LaterStartsCheckPackagesAndConfigureOnlyAfterAChange) {
    const std::string calls = dir_ + "/rec/calls";
    std::ofstream(dir_ + "/bin/dpkg-query")
        << "#!/bin/sh\necho dpkg-query >>\"" << calls << "\"\nprintf 'install ok installed'\n";
    // cmake -S . -B DIR writes DIR/build.ninja as a configure does; a build fails when asked to.
    std::ofstream(dir_ + "/bin/cmake") << "#!/bin/sh\necho \"cmake $*\" >>\"" << calls << "\"\n"
                                       << "prev=\nfor a in \"$@\"; do\n"
                                       << "  [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
                                          ">\"$a/build.ninja\"\n"
                                       << "  prev=$a\ndone\nexit 0\n";
    // ninja tells its progress as NINJA_STATUS "[%f/%t] " has it, or that there is no work.
    std::ofstream(dir_ + "/bin/ninja")
        << "#!/bin/sh\necho \"ninja $*\" >>\"" << calls << "\"\n"
        << "echo \"ninja: Entering directory '$2'\"\n"
        << "if [ -n \"$STUB_WORK\" ]; then\n"
        << "  echo '[1/2] Building CXX object main.o'\n"
        << "  echo '[2/2] Linking CXX executable bin/ZENTClient'\n"
        << "  [ -n \"$STUB_BUILD_FAILS\" ] || { mkdir -p \"$2/bin\"; : >\"$2/bin/ZENTClient\"; }\n"
        << "else echo 'ninja: no work to do.'; fi\n"
        << "[ -z \"$STUB_BUILD_FAILS\" ] || { echo 'main.cpp:1: error: stub'; exit 1; }\n";
    for (const char* name : {"dpkg-query", "cmake", "ninja"})
        fs::permissions(dir_ + "/bin/" + name, fs::perms(0755));
    const std::string build = dir_ + "/build";
    const std::string common = DbDir() + "/../scripts/common.sh";

    // What the start says while it builds (not on a terminal: every tenth of the steps).
    const char* const first =
        "ZENTClient を初めてビルドします: 2 段階。初めてのビルドは数分かかります"
        " (小さい機械や忙しい機械では15分ほど)。次からは変わったところだけをビルドします。\n"
        "  1/2 (50%)\n  2/2 (100%)\n";
    const char* const later = "ZENTClient をビルドします: 2 段階\n  1/2 (50%)\n  2/2 (100%)\n";
    const struct {
        const char* what;
        const char* packages;
        bool work, buildFails, dropNinja;
        int checked;  // dpkg-query calls: one per package, or none
        bool configured;
        const char* progress;
        bool dropProgram = false;
    } steps[] = {
        {"a fresh clone", "a b c", true, false, false, 3, true, first},
        {"nothing changed", "a b c", false, false, false, 0, false, ""},
        {"a package added to the list", "a b c d", true, false, false, 4, true, later},
        {"nothing changed again", "a b c d", false, false, false, 0, false, ""},
        {"a build that fails", "a b c d e", true, true, false, 5, true, later},
        {"the start after it", "a b c d e", true, false, false, 5, true, later},
        {"a tree never configured", "a b c d e", false, false, true, 0, true, ""},
        {"and then nothing changed", "a b c d e", false, false, false, 0, false, ""},
        // The tests built everything else: the program's own first build is still told as one.
        {"a program never built in a built tree", "a b c d e", true, false, false, 0, false, first,
         true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        fs::remove(calls);
        if (s.dropNinja) fs::remove(build + "/build.ninja");
        if (s.dropProgram) fs::remove(build + "/bin/ZENTClient");
        for (auto [name, on] : {std::pair{"STUB_BUILD_FAILS", s.buildFails}, {"STUB_WORK", s.work}})
            if (on)
                setenv(name, "1", 1);
            else
                unsetenv(name);
        const int rc = RunProgram({"/bin/bash", "-c",
                                   "set -euo pipefail; source \"$0\"; PACKAGES=($2); "
                                   "prepare_build \"$1\" ZENTClient solvane-hashpw </dev/null "
                                   ">\"$3.out\" 2>\"$3.err\"",
                                   common, build, s.packages, dir_ + "/rec/run"});
        EXPECT_EQ(rc != 0, s.buildFails);
        // quiet when there is nothing to do; a failed build shows what the compiler said
        const std::string err = ReadAll(dir_ + "/rec/run.err");
        if (s.buildFails)
            EXPECT_NE(err.find("main.cpp:1: error: stub"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        EXPECT_EQ(ReadAll(dir_ + "/rec/run.out"),
                  (s.configured ? "ビルドの準備をします(" + build + ")\n" : "") + s.progress);
        std::istringstream log(ReadAll(calls));
        const std::string targets = " ZENTClient solvane-hashpw";
        int checked = 0, configured = 0, built = 0;
        for (std::string line; std::getline(log, line);) {
            if (line == "dpkg-query") ++checked;
            if (line.rfind("cmake -S ", 0) == 0) ++configured;
            if (line.rfind("ninja -C " + build, 0) == 0 && line.size() > targets.size() &&
                line.compare(line.size() - targets.size(), targets.size(), targets) == 0)
                ++built;
        }
        EXPECT_EQ(checked, s.checked);
        EXPECT_EQ(configured, s.configured ? 1 : 0);
        EXPECT_EQ(built, 1) << "the program and the hash tool are built every time";
    }
    unsetenv("STUB_BUILD_FAILS");
    unsetenv("STUB_WORK");
}

}  // namespace
}  // namespace solvane::test
