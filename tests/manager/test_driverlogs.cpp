// The ODBC driver's log files with a data source and a drivers' file that ask
// for them: the manager keeps them off itself. The driver manager reads its
// folders once per process, so each case runs in a program of its own (this
// test program again, for DriverLogsChild).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/Driverlogs.h"
#include "platform/NamedMutex.h"
#include "tests/support/OtherAccounts.h"
#include "tests/support/TestDb.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The driver's log files of process `pid` in /tmp.
std::vector<std::string> LogsOf(pid_t pid) {
    const passwd* me = getpwuid(geteuid());
    const std::string ending = std::string(me ? me->pw_name : "") + std::to_string(pid) + ".log";
    std::vector<std::string> logs;
    for (const auto& e : fs::directory_iterator("/tmp")) {
        const std::string name = e.path().filename().string();
        if ((name.rfind("psqlodbc_", 0) == 0 || name.rfind("mylog_", 0) == 0) &&
            name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            logs.push_back(name);
    }
    return logs;
}

TEST(DriverLogs, EveryDriverSectionGetsBothLogsOff) {
    const std::string text =
        "[ODBC]\nTrace=No\n\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n  Debug = 1\ncommlog=1\n"
        "; CommLog=1 stays a comment\n[Other]\nDriver=x.so\n";
    EXPECT_EQ(manager::DriverEntriesWithLogsOff(text),
              "[ODBC]\nDebug=0\nCommLog=0\nTrace=No\n\n[PostgreSQL Unicode]\nDebug=0\nCommLog=0\n"
              "Driver=psqlodbcw.so\n; CommLog=1 stays a comment\n[Other]\nDebug=0\nCommLog=0\n"
              "Driver=x.so\n");
}

// The driver manager's own trace writes every statement with its values too (a login's
// password hash): off with the rest, in the section it is read from, made when missing.
TEST(DriverLogs, TheDriverManagersTraceIsOffToo) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[ODBC]\nTrace=Yes\nTraceFile=/tmp/odbctrace.log\n[PG]\nDriver=p.so\n",
         "[ODBC]\nDebug=0\nCommLog=0\nTrace=No\n[PG]\nDebug=0\nCommLog=0\nDriver=p.so\n"},
        {"[PG]\nDriver=p.so\n  trace = 1\n",
         "[ODBC]\nTrace=No\n\n[PG]\nDebug=0\nCommLog=0\nDriver=p.so\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(manager::DriverEntriesWithLogsOff(c.text), c.expected);
}

