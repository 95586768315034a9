// The network's commands as an administrator runs them, against a cluster of the test's own that
// serves 127.0.0.2 (a loopback address that stands for the care home's network): joining files
// that nobody else can divert or reuse, machines that are one role each, shut-outs that end every
// way in, addresses the machine does not have.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "admin/Adminrun.h"
#include "admin/Tlsfiles.h"
#include "platform/Password.h"
#include "tests/admin/AdminCluster.h"

namespace fs = std::filesystem;

namespace {

const std::string kServed = "127.0.0.2";

using admintest::ReadText;
using admintest::WriteText;

class AdminNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/solvane-admin-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The server's account passes through to its cluster.
        ::chmod(root_.c_str(), 0755);
        var_ = root_ + "/server/var";
        fs::create_directories(var_);
        ::chmod((root_ + "/server").c_str(), 0755);
        ::chmod(var_.c_str(), 0711);
        port_ = std::to_string(56000 + ::getpid() % 3000);
        WriteText(var_ + "/registry.ini",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup]\r\nRestoreCodeHash=x\r\n");
        std::string error;
        ASSERT_TRUE(admintest::MakeCluster(var_, port_, &started_, &error)) << error;
        ::setenv("SOLVANE_SERVE_PORT", port_.c_str(), 1);
        const admin::CToolResult serve = Admin({"network", "serve", kServed});
        ASSERT_EQ(serve.Status, 0) << serve.Err;
    }

    static void TearDownTestSuite() {
        if (started_) Admin({"cluster", "stop", var_ + "/pg"});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The program on the server machine (or with var given, on that machine).
    static admin::CToolResult Admin(std::vector<std::string> args, const std::string& input = "",
                                    const std::string& var = "") {
        ::setenv("SOLVANE_VAR", (var.empty() ? var_ : var).c_str(), 1);
        args.insert(args.begin(), SOLVANE_ADMIN);
        return admin::RunTool(args, input);
    }

    // A new machine's folder (its var/ inside).
    std::string MachineVar(const std::string& name) {
        const std::string home = root_ + "/" + name + "-" + std::to_string(++made_);
        fs::create_directories(home);
        return home + "/var";
    }

    // Joins `name` on the server and applies its file on a machine of its own; that var/.
    std::string JoinMachine(const std::string& name) {
        const std::string file = root_ + "/" + name + ".solvane-join";
        const admin::CToolResult join = Admin({"network", "join", name, file});
        EXPECT_EQ(join.Status, 0) << join.Err;
        const std::string var = MachineVar(name);
        const admin::CToolResult apply = Admin({"network", "apply-join", file}, "", var);
        EXPECT_EQ(apply.Status, 0) << apply.Err;
        return var;
    }

    // A connection from the network as a machine's programs open one (its password file, the
    // installation's CA and revocation list it was given), or as `user` with `passfile`.
    static PGconn* Connect(const std::string& machineVar, const std::string& user = "",
                           const std::string& passfile = "",
                           const std::string& database = "velmora", bool replication = false,
                           bool withCrl = true) {
        std::string who = user;
        if (who.empty()) {
            const std::string joined = ReadText(machineVar + "/joined.conf");
            const size_t at = joined.find("user=");
            who = joined.substr(at + 5, joined.find('\n', at) - at - 5);
        }
        const std::string pass = passfile.empty() ? machineVar + "/pgpass" : passfile;
        const std::string crl = machineVar + "/tls/crl.pem";
        const std::string ca = machineVar + "/tls/ca.crt";
        std::vector<const char*> keys = {"host",     "port",    "dbname",      "user",
                                         "passfile", "sslmode", "sslrootcert", "connect_timeout"};
        std::vector<const char*> values = {kServed.c_str(), port_.c_str(), database.c_str(),
                                           who.c_str(),     pass.c_str(),  "verify-full",
                                           ca.c_str(),      "10"};
        if (withCrl && fs::exists(crl)) keys.push_back("sslcrl"), values.push_back(crl.c_str());
        if (replication) keys.push_back("replication"), values.push_back("true");
        keys.push_back(nullptr), values.push_back(nullptr);
        return PQconnectdbParams(keys.data(), values.data(), 0);
    }

    // The server again, with the certificate its data folder holds now.
    static void Restart() {
        ASSERT_EQ(Admin({"cluster", "stop", var_ + "/pg"}).Status, 0);
        ASSERT_EQ(Admin({"cluster", "start", var_ + "/pg"}).Status, 0);
    }

    static std::string Sql(const std::string& sql, const std::vector<std::string>& params = {}) {
        admin::CInstallation at;
        at.Var = var_;
        admin::CDbLink su = admin::SuperuserLink(at);
        std::vector<std::vector<std::string>> rows;
        EXPECT_TRUE(su.Exec(sql, params, &rows)) << sql << ": " << su.Error();
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }

    static inline std::string root_, var_, port_;
    static inline bool started_ = false;
    static inline int made_ = 0;
};