// The copy lives in the account's own state folder, never in /tmp, and what a manager that
// ended on SIGTERM left there is gone at the next start.
TEST(DriverLogs, TheCopyIsInTheAccountsStateFolderAndALeftOneIsClearedAtTheNextStart) {
    char tmpl[] = "/tmp/drvstate.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    fs::create_directories(dir + "/sys");
    std::ofstream(dir + "/sys/odbcinst.ini") << "[ODBC]\nTrace=Yes\n[PG]\nDriver=p.so\n";
    const std::string left = dir + "/state/solvane/odbc/copy.AbC123";
    fs::create_directories(left);
    std::ofstream(left + "/odbcinst.ini") << "left by a manager that was killed\n";
    const char* oldSys = std::getenv("ODBCSYSINI");
    const std::string savedSys = oldSys ? oldSys : "";
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("ODBCSYSINI", (dir + "/sys").c_str(), 1);
    ASSERT_TRUE(manager::KeepDriverLogsOff());
    const std::string copy = std::getenv("ODBCSYSINI");
    unsetenv("XDG_STATE_HOME");
    if (oldSys)
        setenv("ODBCSYSINI", savedSys.c_str(), 1);
    else
        unsetenv("ODBCSYSINI");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(copy.rfind(dir + "/state/solvane/odbc/copy.", 0), 0u) << copy;
    std::ifstream in(copy + "/odbcinst.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Trace=No"), std::string::npos) << text;
    EXPECT_EQ(text.find("Trace=Yes"), std::string::npos) << text;
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The manager as it starts: with no private copy of the driver settings it opens no connection
// (the system's entry turns the driver manager's trace on, which would hold a password hash), and
// says why in a box; a second start is refused before it touches the running manager's copy.
class ManagerStart : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mgrstart.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ + "/sys");
        fs::create_directories(dir_ + "/locks");
        fs::permissions(dir_ + "/locks", fs::perms::owner_all);
        std::ofstream(dir_ + "/sys/odbcinst.ini")
            << "[ODBC]\nTrace=Yes\nTraceFile=" << dir_
            << "/trace.log\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=1\nCommLog=1\n";
        std::ofstream(dir_ + "/sys/odbc.ini")
            << "[VELMORA]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=1\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_ + "/state", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    // Starts the manager with `extra` in place of its home and state folders, as `as` when given
    // (another account of the machine); its exit code, -1 when it was still running (a window
    // waiting for a login) when the wait ended.
    int Start(const std::vector<std::string>& extra,
              const solvane::test::OtherAccount* as = nullptr) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool drop = false;
            for (const char* name :
                 {"HOME=", "XDG_STATE_HOME=", "ODBCSYSINI=", "ODBCINI=", "ODBCINSTINI=",
                  "SOLVANE_LOCK_DIR=", "SOLVANE_MESSAGE_BOX_LOG="})
                drop = drop || v.rfind(name, 0) == 0;
            if (!drop) env.push_back(v);
        }
        env.push_back("ODBCSYSINI=" + dir_ + "/sys");
        env.push_back("SOLVANE_LOCK_DIR=" + dir_ + "/locks");
        env.push_back("SOLVANE_MESSAGE_BOX_LOG=" + dir_ + "/boxes.log");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args;
        if (as)
            args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(as->Uid),
                    "--regid=" + std::to_string(as->Gid), "--clear-groups", "--"};
        args.push_back(SOLVANE_MANAGER);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Boxes() {
        std::ifstream in(dir_ + "/boxes.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

TEST_F(ManagerStart, WithoutItsPrivateDriverSettingsItOpensNoConnectionAndSaysWhy) {
    // The data source's server: a port of the test's own, where a connection would show.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
    std::ofstream(dir_ + "/sys/odbc.ini") << "[VELMORA]\nDriver=PostgreSQL Unicode\nServername="
                                             "127.0.0.1\nPort="
                                          << ntohs(at.sin_port) << "\n";
    // And as real other accounts of the machine, the probe's: each its own manager.
    const std::vector<solvane::test::OtherAccount>& others = solvane::test::OtherAccounts();
    ASSERT_EQ(others.size(), 2u) << "the accounts of the probe are made by root (useradd)";
    const struct {
        const char* what;
        bool unsafe;
        std::vector<std::string> env;
        const char* reason;
        const solvane::test::OtherAccount* as;
    } cases[] = {
        {"no home", false, {}, "HOME", nullptr},
        {"a state folder others may change",
         true,
         {"HOME=/nonexistent"},
         "他のアカウント",
         nullptr},
        {"no home, another account", false, {}, "HOME", &others[0]},
        {"a state folder others may change, another account",
         true,
         {"HOME=/nonexistent"},
         "他のアカウント",
         &others[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = c.env;
        if (c.unsafe) {
            fs::create_directories(dir_ + "/state");
            fs::permissions(dir_ + "/state", fs::perms::all);
            env.push_back("XDG_STATE_HOME=" + dir_ + "/state");
        }
        fs::remove(dir_ + "/boxes.log");
        // That account's own folders: its settings, its lock folder, its box log.
        const uid_t owner = c.as ? c.as->Uid : ::geteuid();
        const gid_t group = c.as ? c.as->Gid : ::getegid();
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            ASSERT_EQ(::lchown(e.path().c_str(), owner, group), 0) << e.path();
        ASSERT_EQ(::chown(dir_.c_str(), owner, group), 0);
        EXPECT_EQ(Start(env, c.as), 1);
        EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "a connection was opened";
        const std::string boxes = Boxes();
        EXPECT_NE(boxes.find("データベースに接続しません"), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(c.reason), std::string::npos) << boxes;
        EXPECT_FALSE(fs::exists(dir_ + "/trace.log"));
        EXPECT_FALSE(fs::exists(dir_ + "/state/solvane/odbc"));
    }
    ::close(listener);
}

TEST_F(ManagerStart, ASecondStartLeavesTheRunningManagersDriverCopy) {
    const std::string copy = dir_ + "/state/solvane/odbc/copy.Running";
    fs::create_directories(copy);
    std::ofstream(copy + "/odbcinst.ini") << "[ODBC]\nTrace=No\n";
    // The running manager: its lock held, as its start takes it.
    const char* old = std::getenv("SOLVANE_LOCK_DIR");
    const std::string saved = old ? old : "";
    setenv("SOLVANE_LOCK_DIR", (dir_ + "/locks").c_str(), 1);
    platform::NamedMutex running("Tessaly Solvane Manager");
    ASSERT_TRUE(running.Acquire());
    EXPECT_EQ(Start({"XDG_STATE_HOME=" + dir_ + "/state"}), 0);
    running.Release();
    if (old)
        setenv("SOLVANE_LOCK_DIR", saved.c_str(), 1);
    else
        unsetenv("SOLVANE_LOCK_DIR");
    EXPECT_FALSE(Boxes().empty()) << "the refusal is told";
    EXPECT_TRUE(fs::exists(copy + "/odbcinst.ini"));
}

class DriverLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<solvane::test::FreshDatabase>("logs");
        char tmpl[] = "/tmp/drvlogs.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Both ask for the logs, as Debian's drivers' file and an old data source do.
        fs::create_directory(dir_ + "/sys");
        std::ofstream(dir_ + "/sys/odbcinst.ini")
            << "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=1\nCommLog=1\n";
        std::ofstream(dir_ + "/odbc.ini")
            << "[VELMORA]\nDriver=PostgreSQL Unicode\nServername=" << db_->host()
            << "\nPort=" << db_->port() << "\nDatabase=" << db_->name()
            << "\nUsername=velmora\nDebug=1\nCommLog=1\n";
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // Runs DriverLogsChild in a program of its own; returns its process id.
    pid_t RunChild(bool keepOff) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("ODBCSYSINI=", 0) != 0 && v.rfind("ODBCINI=", 0) != 0) env.push_back(v);
        }
        env.push_back("ODBCSYSINI=" + dir_ + "/sys");
        env.push_back("ODBCINI=" + dir_ + "/odbc.ini");
        env.push_back(std::string("SOLVANE_TEST_DRIVER_LOGS=") + (keepOff ? "off" : "asked"));
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=DriverLogsChild.ConnectsTwice";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = 0;
        EXPECT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return child;
    }

    std::unique_ptr<solvane::test::FreshDatabase> db_;
    std::string dir_;
};