// The cluster as the set-up makes it: each role logs in with the password of its own file, the
// application role's given to the server as a verifier, never on a command line.
TEST_F(AdminNetwork, TheClusterTakesTheSecretsOfItsFiles) {
    for (const auto& [user, file] : {std::pair<std::string, std::string>{"velmora", "/pgpass"},
                                     {"postgres", "/pgpass.postgres"}}) {
        const char* keys[] = {"host", "port", "dbname", "user", "passfile", "sslmode", nullptr};
        const std::string pass = var_ + file;
        const char* values[] = {"127.0.0.1",  port_.c_str(), "velmora", user.c_str(),
                                pass.c_str(), "disable",     nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << user << ": " << PQerrorMessage(conn);
        PQfinish(conn);
    }
    EXPECT_EQ(Sql("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = 'velmora'"),
              "SCRAM-SHA-256$");
}

// A link planted under the joining file's name, or under the temporary name the old script used,
// by another account in a shared folder: the other account's file is untouched and nothing of
// the installation goes to it.
TEST_F(AdminNetwork, PlantedLinksNeverReceiveTheJoiningFile) {
    struct Case {
        const char* what;
        bool linkFinal, linkNew;
    } cases[] = {
        {"the file's own name", true, false},
        {"both names", true, true},
        {"the .new name", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = root_ + "/shared-" + std::to_string(++made_);
        fs::create_directories(shared);
        ::chmod(shared.c_str(), 01777);
        const std::string victim = shared + "/theirs";
        WriteText(victim, "their own\n", 0644);
        ASSERT_EQ(::chown(victim.c_str(), 65534, 65534), 0);
        const std::string name = std::string("plant") + std::to_string(made_);
        const std::string file = shared + "/" + name + ".solvane-join";
        if (c.linkFinal) {
            ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0);
        }
        if (c.linkNew) {
            ASSERT_EQ(::symlink(victim.c_str(), (file + ".new").c_str()), 0);
        }

        const admin::CToolResult r = Admin({"network", "join", name, file});
        EXPECT_EQ(ReadText(victim), "their own\n");
        struct stat st {};
        ASSERT_EQ(::lstat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        if (c.linkFinal) {
            EXPECT_NE(r.Status, 0) << "a link under the file's name is refused";
            EXPECT_NE(r.Err.find("もうあります"), std::string::npos) << r.Err;
            ASSERT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "left as it was";
        } else {
            EXPECT_EQ(r.Status, 0) << r.Err;
            ASSERT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            ASSERT_EQ(::lstat((file + ".new").c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "left as it was";
        }
    }
}

// The joining file as it arrives on the machine: the forms it is taken in and those it is
// refused in, each refusal saying what to do and leaving the file and var/ as they were.
TEST_F(AdminNetwork, JoiningFileFormsOnTheMachine) {
    struct Case {
        const char* what;
        mode_t mode;
        bool crlf, huge, applies;
        const char* says;
    } cases[] = {
        {"as made", 0600, false, false, true, "参加しました"},
        {"with Windows line endings", 0600, true, false, true, "参加しました"},
        {"a looser copy (0644)", 0644, false, false, false, "chmod 600"},
        {"a copy readable by the group", 0640, false, false, false, "chmod 600"},
        {"1 GB", 0600, false, true, false, "大きすぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "form" + std::to_string(++made_);
        const std::string file = root_ + "/" + name + ".solvane-join";
        ASSERT_EQ(Admin({"network", "join", name, file}).Status, 0);
        if (c.crlf) {
            std::string text = ReadText(file), out;
            for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            WriteText(file, out);
        }
        if (c.huge) {
            ASSERT_EQ(::truncate(file.c_str(), 1LL << 30), 0);
        }
        ::chmod(file.c_str(), c.mode);
        const std::string var = MachineVar(name);
        const admin::CToolResult r = Admin({"network", "apply-join", file}, "", var);
        EXPECT_EQ(r.Status == 0, c.applies) << r.Out << r.Err;
        EXPECT_NE((r.Out + r.Err).find(c.says), std::string::npos) << r.Out << r.Err;
        if (c.applies) {
            EXPECT_FALSE(fs::exists(file)) << "used once, then gone";
            PGconn* conn = Connect(var);
            EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
            PQfinish(conn);
        } else {
            EXPECT_TRUE(fs::exists(file)) << "a refused file stays";
            EXPECT_FALSE(fs::exists(var + "/pgpass"));
            fs::remove(file);
        }
    }
}

// A joining file used a second time (a copy kept) joins nothing: its password was for one use.
TEST_F(AdminNetwork, AJoiningFileUsedTwiceIsRefused) {
    const std::string file = root_ + "/twice.solvane-join";
    ASSERT_EQ(Admin({"network", "join", "twice", file}).Status, 0);
    const std::string copy = root_ + "/twice-copy.solvane-join";
    fs::copy_file(file, copy);
    ::chmod(copy.c_str(), 0600);
    const std::string first = MachineVar("twice");
    ASSERT_EQ(Admin({"network", "apply-join", file}, "", first).Status, 0);

    const std::string second = MachineVar("twice");
    const admin::CToolResult r = Admin({"network", "apply-join", copy}, "", second);
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("もう使われた"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(second + "/pgpass"));
    PGconn* conn = Connect(first);
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK)
        << "the first machine goes on: " << PQerrorMessage(conn);
    PQfinish(conn);
}

// A joining file used while the server's database is away for a moment (its keeper restarting
// it, a restart for a new certificate): the machine joins once it is back, instead of being told
// its file was used.
TEST_F(AdminNetwork, AJoiningFileUsedWhileTheServerRestartsJoinsOnceItIsBack) {
    const std::string file = root_ + "/restarted.solvane-join";
    ASSERT_EQ(Admin({"network", "join", "restarted", file}).Status, 0);
    ASSERT_EQ(Admin({"cluster", "stop", var_ + "/pg"}).Status, 0);
    const std::string var = MachineVar("restarted");
    std::thread back([] {
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the moment it is away
        Admin({"cluster", "start", var_ + "/pg"});
    });
    const admin::CToolResult r = Admin({"network", "apply-join", file}, "", var);
    back.join();
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    PGconn* conn = Connect(var);
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PQfinish(conn);
}

// Names map one to one to roles: tab-1 and tab_1 are two machines, and a name whose role stands
// for another machine (one joined by an older set-up) is refused, naming it.
TEST_F(AdminNetwork, EveryNameIsARoleOfItsOwn) {
    const std::string dash = JoinMachine("tab-1");
    const std::string under = JoinMachine("tab_1");
    for (const std::string& var : {dash, under}) {
        PGconn* conn = Connect(var);
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << var << ": " << PQerrorMessage(conn);
        PQfinish(conn);
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_roles WHERE rolname IN ('machine_tab-1', "
                  "'machine_tab_1')"),
              "2");
    // An older set-up made machine_old_1 for the name old-1.
    Sql("CREATE ROLE machine_old_1 LOGIN IN ROLE velmora");
    Sql("COMMENT ON ROLE machine_old_1 IS 'solvane machine: old-1'");
    const admin::CToolResult r = Admin({"network", "join", "old_1", root_ + "/old_1.join"});
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("old-1"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(root_ + "/old_1.join"));

    ASSERT_EQ(Admin({"network", "revoke", "tab-1"}).Status, 0);
    PGconn* conn = Connect(under);
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << "the other name is another machine";
    PQfinish(conn);
    const admin::CToolResult list = Admin({"network", "machines"});
    EXPECT_NE(list.Out.find("old-1"), std::string::npos) << list.Out;
}

// A machine joined, joined again (from one address, as each engine machine is, or from any) and
// shut out hears nothing but the program's own words: no notice of the database's, in English,
// about a membership it already has or never had.
TEST_F(AdminNetwork, JoiningAgainAndLeavingSayOnlyTheProgramsWords) {
    const std::string file = root_ + "/fixed.solvane-join";
    const std::vector<std::vector<std::string>> steps = {
        {"network", "join", "fixed", file + "1", "--from", "127.0.0.1"},
        {"network", "join", "fixed", file + "2", "--from", "127.0.0.1"},
        {"network", "join", "fixed", file + "3"},
        {"network", "join", "fixed", file + "4"},
        {"network", "revoke", "fixed"}};
    for (const auto& step : steps) {
        const admin::CToolResult r = Admin(step);
        EXPECT_EQ(r.Status, 0) << step[1] << ": " << r.Err;
        for (const char* english : {"WARNING", "NOTICE"})
            EXPECT_EQ((r.Out + r.Err).find(english), std::string::npos)
                << step[1] << ": " << r.Out << r.Err;
    }
}

// A shut-out of a machine that keeps the standby's copy ends every way in: its login and its
// open connections, its replication role and its stream, its slot, and the server certificate
// it was given, which a machine joined afterwards refuses.
TEST_F(AdminNetwork, RevokeOfAStandbyMachineEndsEveryWayIn) {
    const std::string var = JoinMachine("office");
    const std::string watcher = JoinMachine("watcher");
    // The standby's copy, as the standby's set-up makes it: a replication role, its slot, and a
    // server certificate for where it would stand for the server.
    const std::string replPass = root_ + "/office-repl.pgpass";
    WriteText(replPass, "*:*:*:standby_office:ReplSecret7\n");
    Sql("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'solvane_standby') "
        "THEN CREATE ROLE solvane_standby NOLOGIN; END IF; END $$");
    Sql("CREATE ROLE standby_office LOGIN REPLICATION PASSWORD 'ReplSecret7' IN ROLE "
        "solvane_standby");
    Sql("COMMENT ON ROLE standby_office IS 'solvane standby: office'");
    Sql("SELECT pg_create_physical_replication_slot('standby_office')");
    const std::string keyFile = root_ + "/office-server.pem";
    ASSERT_EQ(Admin({"network", "certificate", "office", keyFile, kServed}).Status, 0);

    PGconn* open = Connect(var);
    ASSERT_EQ(PQstatus(open), CONNECTION_OK) << PQerrorMessage(open);
    PGconn* stream = Connect(var, "standby_office", replPass, "velmora", true);
    ASSERT_EQ(PQstatus(stream), CONNECTION_OK) << PQerrorMessage(stream);

    const admin::CToolResult r = Admin({"network", "revoke", "office"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("standby_office"), std::string::npos) << "says what it did\n" << r.Out;

    PGresult* res = PQexec(open, "SELECT 1");
    EXPECT_NE(PQresultStatus(res), PGRES_TUPLES_OK) << "its open connection ended";
    PQclear(res);
    PQfinish(open);
    PQfinish(stream);
    for (bool replication : {false, true}) {
        PGconn* again =
            replication ? Connect(var, "standby_office", replPass, "velmora", true) : Connect(var);
        EXPECT_NE(PQstatus(again), CONNECTION_OK) << (replication ? "replication" : "login");
        PQfinish(again);
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_replication_slots WHERE slot_name = 'standby_office'"),
              "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_roles WHERE rolname IN ('machine_office', "
                  "'standby_office') AND (rolcanlogin OR rolreplication)"),
              "0");
    const admin::CToolResult list = Admin({"network", "machines"});
    EXPECT_NE(list.Out.find("締め出し済み"), std::string::npos) << list.Out;

    // The server stands in with the certificate that was taken back: the machine joined before
    // the shut-out takes it until it has the server's list, then refuses it.
    const std::string data = var_ + "/pg/data";
    const std::string own = ReadText(data + "/server.crt"), ownKey = ReadText(data + "/server.key");
    const std::string pem = ReadText(keyFile);
    const size_t certAt = pem.find("-----BEGIN CERTIFICATE-----");
    {
        admin::CAsServerAccount as;
        WriteText(data + "/server.key", pem.substr(0, certAt));
        WriteText(data + "/server.crt", pem.substr(certAt));
    }
    Restart();
    PGconn* before = Connect(watcher);
    EXPECT_EQ(PQstatus(before), CONNECTION_OK)
        << "a valid certificate of the CA until the list " << PQerrorMessage(before);
    PQfinish(before);
    ::setenv("PGHOST", kServed.c_str(), 1);
    ::setenv("PGPORT", port_.c_str(), 1);
    ::setenv("PGPASSFILE", (watcher + "/pgpass").c_str(), 1);
    ::setenv("SOLVANE_PG_APPUSER", "machine_watcher", 1);
    const admin::CToolResult refresh = Admin({"network", "refresh"}, "", watcher);
    for (const char* name : {"PGHOST", "PGPORT", "PGPASSFILE", "SOLVANE_PG_APPUSER"})
        ::unsetenv(name);
    EXPECT_EQ(refresh.Status, 0) << refresh.Err;
    PGconn* spoofed = Connect(watcher);
    EXPECT_NE(PQstatus(spoofed), CONNECTION_OK) << "the revoked certificate is refused";
    EXPECT_NE(std::string(PQerrorMessage(spoofed)).find("certificate verify failed"),
              std::string::npos)
        << PQerrorMessage(spoofed);
    PQfinish(spoofed);
    {
        admin::CAsServerAccount as;
        WriteText(data + "/server.key", ownKey);
        WriteText(data + "/server.crt", own);
    }
    Restart();
    PGconn* real = Connect(watcher);
    EXPECT_EQ(PQstatus(real), CONNECTION_OK)
        << "the server's own certificate " << PQerrorMessage(real);
    PQfinish(real);
}

// What a person is told for a machine that is not there, and for an address this machine does
// not have (which it never pretends to serve).
TEST_F(AdminNetwork, WrongNamesAndAddressesAreSaidInWords) {
    const admin::CToolResult none = Admin({"network", "revoke", "nosuch"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("「nosuch」という機械はありません"), std::string::npos) << none.Err;
    EXPECT_EQ(none.Err.find("ERROR"), std::string::npos) << none.Err;

    const admin::CToolResult foreign = Admin({"network", "serve", "10.71.0.99"});
    EXPECT_EQ(foreign.Status, 1);
    EXPECT_NE(foreign.Err.find("「10.71.0.99」はこの機械のアドレスではありません"),
              std::string::npos)
        << foreign.Err;
    EXPECT_EQ(foreign.Out, "") << "never says it serves it";
    EXPECT_NE(ReadText(var_ + "/admin.state").find("served=" + kServed + "\n"), std::string::npos)
        << "what it served stays";

    for (const char* name : {"Tab1", "../x", "a b", "-x", "x;DROP", ""}) {
        const admin::CToolResult bad = Admin({"network", "join", name, root_ + "/bad.join"});
        EXPECT_EQ(bad.Status, 1) << name;
        EXPECT_FALSE(fs::exists(root_ + "/bad.join")) << name;
    }
}

// Joining again (a new file, a new address of the server) rewrites what the programs read and
// keeps everything else of var/: the reader's folder, HOLM's data, the tablet's unsent runs,
// the backups' history and the client's own settings.
TEST_F(AdminNetwork, RejoiningKeepsTheMachinesData) {
    const std::string var = JoinMachine("keep");
    fs::create_directories(var + "/finger-reader");
    fs::create_directories(var + "/holm/data");
    WriteText(var + "/finger-reader/1.png", "fingerprint");
    WriteText(var + "/holm/data/user.dat", "holm");
    WriteText(var + "/velmora.db", "unsent runs");
    std::string registry = ReadText(var + "/registry.ini");
    WriteText(var + "/registry.ini", registry + "[History]\r\nLast=2026-12-16 dump.backup\r\n");
    std::string client = ReadText(var + "/ZENTClient.ini");
    WriteText(var + "/ZENTClient.ini",
              client.replace(client.find("TabletMode=0"), 12, "TabletMode=1"));

    const std::string file = root_ + "/keep-again.solvane-join";
    ASSERT_EQ(Admin({"network", "join", "keep", file}).Status, 0);
    const admin::CToolResult again = Admin({"network", "apply-join", file}, "", var);
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(ReadText(var + "/finger-reader/1.png"), "fingerprint");
    EXPECT_EQ(ReadText(var + "/holm/data/user.dat"), "holm");
    EXPECT_EQ(ReadText(var + "/velmora.db"), "unsent runs");
    EXPECT_NE(ReadText(var + "/registry.ini").find("Last=2026-12-16 dump.backup"),
              std::string::npos);
    EXPECT_NE(ReadText(var + "/ZENTClient.ini").find("TabletMode=1"), std::string::npos);
    PGconn* conn = Connect(var);
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PQfinish(conn);
}

// ZENTBackup's restore code as the set-up keeps it (and as a new code replaces it): only its
// hash, in a file of this account's alone written whole, the tool's other settings kept; a link
// another account planted under the name receives nothing.
TEST_F(AdminNetwork, TheRestoreCodeIsKeptOnlyAsItsHash) {
    const std::string var = MachineVar("restore");
    fs::create_directories(var);
    ASSERT_EQ(Admin({"cluster", "restore-code", var}, "first12\n").Status, 0);
    const std::string backupDir = "BackupDirectory=/home/staff/バックアップ";
    WriteText(var + "/registry.ini", ReadText(var + "/registry.ini") + backupDir + "\r\n");
    const admin::CToolResult made = Admin({"cluster", "restore-code", var}, "qwertyu\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    const std::string text = ReadText(var + "/registry.ini");
    EXPECT_EQ(text.find("qwertyu"), std::string::npos);
    EXPECT_NE(text.find("\r\n" + backupDir + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("RestoreCodeHash="), text.rfind("RestoreCodeHash=")) << "one code";
    const size_t at = text.find("RestoreCodeHash=");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string hash = text.substr(at + 16, text.find('\r', at) - at - 16);
    EXPECT_EQ(platform::VerifyPassword("qwertyu", hash), platform::PasswordCheck::Match);
    struct stat st {};
    ASSERT_EQ(::lstat((var + "/registry.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string shared = root_ + "/shared-restore";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string victim = shared + "/theirs";
    WriteText(victim, "their own\n", 0644);
    ASSERT_EQ(::chown(victim.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/registry.ini").c_str()), 0);
    const admin::CToolResult planted = Admin({"cluster", "restore-code", shared}, "qwertyu\n");
    EXPECT_EQ(ReadText(victim), "their own\n");
    ASSERT_EQ(::lstat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    // Refused, or the link itself replaced by a file of this account's alone.
    if (planted.Status == 0) {
        ASSERT_EQ(::lstat((shared + "/registry.ini").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// The unit that starts the server with its machine is one systemd takes: checked by systemd's
// own verifier where the machine has it. On a node of the failover engine it starts the
// engine's keeper, which runs the database, never pg_ctl.
TEST_F(AdminNetwork, TheBootUnitIsOneSystemdTakes) {
    const bool verifier = admin::RunTool({"sh", "-c", "command -v systemd-analyze"}).Status == 0;
    for (const bool engine : {false, true}) {
        if (engine) ::mkdir((var_ + "/engine").c_str(), 0700);
        const std::string unit =
            root_ + (engine ? "/solvane-keeper.service" : "/solvane-database.service");
        const admin::CToolResult r = Admin({"systemd", "unit", var_ + "/pg", unit});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string text = ReadText(unit);
        for (const std::string& want :
             engine ? std::vector<std::string>{"standby keeper", "SOLVANE_VAR=\"" + var_ + "\""}
                    : std::vector<std::string>{"cluster start \"" + var_ + "/pg\"",
                                               "cluster stop \"" + var_ + "/pg\""})
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        EXPECT_EQ(text.find("cluster start") == std::string::npos, engine) << text;
        EXPECT_NE(text.find(::geteuid() == 0 ? "User=postgres" : "User="), std::string::npos);
        // The server's own pid file, as an absolute path: systemd takes a quoted one as relative
        // (under /run), waits for a file that never comes and stops the server it started.
        if (!engine) {
            EXPECT_NE(text.find("\nPIDFile=" + var_ + "/pg/data/postmaster.pid\n"),
                      std::string::npos)
                << text;
        }
        if (!verifier) continue;
        const admin::CToolResult verify = admin::RunTool({"systemd-analyze", "verify", unit});
        EXPECT_EQ(verify.Status, 0) << verify.Out << verify.Err;
        EXPECT_EQ(verify.Err.find(unit), std::string::npos) << verify.Err;
    }
    ::rmdir((var_ + "/engine").c_str());
    if (!verifier) GTEST_SKIP() << "no systemd-analyze on this machine";
}

// The recovery kit: sealed with the passphrase typed twice, made new under its name only (never
// over a link or a file that is there), 0600, nothing of it in the clear.
TEST_F(AdminNetwork, TheRecoveryKitIsWrittenSealedAndOnlyAsANewFile) {
    const std::string dir = root_ + "/usb-" + std::to_string(++made_);
    fs::create_directories(dir);
    const std::string kit = dir + "/solvane.kit";
    struct Refused {
        const char* what;
        const char* typed;
        const char* said;
    } refused[] = {
        {"too short", "short\nshort\n", "文字以上"},
        {"typed differently", "a long passphrase\na long passphrase!\n", "違います"},
        {"nothing typed", "", "文字以上"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        const admin::CToolResult r = Admin({"network", "kit", kit}, c.typed);
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Err.find(c.said), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(kit));
    }
    // At set-up without a person at a terminal it only says what to run.
    const admin::CToolResult first = Admin({"network", "kit", kit, "--first"}, "");
    EXPECT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find("scripts/network kit"), std::string::npos) << first.Out;
    EXPECT_FALSE(fs::exists(kit));

    const std::string pass = "tsuru to kame 1234";
    const admin::CToolResult made = Admin({"network", "kit", kit}, pass + "\n" + pass + "\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_NE(made.Out.find("この機械からは消して"), std::string::npos) << made.Out;
    struct stat st {};
    ASSERT_EQ(::lstat(kit.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = ReadText(kit);
    for (const char* clear : {"PRIVATE KEY", "BEGIN", "Sup3rSecret9", "certificate="})
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    EXPECT_NE(ReadText(var_ + "/admin.state").find("kit=written"), std::string::npos);

    const admin::CToolResult again = Admin({"network", "kit", kit}, pass + "\n" + pass + "\n");
    EXPECT_NE(again.Status, 0);
    EXPECT_NE(again.Err.find("上には書きません"), std::string::npos) << again.Err;
    EXPECT_EQ(ReadText(kit), bytes);

    const std::string victim = dir + "/theirs";
    WriteText(victim, "their own\n", 0644);
    const std::string planted = dir + "/planted.kit";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    const admin::CToolResult link = Admin({"network", "kit", planted}, pass + "\n" + pass + "\n");
    EXPECT_NE(link.Status, 0);
    EXPECT_NE(link.Err.find("上には書きません"), std::string::npos) << link.Err;
    EXPECT_EQ(ReadText(victim), "their own\n");
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "left as it was";
}

// A kit brought to a machine whose disk was new: only the right passphrase on a whole kit of this
// installation brings the CA back; anything else is told in words and leaves var/ untouched.
TEST_F(AdminNetwork, ARecoveryKitBringsTheCaBackOnlyWholeAndWithItsPassphrase) {
    const std::string dir = root_ + "/usb-" + std::to_string(++made_);
    fs::create_directories(dir);
    const std::string kit = dir + "/solvane.kit", pass = "ume no hana 2026";
    ASSERT_EQ(Admin({"network", "kit", kit}, pass + "\n" + pass + "\n").Status, 0);
    const std::string bytes = ReadText(kit);
    const std::string joining = root_ + "/kitjoin.solvane-join";
    ASSERT_EQ(Admin({"network", "join", "kitjoin", joining}).Status, 0);
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x20;
    std::string headFlipped = bytes;
    headFlipped[20] ^= 0x01;
    admin::CKeyAndCertificate other;
    ASSERT_TRUE(admin::MakeCa(other));

    struct Case {
        const char* what;
        std::string file, typed;
        bool otherCa;
        const char* said;
    } cases[] = {
        {"a wrong passphrase", bytes, "ume no hana 2025", false, "合言葉が違います"},
        {"a changed byte", flipped, pass, false, "壊れています"},
        {"a changed byte of its head", headFlipped, pass, false, "壊れています"},
        {"cut at half", bytes.substr(0, bytes.size() / 2), pass, false, "途中で切れています"},
        {"cut inside its first line", bytes.substr(0, 6), pass, false, "途中で切れています"},
        {"a joining file", ReadText(joining), pass, false, "回復キットではありません"},
        {"another installation's machine", bytes, pass, true, "別の設置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir + "/case-" + std::to_string(++made_) + ".kit";
        WriteText(file, c.file);
        const std::string var = MachineVar("newdisk");
        fs::create_directories(var);
        if (c.otherCa) {
            fs::create_directories(var + "/tls");
            WriteText(var + "/tls/ca.crt", other.CertificatePem, 0644);
        }
        const admin::CToolResult r = Admin({"network", "restore-kit", file}, c.typed + "\n", var);
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Err.find(c.said), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find(pass), std::string::npos);
        EXPECT_FALSE(fs::exists(var + "/tls/ca.key"));
        EXPECT_FALSE(fs::exists(var + "/admin.state"));
        if (c.otherCa) {
            EXPECT_EQ(ReadText(var + "/tls/ca.crt"), other.CertificatePem);
        }
    }

    const std::string var = MachineVar("newdisk");
    fs::create_directories(var);
    const admin::CToolResult r = Admin({"network", "restore-kit", kit}, pass + "\n", var);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadText(var + "/tls/ca.key"), ReadText(var_ + "/tls/ca.key"));
    EXPECT_EQ(ReadText(var + "/tls/ca.crt"), ReadText(var_ + "/tls/ca.crt"));
    struct stat st {};
    ASSERT_EQ(::lstat((var + "/tls/ca.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new server machine makes its own database: the superuser's password is not put there.
    EXPECT_FALSE(fs::exists(var + "/pgpass.postgres"));
    EXPECT_EQ(bytes, ReadText(kit)) << "the kit is read, never changed";
}

}  // namespace