TEST_F(DriverLogsTest, NoLogFileWhateverTheDataSourceAndTheDriversEntrySay) {
    // Without the manager's own step the driver does write them: the case is real.
    const pid_t asked = RunChild(false);
    const std::vector<std::string> written = LogsOf(asked);
    EXPECT_FALSE(written.empty());
    for (const std::string& name : written) fs::remove("/tmp/" + name);

    const pid_t kept = RunChild(true);
    EXPECT_EQ(LogsOf(kept), std::vector<std::string>{});
    // The drivers' file it was given is as it was.
    std::ifstream in(dir_ + "/sys/odbcinst.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("CommLog=1"), std::string::npos);
}

// The program of the case above; skipped when run on its own.
TEST(DriverLogsChild, ConnectsTwice) {
    const char* mode = std::getenv("SOLVANE_TEST_DRIVER_LOGS");
    if (!mode) GTEST_SKIP() << "run by NoLogFileWhateverTheDataSourceAndTheDriversEntrySay";
    if (std::string(mode) == "off") {
        ASSERT_TRUE(manager::KeepDriverLogsOff());
    }
    for (int round = 0; round < 2; ++round) {
        manager::CDatabase db;
        db.DatabaseName = "VELMORA";
        db.UserName = "velmora";
        db.Open();
        manager::CQuery q(&db);
        q.SQL = "SELECT 1 AS one";
        q.Open();
        EXPECT_EQ(q.FieldByName("one").AsString(), "1");
        q.Close();
        db.Close();
    }
}

}  // namespace
