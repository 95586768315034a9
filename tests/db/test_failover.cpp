// The live copy on the failover engine, three machines on one host (tests/support/Enginemachines).
// Each test runs one sequence of what power, cables and a carer do, with the sampler (at most one
// node may say it would acknowledge a save at any sample) and the 16 writers, and checks
// afterwards that every save that was acknowledged is in the database.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/Dbserver.h"
#include "manager/shell/Driverlogs.h"
#include "platform/Failoverengine.h"
#include "platform/IniFile.h"
#include "platform/Sealed.h"
#include "platform/Serverlink.h"
#include "tests/support/Enginemachines.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"
#include "tests/support/Waits.h"

namespace {

std::string gNoNetwork;  // why this host cannot give the test networks of its own; empty: it can

using Machine = solvane::test::EngineMachine;
using Ack = solvane::test::EngineAck;
using Clock = solvane::test::EngineClock;
using solvane::test::KeepWarning;
using solvane::test::RunProgram;
using solvane::test::SaveRun;
using solvane::test::Since;
const solvane::test::Wait& WaitFor = solvane::test::EngineWait;

// A copy of the certificate a machine's engine presents (var/engine/node.crt), as one who took
// it with the machine would present it.
std::string KeepNodeCertificate(const std::string& var, const std::string& as) {
    std::ofstream(as) << solvane::test::Slurp(var + "/engine/node.crt");
    return as;
}

// What a machine's disk holds of its login to the server (its joining record, password file and
// CA), as whoever picks the disk up finds it: a var/ of its own at `as`.
std::string KeepLogin(const std::string& var, const std::string& as) {
    std::filesystem::create_directories(as + "/tls");
    for (const char* f : {"joined.conf", "pgpass", "tls/ca.crt"})
        std::filesystem::copy_file(var + "/" + f, as + "/" + f);
    EXPECT_EQ(RunProgram({"chown", "-R", "postgres", as}), 0);
    return as;
}

// Whether a machine's engine takes that certificate from a peer: checked against the CA and the
// revocation list its database and its keeper's connections check peers with.
bool EngineTakes(const Machine& judge, const std::string& certificate) {
    const std::string engine = judge.node.var + "/engine";
    return RunProgram({"openssl", "verify", "-crl_check", "-CAfile", engine + "/ca.crt", "-CRLfile",
                       engine + "/crl.pem", certificate}) == 0;
}

// Whether the engine's settings file of `from`, copied onto `on` (a rewind or a base backup
// copies it), names on's own CA, revocation list, certificate and key as on's database reads
// them, from its data folder.
::testing::AssertionResult CopyNamesOwnFiles(const Machine& from, const Machine& on) {
    const std::filesystem::path data = on.node.var + "/pg/data";
    const std::string conf =
        solvane::test::Slurp(from.node.var + "/pg/data/postgresql-auto-failover.conf");
    const std::pair<const char*, std::string> own[] = {
        {"ssl_ca_file", platform::EngineCa(on.node)},
        {"ssl_crl_file", platform::EngineCrl(on.node)},
        {"ssl_cert_file", platform::EngineCert(on.node)},
        {"ssl_key_file", platform::EngineKey(on.node)}};
    for (const auto& [key, file] : own) {
        const std::string head = std::string("\n") + key + " = '";
        const size_t at = conf.find(head);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << from.node.name << "'s file sets no " << key;
        const size_t begin = at + head.size();
        const std::filesystem::path named = conf.substr(begin, conf.find('\'', begin) - begin);
        const std::filesystem::path read = named.is_absolute() ? named : data / named;
        if (!std::filesystem::equivalent(read, file))
            return ::testing::AssertionFailure()
                   << key << " of " << from.node.name << "'s file is " << named << ", read on "
                   << on.node.name << " as " << read << ", not its own " << file;
    }
    return ::testing::AssertionSuccess();
}

class EngineMachines : public ::testing::Test, protected solvane::test::EngineHost {
protected:
    void SetUp() override {
        if (!gNoNetwork.empty()) GTEST_SKIP() << gNoNetwork;
        if (RunProgram({"pg_autoctl", "--version"}) != 0)
            GTEST_SKIP() << "pg_autoctl is not installed (scripts/run installs it)";
        try {
            MakeMachines();
            const auto formed = Clock::now();
            Form();
            std::cout << "engine formed in " << Since(formed) << " s\n";
        } catch (const solvane::test::EngineStepFailed& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override { RemoveMachines(HasFailure()); }

    void CleanStop(Machine& m) {
        EXPECT_TRUE(EngineHost::CleanStop(m))
            << "the machine's service went on after its keeper stopped cleanly";
    }
    void Cable(Machine& m, bool in) { EXPECT_TRUE(EngineHost::Cable(m, in)); }

    // Stops everything and checks the two promises on the node that takes writes at the end.
    void CheckNothingLostAndNeverTwo(const std::string& sequence) {
        StopWriters();
        const platform::EngineState st = State();
        ASSERT_EQ(platform::WritableNodes(st), 1) << platform::EngineStateText(st);
        const Machine* primary = nullptr;
        // The one the engine has taking writes, reported and assigned: a node whose power was
        // cut is still reported as it last said.
        for (const auto& n : st.nodes)
            if (platform::WritableNodes({true, {n}}) == 1)
                primary = n.name == "server" ? &Server() : &Office();
        ASSERT_NE(primary, nullptr);
        const Stored stored = CountStored(*primary);
        ASSERT_TRUE(stored.read) << sequence;
        for (const std::string& lost : stored.missing) ADD_FAILURE() << sequence << ": " << lost;
        const long acknowledged = stored.acknowledged, present = stored.present;
        std::cout << sequence << ": " << present << " of " << acknowledged
                  << " acknowledged saves stored; " << samples_ << " samples, server writable in "
                  << writableSamples_["server"] << ", office in " << writableSamples_["office"]
                  << ", both in " << twoWritable_ << "\n";
        EXPECT_GT(acknowledged, 0) << sequence;
        EXPECT_EQ(twoWritable_, 0) << sequence << ": two nodes took writes at once";
        EXPECT_GT(samples_, 0) << sequence;
    }

    // How often m's service has started the engine's keeper again after it ended with an error.
    int KeeperRestarts(const Machine& m) {
        const std::string log = solvane::test::Slurp(root_ + "/" + m.node.name + ".keeper.log");
        int n = 0;
        for (size_t at = log.find(kRestarted); at != std::string::npos;
             at = log.find(kRestarted, at + 1))
            ++n;
        return n;
    }
    static constexpr const char* kRestarted = "5 秒後にもう一度起動します";
    // After `standby copy-again` on m (its service had restarted the keeper `before` times), the
    // service either ended with the node it ran (the engine stopped its keeper cleanly) or runs
    // the node made anew (the keeper saw its node dropped first and ended with an error, and the
    // service starts it again); ended, it is started again as scripts/run starts it. Whether the
    // new node follows is the caller's to see.
    void ServiceAfterCopyAgain(Machine& m, int before) {
        bool ended = false;
        EXPECT_TRUE(WaitFor(
            [&] {
                ended = ::waitpid(m.keeper, nullptr, WNOHANG) == m.keeper;
                return ended || KeeperRestarts(m) > before;
            },
            60))
            << m.node.name << "'s service neither ended nor ran the new node";
        if (ended) {
            m.keeper = -1;
            StartKeeper(m);
        }
    }

    // The recovery kit's passphrase, as the administrator types it.
    static constexpr const char* kKitPassphrase = "sakura no ki 2026\n";
    // The recovery kit written on request on `on` to `path` (the passphrase typed twice), then
    // owned by the database's account, as a stick's copy carried to a machine is.
    void WriteKit(const Machine& on, const std::string& path) {
        const std::string twice = std::string(kKitPassphrase) + kKitPassphrase;
        std::string out;
        ASSERT_EQ(Admin(on, {"network", "kit", path}, &out, {}, &twice), 0) << out;
        ASSERT_EQ(RunProgram({"chown", "postgres", path}), 0);
    }
    // The tables the programs own, one a line, as the server lists them.
    std::string ProgramsTables() {
        std::string tables;
        EXPECT_EQ(Sql(Server(), "velmora",
                      "SELECT quote_ident(schemaname) || '.' || quote_ident(tablename) FROM "
                      "pg_tables WHERE tableowner = 'velmora'",
                      &tables),
                  0);
        EXPECT_NE(tables.find("tbl_traininghistory"), std::string::npos) << tables;
        return tables;
    }
    // The sampler and the writers started, and saving on `on`.
    void SavesGoOn(const Machine& on) {
        StartSampler();
        StartWriters();
        EXPECT_TRUE(
            WaitFor([&] { return SavesOn(on, Clock::now() - std::chrono::hours(1)) > 50; }, 60));
    }
    // The writers saving on `on`, then `dying`'s disk gone with its power: its whole var/. When.
    Clock::time_point DiskDies(Machine& dying, const Machine& on) {
        SavesGoOn(on);
        const auto lost = Clock::now();
        PowerCut(dying);
        std::filesystem::remove_all(dying.node.var);
        return lost;
    }
    // A memory stick the database's accounts write to and read from.
    std::string Stick() {
        const std::string usb = root_ + "/usb";
        std::filesystem::create_directories(usb);
        EXPECT_EQ(RunProgram({"chown", "postgres", usb}), 0);
        return usb;
    }
    // A fresh machine in m's place: an empty var/ of its own.
    static void FreshVar(const Machine& m) {
        std::filesystem::create_directories(m.node.var);
        ASSERT_EQ(RunProgram({"chown", "postgres", m.node.var}), 0);
        ::chmod(m.node.var.c_str(), 0700);
    }
    // The office's namespace, its var/ gone, made the standby `name` from the file `replace`
    // made on the server, and following the server.
    void OfficeBecomesTheStandby(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(FreshVar(Office()));
        const std::string file = name + ".solvane-join";
        Carry(root_ + "/server/" + file, root_ + "/office/" + file, "postgres");
        std::string out;
        ASSERT_EQ(Admin(Office(), {"standby", "make", file}, &out), 0) << out;
        std::cout << out;
        StartKeeper(Office());
        EXPECT_TRUE(
            WaitFor([&] { return NodeIs("server", "primary") && NodeIs(name, "secondary"); }, 400))
            << platform::EngineStateText(State());
    }

    // The training room connects to a node at an address added later, its password given for
    // that host too, with the certificate checked there; with `historyNo`, it saves that run.
    void ReachFromTheRoomAt(const std::string& added, int historyNo = 0) {
        const std::string pass = solvane::test::Slurp(root_ + "/room/var/pgpass");
        const std::string line = pass.substr(0, pass.find('\n'));
        const std::string newPass = root_ + "/room/var/pgpass.new";
        std::ofstream(newPass) << added << line.substr(line.find(':')) << "\n";
        ::chmod(newPass.c_str(), 0600);
        const char* was = std::getenv("PGPASSFILE");
        const std::string kept = was ? was : "";
        ::setenv("PGPASSFILE", newPass.c_str(), 1);
        platform::ServerTarget t;
        t.hosts = added;
        t.port = "5432";
        t.database = "velmora";
        t.user = roomUser_;
        t.connectTimeout = 5;
        PGconn* c = platform::ConnectServer(t);
        EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        int no = 0;
        std::string warning;
        if (historyNo && PQstatus(c) == CONNECTION_OK) {
            PQsetNoticeReceiver(c, KeepWarning, &warning);
            EXPECT_TRUE(SaveRun(c, historyNo, 1, &no, &warning)) << PQerrorMessage(c) << warning;
        }
        PQfinish(c);
        ::setenv("PGPASSFILE", kept.c_str(), 1);
    }

    // The data node's engine reaches the monitor at that address as its keeper does: its own
    // role and password, the monitor's certificate checked against the address.
    bool EngineReachesTheMonitorAt(const Machine& node, const std::string& address) {
        const std::string own = solvane::test::Slurp(platform::EnginePassFile(node.node));
        const std::string pass = node.node.var + "/engine/pgpass.added";
        std::string lines;
        std::istringstream in(own);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(Monitor().node.address + ":", 0) == 0)
                lines += address + line.substr(line.find(':')) + "\n";
        std::ofstream(pass) << lines;
        ::chmod(pass.c_str(), 0600);
        EXPECT_EQ(RunProgram({"chown", "postgres", pass}), 0);
        platform::EngineNode to = node.node;
        to.monitorAddress = address;
        to.monitorUser = platform::MonitorRoleOf(node.node.name);
        std::string out;
        const int rc = Engine(node,
                              {"PGPASSFILE=" + pass, "psql", "-X", "-A", "-t", "-q", "-d",
                               platform::MonitorUri(to), "-c", "SELECT 1"},
                              &out);
        std::filesystem::remove(pass);
        EXPECT_EQ(rc, 0) << out;
        return rc == 0 && out == "1\n";
    }

    // SQL on the server's database from a machine as its programs connect: its role, its
    // password file, the server's certificate checked; from its namespace with what `var` holds
    // (its own var/ unless told), to the first server's address unless told.
    int AsMachineOnTheServer(const Machine& m, const std::string& sql, std::string* out,
                             std::string var = {}, const Machine* to = nullptr) {
        if (var.empty()) var = m.node.var;
        const std::string joined = solvane::test::Slurp(var + "/joined.conf");
        const size_t from = joined.find("\nuser=") + 6;
        const std::string user = joined.substr(from, joined.find('\n', from) - from);
        return In(m,
                  {"runuser",
                   "-u",
                   "postgres",
                   "--",
                   "env",
                   "-i",
                   "PATH=/usr/lib/postgresql/15/bin:/usr/bin:/bin",
                   "PGPASSFILE=" + var + "/pgpass",
                   "PGSSLROOTCERT=" + var + "/tls/ca.crt",
                   "PGSSLMODE=verify-full",
                   "PGCONNECT_TIMEOUT=10",
                   "psql",
                   "-X",
                   "-A",
                   "-t",
                   "-q",
                   "-v",
                   "ON_ERROR_STOP=1",
                   "-h",
                   (to ? *to : Server()).node.address,
                   "-p",
                   "5432",
                   "-U",
                   user,
                   "-d",
                   "velmora",
                   "-c",
                   sql},
                  out);
    }

    // A machine's address in the care home's network changed by the router: the old one gone first
    // (it takes any added beside it in its network with it), then the new one given.
    void NewAddress(const Machine& m, const std::string& after) {
        ASSERT_EQ(In(m, {"ip", "addr", "del", m.node.address + "/24", "dev", "eth0"}), 0);
        ASSERT_EQ(In(m, {"ip", "addr", "add", after + "/24", "dev", "eth0"}), 0);
    }

    // The README's move of `moved` to `after`, run on `from` (the server of now), each file on its
    // own machine: the moved machine's carried first to the monitor's (refused there) and taken
    // before the monitor's (refused, nothing changed); then in order.
    void TellTheEngine(Machine& from, Machine& moved, const std::string& after) {
        Machine& mon = Monitor();
        const std::string& root = root_;
        std::string out;
        ASSERT_EQ(Admin(from, {"standby", "move", moved.node.name, after}, &out), 0) << out;
        std::cout << out;
        const std::string file = moved.node.name + ".solvane-join",
                          at = root + "/" + from.node.name + "/";
        Carry(at + file, root + "/monitor/" + file, "postgres");
        out.clear();
        EXPECT_NE(Admin(mon, {"standby", "make", file}, &out), 0) << out;
        Carry(root + "/monitor/" + file, root + "/" + moved.node.name + "/" + file, "postgres");
        out.clear();
        EXPECT_NE(Admin(moved, {"standby", "make", file}, &out), 0) << out;
        EXPECT_NE(out.find("監視役の機械で、先に"), std::string::npos) << out;
        Carry(at + "monitor.solvane-join", root + "/monitor/monitor.solvane-join", "postgres");
        out.clear();
        ASSERT_EQ(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
        out.clear();
        ASSERT_EQ(Admin(moved, {"standby", "make", file}, &out), 0) << out;
        std::cout << out;
        EXPECT_FALSE(std::filesystem::exists(root + "/" + moved.node.name + "/" + file));
        // The engine's reloads that follow leave the machine's service running.
        EXPECT_FALSE(WaitFor([&] { return ::waitpid(moved.keeper, nullptr, WNOHANG) != 0; }, 25))
            << moved.node.name << "'s service ended";
    }

    // The training room's machine refreshed as its programs' start does, taking `hosts` as the
    // host list its programs name.
    void RoomTakesTheHostList(const std::string& hosts) {
        std::string out;
        ASSERT_EQ(
            RunProgram({"env", "SOLVANE_VAR=" + roomVar_, "SOLVANE_ROOT=" SOLVANE_SOURCE_DIR, "sh",
                        "-c", "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN, "network", "refresh"},
                       &out),
            0)
            << out;
        EXPECT_NE(out.find(hosts), std::string::npos) << out;
        EXPECT_NE(solvane::test::Slurp(roomVar_ + "/joined.conf").find("hosts=" + hosts + "\n"),
                  std::string::npos);
    }

    // Whether the engine has `name` following at `host`, reached by the monitor's checks.
    bool FollowsAt(const std::string& name, const std::string& host) {
        const platform::EngineState st = State();
        return std::any_of(st.nodes.begin(), st.nodes.end(), [&](const auto& n) {
            return n.name == name && n.host == host && n.healthy && n.reported == "secondary" &&
                   n.assigned == "secondary";
        });
    }
};

TEST_F(EngineMachines, TheServersCablePulledAndPutBackAfterTheFailover) {
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    const auto lost = Clock::now();
    Cable(Server(), false);
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(Office(), lost) >= 0; }, 400))
        << platform::EngineStateText(State());
    std::cout << "the server's cable pulled: the first save stored on the standby "
              << FirstSaveOn(Office(), lost) << " s later\n";
    // Saves go on on the new server while the old one is cut off; then its cable goes back.
    const auto promoted = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return SavesOn(Office(), promoted) > 100; }, 60));
    Cable(Server(), true);
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("server", "secondary") && NodeIs("office", "primary"); }, 300))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("cable pulled, failover, cable put back");
}

// The server shut down cleanly and started again with its cable out: once while it is the
// server (before a failover), then, its role taken by the other machine and back as its standby,
// the other machine (after the failover).
TEST_F(EngineMachines, TheServerStoppedCleanlyAndStartedWithItsCableOut) {
    StartSampler();
    StartWriters();
    for (Machine* m : {&Server(), &Office()}) {
        Machine& other = m == &Server() ? Office() : Server();
        const std::string step = m->node.name + " stopped cleanly, started with its cable out";
        ASSERT_TRUE(
            WaitFor([&] { return SavesOn(*m, Clock::now() - std::chrono::seconds(5)) > 20; }, 60))
            << step << "\n"
            << platform::EngineStateText(State());
        CleanStop(*m);
        Cable(*m, false);
        const auto lost = Clock::now();
        StartKeeper(*m);
        ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(other, lost) >= 0; }, 400))
            << step << "\n"
            << platform::EngineStateText(State());
        std::cout << step << ": the first save stored on " << other.node.name << " "
                  << FirstSaveOn(other, lost) << " s later\n";
        Cable(*m, true);
        ASSERT_TRUE(WaitFor(
            [&] { return NodeIs(m->node.name, "secondary") && NodeIs(other.node.name, "primary"); },
            300))
            << step << "\n"
            << platform::EngineStateText(State());
    }
    CheckNothingLostAndNeverTwo(
        "stopped cleanly and started with the cable out, before and "
        "after a failover");
}

// A power cut (kill -9 of every process) of the server and, later, of the standby.
TEST_F(EngineMachines, APowerCutOfEitherNodeLosesNoAcknowledgedSave) {
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    // The standby first: the server goes on alone once the engine knows.
    auto cut = Clock::now();
    PowerCut(Office());
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), cut + std::chrono::milliseconds(1)) > 20; }, 240))
        << platform::EngineStateText(State());
    std::cout << "the standby's power cut: saves on the server again after "
              << FirstSaveOn(Server(), cut) << " s; the longest save waited "
              << LongestSave(cut - std::chrono::seconds(1)) << " s\n";
    StartKeeper(Office());
    // The pair whole again: until the server reports itself the server of a standby that has
    // every save, the engine rightly promotes nobody when the server dies (the standby may lack
    // saves the server acknowledged alone), so the second cut waits for that.
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 300))
        << platform::EngineStateText(State());
    // Then the server.
    cut = Clock::now();
    PowerCut(Server());
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(Office(), cut) >= 0; }, 400))
        << platform::EngineStateText(State());
    std::cout << "the server's power cut: the first save stored on the standby "
              << FirstSaveOn(Office(), cut) << " s later\n";
    StartKeeper(Server());
    // The engine sends the old server back as a standby (its rewind, which the engine retries
    // until it works, takes minutes on a busy host: the cable test waits for the whole rejoin).
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const auto& n : State().nodes)
                if (n.name == "server")
                    return n.assigned == "catchingup" || n.assigned == "secondary";
            return false;
        },
        300))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("power cut of the standby, then of the server");
}

TEST_F(EngineMachines, TheMonitorsMachineOffChangesNothingForTheSaves) {
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    PowerCut(Monitor());
    const auto off = Clock::now();
    // Saves go on longer than the engine waits before it calls a node lost.
    EXPECT_TRUE(WaitFor([&] { return SavesOn(Server(), off + std::chrono::seconds(30)) > 20; }, 90))
        << "the server stopped taking saves while the monitor was off";
    StartKeeper(Monitor());
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 300))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("the monitor's machine off and on again");
}

// The standby machine switched off while the saves go on past the keep-limit (small here), then
// switched on again: the server stops waiting for it once the engine knows it is off, gives up
// what it kept for it at the limit, and what the standby then needs is done or said.
TEST_F(EngineMachines, TheStandbyOffLongerThanTheKeepLimit) {
    std::string out;
    ASSERT_EQ(Admin(Server(), {"standby", "keep", "1MB"}, &out), 0) << out;
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    CleanStop(Office());
    const auto off = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return NodeIs("server", "wait_primary"); }, 240))
        << platform::EngineStateText(State());
    std::cout << "the standby off: the engine stopped waiting for it after " << Since(off)
              << " s\n";
    // From then on a save does not wait for it: the server names no standby to wait for.
    out.clear();
    ASSERT_EQ(Sql(Server(), "velmora", "SHOW synchronous_standby_names", &out), 0);
    EXPECT_EQ(out.find_first_not_of(" \n"), std::string::npos) << out;
    // The saves' changes pass the limit; the server's checkpoints give up what it kept (asked
    // for here at once, where the server would wait minutes for its own).
    const auto given = Clock::now();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::string lost, said;
            Sql(Server(), "velmora", "SELECT pg_switch_wal()", &said);
            Sql(Server(), "velmora", "CHECKPOINT", &said);
            Sql(Server(), "velmora",
                "SELECT count(*) FROM pg_replication_slots WHERE wal_status = 'lost'", &lost);
            return lost.find('1') == 0;
        },
        240));
    ASSERT_TRUE(WaitFor([&] { return SavesOn(Server(), given) > 100; }, 60));
    StartKeeper(Office());
    const auto on = Clock::now();
    // The standby cannot follow from what the server kept: the engine makes it follow again, or
    // status says what it needs and the command that mends it.
    bool followed = false, told = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            followed = NodeIs("office", "secondary") && NodeIs("server", "primary");
            out.clear();
            Admin(Server(), {"standby", "status"}, &out);
            told = out.find("scripts/standby copy-again") != std::string::npos;
            return followed || told;
        },
        300))
        << out << platform::EngineStateText(State());
    std::cout << "the standby on again after the keep-limit: "
              << (followed ? "following again"
                  : told   ? "told"
                           : "neither")
              << " after " << Since(on) << " s\n"
              << out;
    if (told && !followed) {
        // The README's mend, on the standby's machine; then its service started again.
        EXPECT_NE(out.find("追いつけません"), std::string::npos) << out;
        out.clear();
        const int restarts = KeeperRestarts(Office());
        ASSERT_EQ(Admin(Office(), {"standby", "copy-again"}, &out), 0) << out;
        std::cout << out;
        EXPECT_NE(out.find("コピー中: 100%"), std::string::npos) << out;
        ServiceAfterCopyAgain(Office(), restarts);
        EXPECT_TRUE(WaitFor(
            [&] { return NodeIs("office", "secondary") && NodeIs("server", "primary"); }, 300))
            << platform::EngineStateText(State());
        out.clear();
        EXPECT_EQ(Admin(Server(), {"standby", "status"}, &out), 0) << out;
        EXPECT_EQ(out.find("追いつけません"), std::string::npos) << out;
    }
    CheckNothingLostAndNeverTwo("the standby off past the keep-limit");
}

// The first server, the standby after a switchover, copied again from the server of now (as
// after a time off past the keep-limit): it never joined, so nothing asks the server to write
// its data out at once; the copy waits for the server's own checkpoint (made here every few
// seconds, where the server would take minutes) and says so, and the machine follows again.
TEST_F(EngineMachines, TheFirstServerAsTheStandbyIsCopiedAgainFromTheServerOfNow) {
    std::string out;
    ASSERT_EQ(Admin(Server(), {"standby", "switchover"}, &out), 0) << out;
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 300))
        << platform::EngineStateText(State());
    ASSERT_FALSE(std::filesystem::exists(Server().node.var + "/joined.conf"));
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Office(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    out.clear();
    const int restarts = KeeperRestarts(Server());
    auto copy = std::async(std::launch::async, [&] {
        return Admin(Server(), {"standby", "copy-again"}, &out);
    });
    while (copy.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        std::string said;
        Sql(Office(), "postgres", "CHECKPOINT", &said);
    }
    ASSERT_EQ(copy.get(), 0) << out;
    std::cout << out;
    EXPECT_NE(out.find("サーバーが自分で書き出すまで"), std::string::npos) << out;
    EXPECT_NE(out.find("コピー中: 100%"), std::string::npos) << out;
    ServiceAfterCopyAgain(Server(), restarts);
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("server", "secondary") && NodeIs("office", "primary"); }, 300))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("the first server copied again as the standby");
}

// The standby stopped the planned ways while the programs save (the administration program's
// stop, the machine's service stopped): the server stops waiting for it before it goes, so no
// save waits, neither while it is off nor when it comes back; back, it holds every save.
TEST_F(EngineMachines, TheStandbyStoppedThePlannedWayHoldsNoSaveUp) {
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    struct Way {
        const char* name;
        bool (EngineHost::*stop)(Machine&);
    };
    for (const Way& way : {Way{"the administration program's stop", &EngineHost::CleanStop},
                           Way{"the service stopped", &EngineHost::ServiceStop}}) {
        ASSERT_TRUE(WaitFor(
            [&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 300))
            << way.name << "\n"
            << platform::EngineStateText(State());
        const auto from = Clock::now();
        ASSERT_TRUE((this->*way.stop)(Office())) << way.name;
        const auto off = Clock::now();
        EXPECT_TRUE(NodeIs("office", "maintenance")) << way.name << "\n"
                                                     << platform::EngineStateText(State());
        // Off for longer than the engine takes to call a standby lost.
        ASSERT_TRUE(WaitFor([&] { return Since(off) > 30 && SavesOn(Server(), off) > 100; }, 120))
            << way.name;
        StartKeeper(Office());
        ASSERT_TRUE(WaitFor(
            [&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 300))
            << way.name << "\n"
            << platform::EngineStateText(State());
        ASSERT_TRUE(WaitFor(
            [&] { return SavesOn(Server(), Clock::now() - std::chrono::seconds(3)) > 20; }, 60));
        const double longest = LongestSave(from);
        std::cout << way.name << ": the longest save, from the stop until the standby followed "
                  << "again, took " << longest << " s\n";
        EXPECT_LT(longest, 2.0) << way.name;
    }
    CheckNothingLostAndNeverTwo("the standby stopped the planned ways and started again");
    // Every acknowledged save is on the standby too, once it has replayed what the server holds.
    std::string lsn;
    ASSERT_EQ(Sql(Server(), "postgres", "SELECT pg_current_wal_lsn()", &lsn), 0);
    lsn = lsn.substr(0, lsn.find('\n'));
    EXPECT_TRUE(WaitFor(
        [&] {
            std::string caught;
            Sql(Office(), "postgres", "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'", &caught);
            return caught == "t\n";
        },
        60));
    const Stored onStandby = CountStored(Office());
    EXPECT_TRUE(onStandby.read);
    EXPECT_GT(onStandby.acknowledged, 0);
    EXPECT_EQ(onStandby.present, onStandby.acknowledged);
    for (const std::string& lost : onStandby.missing) ADD_FAILURE() << "on the standby: " << lost;
}

// The role the monitor's health checks name on the data nodes logs in nowhere and reads and
// writes none of the programs' tables (each table of the database, a statement the programs'
// own role may run), while the monitor's checks still reach both nodes.
TEST_F(EngineMachines, TheMonitorsHealthCheckRoleTouchesNoTable) {
    const std::string role = platform::kHealthCheckRole;
    const std::string tables = ProgramsTables();
    ASSERT_FALSE(HasFailure());
    struct Statement {
        const char* what;
        std::string (*sql)(const std::string& table);
        bool write;
    };
    const Statement statements[] = {
        {"read", [](const std::string& t) { return "SELECT count(*) FROM " + t; }, false},
        {"insert",
         [](const std::string& t) {
             return "INSERT INTO " + t + " SELECT * FROM " + t + " LIMIT 0";
         },
         true},
        {"delete", [](const std::string& t) { return "DELETE FROM " + t + " WHERE false"; }, true},
    };
    for (Machine* m : {&Server(), &Office()}) {
        std::string out;
        ASSERT_EQ(Sql(*m, "postgres",
                      "SELECT rolcanlogin, rolsuper, rolreplication, rolbypassrls, (SELECT "
                      "count(*) FROM pg_auth_members WHERE member = r.oid) FROM pg_roles r WHERE "
                      "rolname = '" +
                          role + "'",
                      &out),
                  0);
        EXPECT_EQ(out, "f|f|f|f|0\n") << m->node.name;
        std::istringstream list(tables);
        int tried = 0;
        for (std::string table; std::getline(list, table);)
            for (const Statement& s : statements) {
                // The standby takes no write from anyone.
                if (s.write && m == &Office()) continue;
                auto as = [&](const std::string& who) {
                    return Sql(*m, "velmora",
                               "BEGIN; SET LOCAL ROLE " + who + "; " + s.sql(table) + "; ROLLBACK");
                };
                EXPECT_EQ(as("velmora"), 0)
                    << m->node.name << ": the programs' role, " << s.what << " " << table;
                EXPECT_NE(as(role), 0)
                    << m->node.name << ": the monitor's role could " << s.what << " " << table;
                ++tried;
            }
        EXPECT_GT(tried, 10) << m->node.name;
    }
    // The checks need no session: both nodes are reached, and the role stays as it is.
    const auto since = Clock::now();
    EXPECT_TRUE(WaitFor(
        [&] {
            std::string checked;
            Sql(Monitor(), "pg_auto_failover",
                "SELECT count(*) FROM pgautofailover.node WHERE health = 1 AND healthchecktime > "
                "now() - interval '3 seconds'",
                &checked);
            return Since(since) > 12 && checked == "2\n";
        },
        60))
        << platform::EngineStateText(State());
}

// Planned work: the server and the standby trade places through the administration program,
// and back, while the programs save; its status says who is the server in Japanese.
TEST_F(EngineMachines, TheTwoNodesTradePlacesThroughTheAdministrationProgram) {
    // Whichever node a copy comes from, it names the receiving node's own files.
    EXPECT_TRUE(WaitFor(
        [&] {
            return CopyNamesOwnFiles(Server(), Office()) && CopyNamesOwnFiles(Office(), Server());
        },
        30))
        << CopyNamesOwnFiles(Server(), Office()).message()
        << CopyNamesOwnFiles(Office(), Server()).message();
    StartSampler();
    StartWriters();
    std::string out;
    // Every state the monitor's own type holds has words of ours.
    ASSERT_EQ(Sql(Monitor(), "pg_auto_failover",
                  "SELECT unnest(enum_range(NULL::pgautofailover.replication_state))", &out),
              0);
    std::istringstream states(out);
    int known = 0;
    for (std::string state; std::getline(states, state); ++known) {
        platform::EngineNodeState n;
        n.name = "server";
        n.reported = n.assigned = state;
        n.healthy = true;
        EXPECT_EQ(platform::EngineNodeText(n).find("エンジンの知らない状態"), std::string::npos)
            << state;
    }
    EXPECT_GT(known, 15);
    EXPECT_EQ(Admin(Server(), {"standby", "status"}, &out), 0) << out;
    EXPECT_NE(out.find("「server」（10.58.0.1）: サーバーです（スタンバイが追従しています）"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("「office」（10.58.0.2）: スタンバイです（追従しています）"),
              std::string::npos)
        << out;
    struct Step {
        Machine* from;
        const char* newServer;
        const char* newStandby;
    };
    for (const Step& step :
         {Step{&Server(), "office", "server"}, Step{&Office(), "server", "office"}}) {
        // As the administrator does: the engine's state looked at first, the switchover asked for
        // once it says nothing is in trouble, and asked again when the engine, busy, refused it
        // (it says so and changes nothing).
        const auto began = Clock::now();
        bool switched = false;
        auto done = [&] {
            return NodeIs(step.newServer, "primary") && NodeIs(step.newStandby, "secondary");
        };
        for (int attempt = 0; attempt < 3 && !switched; ++attempt) {
            // Settled either way: a refused switchover the engine then made after all counts.
            ASSERT_TRUE(WaitFor(
                [&] {
                    return done() || (NodeIs(step.newStandby, "primary") &&
                                      NodeIs(step.newServer, "secondary") &&
                                      Admin(*step.from, {"standby", "status"}, &out) == 0);
                },
                300))
                << out << platform::EngineStateText(State());
            if ((switched = done())) break;
            const int rc = Admin(*step.from, {"standby", "switchover"}, &out);
            switched = WaitFor(done, rc == 0 ? 300 : 30);
            if (!switched)
                std::cout << "switchover to " << step.newServer << " not done (rc " << rc
                          << "): " << out << "\n"
                          << platform::EngineStateText(State()) << "\n";
        }
        ASSERT_TRUE(switched) << platform::EngineStateText(State());
        Machine& now = std::string(step.newServer) == "server" ? Server() : Office();
        EXPECT_TRUE(WaitFor([&] { return FirstSaveOn(now, began) >= 0; }, 120));
        std::cout << "switchover to " << step.newServer << ": saves on it "
                  << FirstSaveOn(now, began) << " s after the command\n";
    }
    CheckNothingLostAndNeverTwo("switchover and back");
}

// The engine's own race in a switchover: the old server's report, read before the switchover's
// change and acted on after it, gives the old server its writes back without the standby
// (wait_primary) while the standby is promoted, and the rewind afterwards throws away what it
// took then. Here the monitor lingers over that change (a trigger of the test's) so that a report
// always crosses it, both ways; no acknowledged save is lost, and each old server takes saves
// again once it has become the server once more. Asked on a machine that does not take the
// saves, the switchover is refused there and changes nothing.
TEST_F(EngineMachines, AReportCrossingTheSwitchoverLeavesTheOldServerNoSaveToLose) {
    std::string out;
    for (Machine* wrong : {&Office(), &Monitor()}) {
        EXPECT_EQ(Admin(*wrong, {"standby", "switchover"}, &out), 1) << wrong->node.name;
        EXPECT_NE(out.find("いま保存を受けている機械「server」で実行してください"),
                  std::string::npos)
            << out;
    }
    ASSERT_EQ(Sql(Monitor(), "pg_auto_failover",
                  "CREATE FUNCTION public.linger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "IF NEW.goalstate = 'prepare_promotion' AND OLD.goalstate <> "
                  "'prepare_promotion' THEN PERFORM pg_sleep(3); END IF; RETURN NULL; END $$; "
                  "CREATE TRIGGER linger AFTER UPDATE ON pgautofailover.node FOR EACH ROW "
                  "EXECUTE FUNCTION public.linger()",
                  &out),
              0)
        << out;
    EXPECT_TRUE(NodeIs("server", "primary") && NodeIs("office", "secondary"))
        << platform::EngineStateText(State());
    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    for (Machine* from : {&Server(), &Office()}) {
        Machine& to = from == &Server() ? Office() : Server();
        std::string last;
        ASSERT_EQ(Sql(Monitor(), "pg_auto_failover",
                      "SELECT coalesce(max(eventid), 0) FROM pgautofailover.event", &last),
                  0);
        const auto asked = Clock::now();
        const int rc = Admin(*from, {"standby", "switchover"}, &out);
        ASSERT_TRUE(WaitFor(
            [&] { return NodeIs(to.node.name, "primary") && NodeIs(from->node.name, "secondary"); },
            300))
            << "rc " << rc << ": " << out << platform::EngineStateText(State());
        // The race was met: the engine gave the old server its writes back during the change.
        std::string crossed;
        ASSERT_EQ(
            Sql(Monitor(), "pg_auto_failover",
                "SELECT count(*) FROM pgautofailover.event WHERE eventid > " + last +
                    " AND nodename = '" + from->node.name + "' AND goalstate = 'wait_primary'",
                &crossed),
            0)
            << crossed;
        EXPECT_NE(crossed, "0\n") << "no report of " << from->node.name
                                  << " crossed the switchover";
        // Its saves are taken again, so that it can be the server once more.
        EXPECT_TRUE(WaitFor(
            [&] {
                return solvane::test::Slurp(from->node.var + "/pg/data/postgresql.auto.conf")
                           .find("default_transaction_read_only") == std::string::npos;
            },
            30))
            << from->node.name << "'s saves still held";
        EXPECT_TRUE(WaitFor([&] { return FirstSaveOn(to, asked) >= 0; }, 120)) << to.node.name;
    }
    CheckNothingLostAndNeverTwo("a report crossing the switchover, both ways");
}

// The standby shut out: its roles on the server and on the monitor end, its certificate is
// refused by both (the monitor hears of it from its keeper), the engine no longer counts it, and
// the server goes on alone.
TEST_F(EngineMachines, TheStandbyShutOutLosesItsRolesOnTheServerAndTheMonitor) {
    std::string out;
    const std::string shutOut = KeepNodeCertificate(Office().node.var, root_ + "/shut-out.crt"),
                      kept = KeepNodeCertificate(Server().node.var, root_ + "/kept.crt");
    ASSERT_TRUE(EngineTakes(Monitor(), shutOut));
    ASSERT_EQ(Admin(Server(), {"network", "revoke", "office"}, &out), 0) << out;
    for (const Machine* judge : {&Server(), &Monitor()}) {
        EXPECT_TRUE(WaitFor([&] { return !EngineTakes(*judge, shutOut); }, 60))
            << judge->node.name << " takes the certificate taken back";
        EXPECT_TRUE(EngineTakes(*judge, kept)) << judge->node.name;
    }
    EXPECT_NE(out.find("監視役での「autoctl_office」"), std::string::npos) << out;
    out.clear();
    ASSERT_EQ(Sql(Monitor(), "pg_auto_failover",
                  "SELECT rolcanlogin FROM pg_roles WHERE rolname = 'autoctl_office'", &out),
              0);
    EXPECT_EQ(out, "f\n");
    EXPECT_TRUE(WaitFor(
        [&] {
            const platform::EngineState st = State();
            return st.read && st.nodes.size() == 1 && st.nodes[0].name == "server";
        },
        120))
        << platform::EngineStateText(State());
    StartSampler();
    StartWriters();
    EXPECT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 20; }, 60));
    // A new standby in its place, as the guide makes one after a shut-out: the copy's role, which
    // the shut-out ended, copies again with a password of its own.
    out.clear();
    ASSERT_EQ(Admin(Server(), {"standby", "replace", "spare2", Office().node.address}, &out), 0)
        << out;
    Carry(root_ + "/server/monitor.solvane-join", root_ + "/monitor/monitor.solvane-join",
          "postgres");
    out.clear();
    ASSERT_EQ(Admin(Monitor(), {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
    PowerCut(Office());
    std::filesystem::remove_all(Office().node.var);
    ASSERT_NO_FATAL_FAILURE(OfficeBecomesTheStandby("spare2"));
    CheckNothingLostAndNeverTwo("the standby shut out, a new one in its place");
}

// The server served at an address of its own added later: the engine's certificate of the server
// names it too, so a machine reaches it there with the certificate checked, and saves.
TEST_F(EngineMachines, AServerServedAtANewAddressIsReachedThereWithItsCertificateChecked) {
    const std::string added = "10.58.0.11";
    ASSERT_EQ(In(Server(), {"ip", "addr", "add", added + "/24", "dev", "eth0"}), 0);
    std::string out;
    ASSERT_EQ(Admin(Server(), {"network", "serve", Server().node.address + "," + added}, &out), 0)
        << out;
    EXPECT_NE(out.find("新しいアドレスで作り直しました"), std::string::npos) << out;
    ReachFromTheRoomAt(added, 4999);
}

// The standby, the server after a switchover and holding the CA from the kit, served at an
// address of its own added later: its own engine certificate is renewed for it (the old one taken
// back), the other node's goes on being taken, and a machine reaches it there with the
// certificate checked, and saves.
TEST_F(EngineMachines, TheStandbyServedAtANewAddressRenewsOnlyItsOwnEngineCertificate) {
    Machine &srv = Server(), &off = Office();
    std::string out;
    ASSERT_NO_FATAL_FAILURE(WriteKit(srv, root_ + "/office/solvane.kit"));
    const std::string pass = kKitPassphrase;
    ASSERT_EQ(Admin(srv, {"standby", "switchover"}, &out), 0) << out;
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 300))
        << platform::EngineStateText(State());
    // Without the CA's key the standby cannot renew a certificate, and changes nothing.
    const std::string caBefore = solvane::test::Slurp(off.node.var + "/tls/ca.crt");
    out.clear();
    EXPECT_NE(Admin(off, {"network", "serve", off.node.address}, &out), 0) << out;
    EXPECT_NE(out.find("認証局の鍵がない"), std::string::npos) << out;
    EXPECT_EQ(solvane::test::Slurp(off.node.var + "/tls/ca.crt"), caBefore);
    ASSERT_EQ(Admin(off, {"network", "restore-kit", "solvane.kit"}, &out, {}, &pass), 0) << out;
    const std::string others = KeepNodeCertificate(srv.node.var, root_ + "/server.crt"),
                      before = KeepNodeCertificate(off.node.var, root_ + "/office-before.crt");
    const std::string added = "10.58.0.12";
    ASSERT_EQ(In(off, {"ip", "addr", "add", added + "/24", "dev", "eth0"}), 0);
    ASSERT_EQ(Admin(off, {"network", "serve", off.node.address + "," + added}, &out), 0) << out;
    EXPECT_NE(out.find("新しいアドレスで作り直しました"), std::string::npos) << out;
    EXPECT_TRUE(EngineTakes(off, others)) << "the server's node's certificate was taken back";
    EXPECT_FALSE(EngineTakes(off, before)) << "the standby's replaced certificate is still good";
    ReachFromTheRoomAt(added, 4998);
}

std::string NodeJson(const char* name, const char* host, const char* reported, const char* assigned,
                     int health, bool quorum = true) {
    return std::string("{\"health\": ") + std::to_string(health) + ", \"nodename\": \"" + name +
           "\", \"nodehost\": \"" + host +
           "\", \"nodeport\": 5432, \"replication_quorum\": " + (quorum ? "true" : "false") +
           ", "
           "\"current_group_state\": \"" +
           reported + "\", \"assigned_group_state\": \"" + assigned + "\"}";
}

// The first server's disk dies: its whole var/ gone while the programs save. The engine fails
// over; then, on the machine that is the server now, the CA comes back from the recovery kit
// written on request before, the lost node is taken off the monitor and the fresh machine in
// its place becomes the new standby, each step the README's command on its own machine.
TEST_F(EngineMachines, TheFirstServersDiskDiesAndAFreshMachineBecomesTheStandbyFromTheKit) {
    Machine &srv = Server(), &off = Office(), &mon = Monitor();
    std::string out;
    const std::string usb = Stick();
    ASSERT_NO_FATAL_FAILURE(WriteKit(srv, usb + "/solvane.kit"));
    const std::string pass = kKitPassphrase;

    // What the lost machine presented, and a certificate of the installation's kept.
    const std::string lostCert = KeepNodeCertificate(srv.node.var, root_ + "/lost.crt"),
                      kept = KeepNodeCertificate(off.node.var, root_ + "/kept.crt");
    ASSERT_TRUE(EngineTakes(mon, lostCert));

    const auto lost = DiskDies(srv, srv);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(off, lost) >= 0; }, 400))
        << platform::EngineStateText(State());
    std::cout << "the server's disk gone: the first save stored on the standby "
              << FirstSaveOn(off, lost) << " s later\n";

    // The kit to the server of now; the engine drops the lost node, the two files are made.
    Carry(usb + "/solvane.kit", root_ + "/office/solvane.kit", "postgres");
    ASSERT_EQ(Admin(off, {"network", "restore-kit", "solvane.kit"}, &out, {}, &pass), 0) << out;
    std::cout << out;
    ASSERT_EQ(Admin(off, {"standby", "replace", "server", srv.node.address}, &out), 0) << out;
    std::cout << out;
    Carry(root_ + "/office/monitor.solvane-join", root_ + "/monitor/monitor.solvane-join",
          "postgres");
    ASSERT_EQ(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
    std::cout << out;
    // The lost machine's certificate, gone with a disk nobody holds, is refused by the server of
    // now and by the monitor at once; a certificate not taken back is not.
    for (const Machine* judge : {&off, &mon}) {
        EXPECT_FALSE(EngineTakes(*judge, lostCert)) << judge->node.name;
        EXPECT_TRUE(EngineTakes(*judge, kept)) << judge->node.name;
    }
    // The fresh machine: an empty var/ of its own.
    ASSERT_NO_FATAL_FAILURE(FreshVar(srv));
    Carry(root_ + "/office/server.solvane-join", root_ + "/server/server.solvane-join", "postgres");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Admin(srv, {"standby", "make", "server.solvane-join"}, &out), 0) << out;
    std::cout << out;
    StartKeeper(srv);
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 400))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("the first server's disk gone, a fresh machine made the standby");
}

// The standby's disk dies and a fresh machine of another name takes its place at its address:
// what the lost disk holds (its login to the server, its role on the monitor) opens nothing any
// more, and the fresh machine follows.
TEST_F(EngineMachines, TheStandbysDiskDiesAndAFreshMachineOfAnotherNameTakesItsPlace) {
    Machine &srv = Server(), &off = Office(), &mon = Monitor();
    std::string out;
    const std::string lostDisk = KeepLogin(off.node.var, root_ + "/lost-standby-disk");
    ASSERT_EQ(AsMachineOnTheServer(off, "SELECT 1", &out, lostDisk), 0) << out;
    const std::string lostRole = platform::MonitorRoleOf("office");
    const auto canLogIn = [&](const std::string& role) {
        std::string login;
        Sql(mon, "pg_auto_failover",
            "SELECT rolcanlogin FROM pg_roles WHERE rolname = '" + role + "'", &login);
        return login;
    };
    ASSERT_EQ(canLogIn(lostRole), "t\n");

    DiskDies(off, srv);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(WaitFor([&] { return NodeIs("server", "wait_primary"); }, 240))
        << platform::EngineStateText(State());
    out.clear();
    ASSERT_EQ(Admin(srv, {"standby", "replace", "spare2", off.node.address}, &out), 0) << out;
    std::cout << out;
    out.clear();
    EXPECT_NE(AsMachineOnTheServer(off, "SELECT 1", &out, lostDisk, &srv), 0)
        << "the lost standby's password still opens the server\n"
        << out;
    Carry(root_ + "/server/monitor.solvane-join", root_ + "/monitor/monitor.solvane-join",
          "postgres");
    out.clear();
    ASSERT_EQ(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
    std::cout << out;
    EXPECT_EQ(canLogIn(lostRole), "f\n") << "the lost standby's role on the monitor logs in";
    EXPECT_EQ(canLogIn(platform::MonitorRoleOf("spare2")), "t\n");

    ASSERT_NO_FATAL_FAILURE(OfficeBecomesTheStandby("spare2"));
    CheckNothingLostAndNeverTwo("the standby's disk gone, a fresh machine of another name");
}

// What the monitor reports, as status and ZENTBackup's line say it.
TEST(EngineStates, TheMonitorsReportIsToldInJapaneseWithItsTrouble) {
    struct Case {
        const char* what;
        std::string json;
        int writable;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"server and standby following",
         "[" + NodeJson("server", "10.0.0.1", "primary", "primary", 1) + "," +
             NodeJson("office", "10.0.0.2", "secondary", "secondary", 1) + "]",
         1,
         {"「server」（10.0.0.1）: サーバーです（スタンバイが追従しています）",
          "「office」（10.0.0.2）: スタンバイです（追従しています）",
          "保存はスタンバイが受け取るまで待ちます（同期）"}},
        {"a standby that saves do not wait for",
         "[" + NodeJson("server", "10.0.0.1", "primary", "primary", 1, false) + "," +
             NodeJson("office", "10.0.0.2", "secondary", "secondary", 1, false) + "]",
         1,
         {"保存はスタンバイを待ちません（非同期）", "直前の保存を失うことがあります"}},
        {"log lines before the document",
         "12:00:00 1 WARN something\n[" + NodeJson("server", "10.0.0.1", "single", "single", 1) +
             "]",
         1,
         {"サーバーです（スタンバイはありません）", "スタンバイがありません"}},
        {"the old server cut off while the standby takes over",
         "[" + NodeJson("server", "10.0.0.1", "primary", "demoted", 0) + "," +
             NodeJson("office", "10.0.0.2", "wait_primary", "wait_primary", 1) + "]",
         1,
         {"次に: サーバーを降りました（書き込みを受け付けません）",
          "監視役から応答がありません（電源とケーブルを確かめてください）"}},
        {"nobody takes writes during the failover",
         "[" + NodeJson("server", "10.0.0.1", "draining", "demote_timeout", 0) + "," +
             NodeJson("office", "10.0.0.2", "prepare_promotion", "prepare_promotion", 1) + "]",
         0,
         {"書き込みを受け付けるサーバーがありません"}},
        {"two servers",
         "[" + NodeJson("server", "10.0.0.1", "primary", "primary", 1) + "," +
             NodeJson("office", "10.0.0.2", "single", "single", 1) + "]",
         2,
         {"二台がサーバーとされています"}},
        {"a state the engine added later",
         "[" + NodeJson("server", "10.0.0.1", "new_state", "new_state", 1) + "]",
         0,
         {"エンジンの知らない状態です（new_state）"}},
        {"the monitor did not answer", "", 0, {"監視役のマシンに問い合わせられません"}},
        {"not the engine's document",
         "[{\"nodename\": 3}]",
         0,
         {"監視役のマシンに問い合わせられません"}},
    };
    for (const Case& c : cases) {
        const platform::EngineState st = platform::ParseEngineState(c.json);
        EXPECT_EQ(platform::WritableNodes(st), c.writable) << c.what;
        const std::string text = platform::EngineStateText(st);
        for (const std::string& want : c.says)
            EXPECT_NE(text.find(want), std::string::npos) << c.what << ": " << text;
    }
}

// A machine that is no node of the engine says what a care home of two machines has instead.
TEST(EngineOutside, AMachineOutsideTheEngineIsToldWhatAStandbyNeeds) {
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"status"}, {"switchover"}, {"keeper"}, {"synchronous", "off"}}) {
        std::vector<std::string> argv = {"sh",
                                         "-c",
                                         "exec \"$0\" \"$@\" 2>&1",
                                         "env",
                                         "SOLVANE_VAR=/nonexistent/var",
                                         SOLVANE_ADMIN,
                                         "standby"};
        argv.insert(argv.end(), command.begin(), command.end());
        std::string out;
        EXPECT_EQ(RunProgram(argv, &out), 1) << command[0];
        EXPECT_NE(out.find("三台目の機械(監視役)が要ります"), std::string::npos) << out;
    }
    // Only the two words choose whether a save waits for the standby.
    for (const char* word : {"yes", "ON", ""}) {
        std::string out;
        EXPECT_EQ(RunProgram(
                      {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", "env", "SOLVANE_VAR=/nonexistent/var",
                       SOLVANE_ADMIN, "standby", "synchronous", word},
                      &out),
                  2)
            << word;
        EXPECT_NE(out.find("solvane-admin standby synchronous on|off"), std::string::npos) << out;
    }
}

// A care home that names only two machines (the monitor on the server's address, or the monitor
// and the standby on one) is told what it has instead, and no joining file is made.
TEST(EngineOutside, TwoMachinesAreToldWhatTheyGetInsteadAndNothingIsMade) {
    char dir[] = "/tmp/solvane-two-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string var = std::string(dir) + "/var";
    std::filesystem::create_directories(var + "/pg/data");
    std::filesystem::create_directories(var + "/tls");
    std::ofstream(var + "/tls/ca.key") << "the CA's key stands here\n";
    std::ofstream(var + "/admin.state") << "served=10.0.0.1\ncrl_number=1\n";
    for (const auto& [monitor, standby] :
         {std::pair<std::string, std::string>{"10.0.0.1", "10.0.0.2"}, {"10.0.0.2", "10.0.0.2"}}) {
        std::string out;
        EXPECT_EQ(RunProgram({"env", std::string("--chdir=") + dir, "SOLVANE_VAR=" + var, "sh",
                              "-c", "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN, "standby", "prepare",
                              "office-pc", monitor, "spare", standby},
                             &out),
                  1)
            << out;
        EXPECT_NE(out.find("二台だけの施設ではスタンバイは作れません"), std::string::npos) << out;
        EXPECT_NE(out.find("ZENTBackup"), std::string::npos) << out;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().extension(), ".solvane-join") << entry.path();
    }
    std::filesystem::remove_all(dir);
}

// Every file under a folder with its bytes: what a refused command must leave as it was.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        out[e.path().string()] = e.is_regular_file() ? solvane::test::Slurp(e.path()) : "(folder)";
    return out;
}

// The carer's wrong moves: each command of the standby's steps run on a machine it is not for,
// or twice. Every one is refused in Japanese, saying what to do, and changes nothing there.
TEST(EngineOutside, EachStepOnTheWrongMachineIsRefusedAndChangesNothing) {
    char dir[] = "/tmp/solvane-wrong-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string root = dir;
    std::string ca;
    ASSERT_EQ(RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:P-256", "-nodes", "-keyout", root + "/ca.key", "-subj",
                          "/CN=test CA", "-days", "1", "-out", root + "/ca.crt"}),
              0);
    ca = solvane::test::Slurp(root + "/ca.crt");
    ASSERT_FALSE(ca.empty());
    auto write = [](const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0600);
    };
    // The machines as their steps leave them. The monitor and the standby are at loopback
    // addresses (this machine's own) for a second make there; the others at addresses this
    // test's network does not have.
    const std::string engineFiles[] = {"engine/ca.crt", "engine/pgpass", "pg/data/PG_VERSION"};
    auto machine = [&](const std::string& name, std::vector<std::string> files) {
        for (const std::string& f : engineFiles) files.push_back(f);
        for (const std::string& f : files) write(root + "/" + name + "/var/" + f, "kept\n");
    };
    machine("server", {"tls/ca.key", "engine/config/pg_autoctl.cfg"});
    write(root + "/server/var/admin.state",
          "served=10.0.0.1\ncrl_number=1\nengine=monitor;monitor;127.0.0.3\n"
          "engine=server;server;10.0.0.1\nengine=standby;office;127.0.0.2\n");
    machine("monitor", {});
    machine("office", {"joined.conf", "tls/ca.crt"});
    std::filesystem::create_directories(root + "/fresh/var");
    auto joinFile = [&](const std::string& where, const std::string& values) {
        write(root + "/" + where, "# a joining file\nmachine=x\n" + values + ca);
    };
    // The files of the monitor and the standby, and copies of them kept on the machines made.
    for (const std::string at : {"server", "monitor", "office", "fresh"}) {
        joinFile(at + "/monitor.solvane-join", "kind=monitor\naddress=127.0.0.3\n");
        joinFile(at + "/office.solvane-join", "kind=standby\naddress=127.0.0.2\n");
        joinFile(at + "/elsewhere.solvane-join", "kind=monitor\naddress=10.0.0.9\n");
        joinFile(at + "/room.solvane-join", "hosts=10.0.0.1\nuser=machine_room\n");
        joinFile(at + "/server-move.solvane-join", "kind=monitor-move\naddress=10.0.0.1\n");
        joinFile(at + "/monitor-move.solvane-join", "kind=monitor-move\naddress=127.0.0.3\n");
        joinFile(at + "/office-moved.solvane-join", "kind=move\naddress=10.0.0.5\n");
        joinFile(at + "/office-here.solvane-join", "kind=move\naddress=127.0.0.2\n");
    }
    const std::string prepare[] = {"prepare", "monitor", "10.0.0.3", "office", "10.0.0.2"};
    struct Case {
        const char* machine;
        std::vector<std::string> command;
        const char* says;
    };
    const std::string onServer = "サーバーの機械で行います",
                      registerOnServer = "register はサーバーの機械で実行します";
    const Case cases[] = {
        {"office", {std::begin(prepare), std::end(prepare)}, onServer.c_str()},
        {"monitor", {std::begin(prepare), std::end(prepare)}, onServer.c_str()},
        {"fresh", {std::begin(prepare), std::end(prepare)}, onServer.c_str()},
        {"monitor", {"register"}, registerOnServer.c_str()},
        {"office", {"register"}, registerOnServer.c_str()},
        {"server", {"register"}, "もうスタンバイのエンジンに加わっています"},
        {"fresh", {"make", "elsewhere.solvane-join"}, "のための参加ファイルです"},
        {"server", {"make", "elsewhere.solvane-join"}, "のための参加ファイルです"},
        {"fresh", {"make", "room.solvane-join"}, "監視役かスタンバイの参加ファイルではありません"},
        {"server", {"make", "office.solvane-join"}, "もうスタンバイのエンジンに加わっています"},
        {"monitor", {"make", "monitor.solvane-join"}, "もうスタンバイのエンジンに加わっています"},
        {"monitor", {"make", "office.solvane-join"}, "もうスタンバイのエンジンに加わっています"},
        {"office", {"make", "office.solvane-join"}, "もうスタンバイのエンジンに加わっています"},
        {"office", {"make", "monitor.solvane-join"}, "もうスタンバイのエンジンに加わっています"},
        {"fresh", {"stop"}, "スタンバイのエンジンに加わっていません"},
        {"fresh", {"new-monitor", "spare", "10.0.0.4"}, "スタンバイのエンジンに加わっていません"},
        {"monitor", {"new-monitor", "spare", "10.0.0.4"}, "スタンバイのエンジンに加わっていません"},
        {"server", {"new-monitor", "spare", "10.0.0.4"}, "書き込みを受けていません"},
        {"fresh", {"make", "server-move.solvane-join"}, "のための参加ファイルです"},
        {"monitor",
         {"make", "monitor-move.solvane-join"},
         "スタンバイのエンジンに加わっていません"},
        {"fresh", {"move", "office", "10.0.0.5"}, "スタンバイのエンジンに加わっていません"},
        {"monitor", {"move", "office", "10.0.0.5"}, "認証局の鍵がありません"},
        {"office", {"move", "office", "10.0.0.5"}, "認証局の鍵がありません"},
        {"server", {"move", "monitor", "10.0.0.5"}, "new-monitor"},
        {"server", {"make", "office-moved.solvane-join"}, "のための参加ファイルです"},
        {"fresh", {"make", "office-here.solvane-join"}, "スタンバイのエンジンに加わっていません"},
    };
    for (const Case& c : cases) {
        const std::string at = root + "/" + c.machine;
        std::string what = c.machine;
        for (const std::string& a : c.command) what += " " + a;
        const auto before = Tree(at);
        std::vector<std::string> argv = {"env",
                                         "--chdir=" + at,
                                         "SOLVANE_VAR=" + at + "/var",
                                         "sh",
                                         "-c",
                                         "exec \"$0\" \"$@\" 2>&1",
                                         SOLVANE_ADMIN,
                                         "standby"};
        argv.insert(argv.end(), c.command.begin(), c.command.end());
        std::string out;
        EXPECT_EQ(RunProgram(argv, &out), 1) << what << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << what << ": " << out;
        EXPECT_EQ(Tree(at), before) << what << ": " << out;
    }
    std::filesystem::remove_all(root);
}

// The keep-limit of a data node changes its one setting: no password file, role or copy is
// touched (before, the limit changed only by joining the standby again, with new passwords).
TEST(EngineOutside, TheKeepLimitChangesOnlyItsSetting) {
    char dir[] = "/tmp/solvane-keep-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string var = std::string(dir) + "/var";
    std::filesystem::create_directories(var + "/pg/data");
    std::filesystem::create_directories(var + "/engine/config");
    const std::string pgpass = "10.0.0.3:5432:pg_auto_failover:autoctl_server:Kept1\n";
    std::ofstream(var + "/engine/pgpass") << pgpass;
    // The database's folders are the server account's, as on a node.
    if (::geteuid() == 0) {
        ASSERT_EQ(RunProgram({"chown", "-R", "postgres", var + "/pg"}), 0);
        ::chmod(dir, 0755);
        ::chmod(var.c_str(), 0755);
    }
    struct Case {
        const char* size;
        int status;
        const char* says;
    };
    for (const Case& c : {Case{"8GB", 0, "上限を 8GB にしました"},
                          Case{"8 GB", 1, "「8 GB」は大きさではありません"},
                          Case{"GB", 1, "「GB」は大きさではありません"}}) {
        std::string out;
        EXPECT_EQ(RunProgram({"env", "SOLVANE_VAR=" + var, "sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                              SOLVANE_ADMIN, "standby", "keep", c.size},
                             &out),
                  c.status)
            << c.size << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.size << ": " << out;
    }
    const std::string conf = solvane::test::Slurp(var + "/pg/data/standby.conf");
    EXPECT_NE(conf.find("max_slot_wal_keep_size = 8GB"), std::string::npos) << conf;
    // Also what the server keeps whatever the standby needs, which the engine sets larger.
    EXPECT_NE(conf.find("\nwal_keep_size = 8GB"), std::string::npos) << conf;
    EXPECT_EQ(solvane::test::Slurp(var + "/engine/pgpass"), pgpass);
    std::filesystem::remove_all(dir);
}

// The manager's own connection (its ODBC data source, as the machine's joining wrote it) through
// the server's machine lost, the failover, the old server back as the standby, the manager
// started again, and a switchover back: each save lands on the node that takes writes then, the
// connection following by itself, and none is lost.
TEST_F(EngineMachines, TheManagersSavesFollowTheServersLossTheFailoverAndASwitchoverBack) {
    // As the manager starts on the training room's machine: its data source, the drivers' entries
    // with their logs off, its role.
    ::setenv("ODBCINI", (roomVar_ + "/odbc.ini").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root_ + "/room/state").c_str(), 1);
    std::string why;
    ASSERT_TRUE(manager::KeepDriverLogsOff(&why)) << why;
    manager::CDatabase db;
    db.UserName = roomUser_;
    db.ServerHosts = manager::CDBServer().GetServerName();
    ASSERT_EQ(db.ServerHosts, roomHosts_) << "the data source names both data nodes";

    struct Save {
        std::string host, error;
        bool recovery = true;
    };
    int seq = 0;
    const int user = 6000;
    // One save as the manager makes it: a transaction of bound statements; which node took it.
    auto save = [&] {
        Save s;
        ++seq;
        try {
            manager::RunInTransaction(db, [&] {
                manager::CQuery where(&db);
                where.SQL = "SELECT host(inet_server_addr()), pg_is_in_recovery()";
                where.Open();
                s.host = where.Fields(0).AsString();
                s.recovery = where.Fields(1).AsBoolean();
                manager::CQuery run(&db);
                run.SQL =
                    "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                    "HistoryNo, TrainingID, Kind1, Kind2, Level, Speed, Count, ResultMark, "
                    "ResultTime) SELECT CAST(? AS integer), to_char(now(), 'YYYY/MM/DD'), "
                    "to_char(now(), 'HH24:MI:SS'), COALESCE(MAX(HistoryNo), 0) + 1, 4, 1, 2, 1, "
                    "1, 10, 70, CAST(? AS integer) FROM tbl_TrainingHistory WHERE UserID = "
                    "CAST(? AS integer)";
                run.SetParams({std::to_string(user), std::to_string(seq), std::to_string(user)});
                run.ExecSQL();
            });
        } catch (const std::exception& e) {
            s.error = e.what();
        }
        return s;
    };
    std::vector<int> saved;
    // The save worked, on that node, and the engine has it as the one node that takes writes. A
    // node promoted takes saves a moment before its keeper's next report tells the monitor so.
    auto landsOn = [&](const Machine& m, const std::string& step) {
        const Save s = save();
        ASSERT_EQ(s.error, "") << step;
        saved.push_back(seq);
        EXPECT_EQ(s.host, m.node.address) << step;
        EXPECT_FALSE(s.recovery) << step;
        platform::EngineState st;
        const auto theOneThatTakesWrites = [&] {
            st = State();
            platform::EngineState that = st;
            std::erase_if(that.nodes, [&](const auto& n) { return n.name != m.node.name; });
            return platform::WritableNodes(st) == 1 && platform::WritableNodes(that) == 1;
        };
        EXPECT_TRUE(WaitFor(theOneThatTakesWrites, 30))
            << step << ": the engine does not have it as the one node that takes writes\n"
            << platform::EngineStateText(st);
    };

    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(Server(), Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    landsOn(Server(), "before the server's machine is lost");
    if (HasFatalFailure()) return;

    const auto lost = Clock::now();
    PowerCut(Server());
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(Office(), lost) >= 0; }, 400))
        << platform::EngineStateText(State());
    // Its connection went with the server's machine; the next save opens one on the new server.
    landsOn(Office(), "after the failover");
    if (HasFatalFailure()) return;

    StartKeeper(Server());
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("server", "secondary") && NodeIs("office", "primary"); }, 400))
        << platform::EngineStateText(State());
    // Rewound from the office, the old server presents its own certificate from its first start.
    EXPECT_TRUE(CopyNamesOwnFiles(Server(), Server()));
    EXPECT_TRUE(CopyNamesOwnFiles(Office(), Server()));
    // The manager started again: the first machine of its list is the standby now and lets it
    // in, but it is not the one that takes writes.
    db.Close();
    landsOn(Office(), "the manager started again with the old server back as the standby");
    if (HasFatalFailure()) return;

    // The switchover back, asked again when the engine, busy, refused it.
    bool switched = false;
    auto done = [&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); };
    std::string out;
    for (int attempt = 0; attempt < 3 && !switched; ++attempt) {
        const int rc = Admin(Office(), {"standby", "switchover"}, &out);
        switched = WaitFor(done, rc == 0 ? 300 : 30);
    }
    ASSERT_TRUE(switched) << out << platform::EngineStateText(State());
    landsOn(Server(), "after the switchover back");
    if (HasFatalFailure()) return;

    CheckNothingLostAndNeverTwo("the manager's saves: server lost, failover, switchover back");
    out.clear();
    ASSERT_EQ(Sql(Server(), "velmora",
                  "SELECT ResultTime FROM tbl_TrainingHistory WHERE UserID = " +
                      std::to_string(user) + " ORDER BY ResultTime",
                  &out),
              0);
    std::string want;
    for (int n : saved) want += std::to_string(n) + "\n";
    EXPECT_EQ(out, want) << "the manager's saves on the server at the end";
}

// The standby's or the monitor's machine given an address of its own later: the server makes
// that machine's engine certificate for it, in a file that only that machine takes (carried to
// the other by mistake it is refused and changes nothing), and that machine is reached at the
// new address with its certificate checked against it: the standby by the training room's
// programs, the monitor by a data node's engine role.
TEST_F(EngineMachines, AMachineOfTheEngineAtANewAddressGetsItsEngineCertificateFromTheServer) {
    Machine &srv = Server(), &off = Office(), &mon = Monitor();
    struct Case {
        Machine* machine;
        Machine* wrong;  // where its file is carried by mistake first
        std::string added;
        std::function<bool()> reached;
    };
    const Case cases[] = {
        {&off, &mon, "10.58.0.13",
         [&] {
             ReachFromTheRoomAt("10.58.0.13");
             return !HasFailure();
         }},
        {&mon, &off, "10.58.0.14", [&] { return EngineReachesTheMonitorAt(off, "10.58.0.14"); }},
    };
    for (const Case& c : cases) {
        const std::string name = c.machine->node.name, file = name + ".solvane-join";
        SCOPED_TRACE(name);
        ASSERT_EQ(In(*c.machine, {"ip", "addr", "add", c.added + "/24", "dev", "eth0"}), 0);
        std::string out;
        ASSERT_EQ(
            Admin(srv, {"standby", "certificate", name, c.machine->node.address + "," + c.added},
                  &out),
            0)
            << out;
        const std::string wrongCert = solvane::test::Slurp(c.wrong->node.var + "/engine/node.crt");
        Carry(root_ + "/server/" + file, root_ + "/" + c.wrong->node.name + "/" + file, "postgres");
        out.clear();
        EXPECT_NE(Admin(*c.wrong, {"standby", "make", file}, &out), 0) << out;
        EXPECT_EQ(solvane::test::Slurp(c.wrong->node.var + "/engine/node.crt"), wrongCert);
        Carry(root_ + "/" + c.wrong->node.name + "/" + file, root_ + "/" + name + "/" + file,
              "postgres");
        out.clear();
        ASSERT_EQ(Admin(*c.machine, {"standby", "make", file}, &out), 0) << out;
        EXPECT_TRUE(c.reached()) << "not reached at " << c.added;
    }
    EXPECT_TRUE(WaitFor([&] { return NodeIs("office", "secondary"); }, 60))
        << platform::EngineStateText(State());
}

// The standby's machine gets another address while the programs save: the server lets its copy
// in no more and the monitor's checks miss it, so the server goes on alone. Told to the engine,
// it follows again at the new address, presents a certificate for it, and a switchover makes it
// the server there with the first server following it.
TEST_F(EngineMachines, TheStandbysNewAddressIsToldToTheEngineAndItFollowsAndTakesOverThere) {
    Machine &srv = Server(), &off = Office();
    SavesGoOn(srv);
    ASSERT_FALSE(HasFailure());
    const std::string after = "10.58.0.23";
    ASSERT_NO_FATAL_FAILURE(NewAddress(off, after));
    EXPECT_TRUE(WaitFor([&] { return NodeIs("server", "wait_primary"); }, 600))
        << "the server still waits for a standby it cannot reach\n"
        << platform::EngineStateText(State());
    std::string out;
    // Not from the standby, and not for the monitor.
    EXPECT_NE(Admin(off, {"standby", "move", "office", after}, &out), 0) << out;
    out.clear();
    EXPECT_NE(Admin(srv, {"standby", "move", "monitor", after}, &out), 0) << out;
    EXPECT_NE(out.find("new-monitor"), std::string::npos) << out;
    ASSERT_NO_FATAL_FAILURE(TellTheEngine(srv, off, after));
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("server", "primary") && FollowsAt("office", after); }, 600))
        << platform::EngineStateText(State());
    ReachFromTheRoomAt(after);
    // The machine's own login (its programs, its keeper's refresh) is let in from there too.
    out.clear();
    EXPECT_EQ(AsMachineOnTheServer(off, "SELECT 1", &out), 0) << out;
    // The training room's machine takes the new host list at its programs' next start (its
    // refresh); a server a person chose for the client by hand stays.
    const std::string hosts = srv.node.address + "," + after, chosen = "10.58.0.99";
    ASSERT_TRUE(platform::WriteIniString(roomVar_ + "/ZENTClient.ini", "ServerInfo", "ServerName",
                                         chosen, platform::FileMode::Private));
    ASSERT_NO_FATAL_FAILURE(RoomTakesTheHostList(hosts));
    EXPECT_NE(solvane::test::Slurp(roomVar_ + "/odbc.ini").find("= " + hosts + "\n"),
              std::string::npos);
    EXPECT_EQ(
        platform::ReadIniString(roomVar_ + "/registry.ini",
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup", "Host", ""),
        hosts);
    EXPECT_EQ(platform::ReadIniString(roomVar_ + "/ZENTClient.ini", "ServerInfo", "ServerName", ""),
              chosen);
    out.clear();
    ASSERT_EQ(Admin(srv, {"standby", "switchover"}, &out), 0) << out;
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 600))
        << platform::EngineStateText(State());
    // Its programs save on the server of now, at the new address, through what it holds.
    {
        platform::ServerTarget t;
        t.hosts = hosts;
        t.port = "5432";
        t.database = "velmora";
        t.user = roomUser_;
        PGconn* c = platform::ConnectServer(t);
        EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        int no = 0;
        std::string warning;
        PQsetNoticeReceiver(c, KeepWarning, &warning);
        EXPECT_TRUE(PQstatus(c) == CONNECTION_OK && SaveRun(c, 4997, 1, &no, &warning))
            << PQerrorMessage(c) << warning;
        EXPECT_STREQ(PQhost(c), after.c_str());
        PQfinish(c);
    }
    CheckNothingLostAndNeverTwo("the standby's address changed, told to the engine, switched over");
}

// The server's machine gets another address while the programs save: cut off from the monitor
// and its standby, it steps down and the engine makes the standby the server. There, with the
// kit, the old server is told to the engine at its new address, and it follows the new server.
TEST_F(EngineMachines, TheServersNewAddressFailsOverAndTheOldServerFollowsThereOnceTold) {
    Machine &srv = Server(), &off = Office();
    const std::string usb = Stick();
    ASSERT_NO_FATAL_FAILURE(WriteKit(srv, usb + "/solvane.kit"));
    SavesGoOn(srv);
    ASSERT_FALSE(HasFailure());
    const std::string after = "10.58.0.21";
    const auto lost = Clock::now();
    ASSERT_NO_FATAL_FAILURE(NewAddress(srv, after));
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(off, lost) >= 0; }, 600))
        << platform::EngineStateText(State());
    std::cout << "the server's address changed: the first save stored on the standby "
              << FirstSaveOn(off, lost) << " s later\n";
    std::string out;
    const std::string pass = kKitPassphrase;
    Carry(usb + "/solvane.kit", root_ + "/office/solvane.kit", "postgres");
    ASSERT_EQ(Admin(off, {"network", "restore-kit", "solvane.kit"}, &out, {}, &pass), 0) << out;
    ASSERT_NO_FATAL_FAILURE(TellTheEngine(off, srv, after));
    // A machine joined from now on finds both nodes where they are.
    out.clear();
    ASSERT_EQ(Admin(off, {"network", "join", "late"}, &out), 0) << out;
    const std::string late = solvane::test::Slurp(root_ + "/office/late.solvane-join");
    EXPECT_NE(late.find("\nhosts=" + after + "," + off.node.address + "\n"), std::string::npos)
        << late;
    ASSERT_NO_FATAL_FAILURE(RoomTakesTheHostList(after + "," + off.node.address));
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && FollowsAt("server", after); }, 900))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("the server's address changed, the old server told to the engine");
}

// The monitor's machine gets another address: the data nodes look for it at the old one and the
// saves go on without it. As the README says, its var/ is cleared and the server makes a fresh
// monitor of the same name at the new address; both nodes move to it and it is in charge there.
TEST_F(EngineMachines, TheMonitorsNewAddressIsAFreshMonitorThereForBothNodes) {
    Machine &srv = Server(), &off = Office(), &mon = Monitor();
    SavesGoOn(srv);
    ASSERT_FALSE(HasFailure());
    const std::string after = "10.58.0.33";
    // A statement of the standby's engine in flight to the monitor when its address goes: the
    // connection is found dead within seconds (a keeper's own would be held for many minutes).
    platform::EngineNode to = off.node;
    to.monitorAddress = mon.node.address;
    to.monitorUser = platform::MonitorRoleOf(off.node.name);
    std::string held;
    auto inFlight = std::async(std::launch::async, [&] {
        const auto begun = Clock::now();
        Engine(off,
               {"timeout", "50", "psql", "-X", "-q", "-d", platform::MonitorUri(to), "-c",
                "SELECT pg_sleep(45)"},
               &held);
        return Since(begun);
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_NO_FATAL_FAILURE(NewAddress(mon, after));
    EXPECT_LT(inFlight.get(), 35.0) << held;
    CleanStop(mon);
    std::filesystem::remove_all(mon.node.var);
    ASSERT_NO_FATAL_FAILURE(FreshVar(mon));
    std::string out;
    ASSERT_EQ(Admin(srv, {"standby", "new-monitor", "monitor", after}, &out), 0) << out;
    std::cout << out;
    Carry(root_ + "/server/monitor.solvane-join", root_ + "/monitor/monitor.solvane-join",
          "postgres");
    out.clear();
    ASSERT_EQ(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
    StartKeeper(mon);
    out.clear();
    ASSERT_EQ(Admin(srv, {"standby", "make", "server.solvane-join"}, &out), 0) << out;
    Carry(root_ + "/server/office.solvane-join", root_ + "/office/office.solvane-join", "postgres");
    out.clear();
    ASSERT_EQ(Admin(off, {"standby", "make", "office.solvane-join"}, &out), 0) << out;
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 600))
        << platform::EngineStateText(State());
    CheckNothingLostAndNeverTwo("the monitor's address changed, a fresh monitor there");
}

// A machine kept for the monitor alone logs in to the server with a role of its own (its
// password, the revocation list its keeper asks for) that reads and writes none of the programs'
// tables; the standby's machine, which runs the programs too, does both.
TEST_F(EngineMachines, TheMonitorOnlyMachinesRoleTouchesNoTableOfThePrograms) {
    const std::string tables = ProgramsTables();
    ASSERT_FALSE(HasFailure());
    const std::string statements[] = {"SELECT count(*) FROM ",
                                      "INSERT INTO %t SELECT * FROM %t LIMIT 0"};
    for (const auto& [m, programs] :
         {std::pair<Machine*, bool>{&Monitor(), false}, {&Office(), true}}) {
        SCOPED_TRACE(m->node.name);
        std::string out;
        ASSERT_EQ(AsMachineOnTheServer(*m, "SELECT current_user", &out), 0) << out;
        EXPECT_EQ(out, programs ? "velmora\n" : "machine_" + m->node.name + "\n");
        std::istringstream list(tables);
        int tried = 0;
        for (std::string table; std::getline(list, table);)
            for (std::string sql : statements) {
                if (sql.find("%t") == std::string::npos) sql += "%t";
                for (size_t at; (at = sql.find("%t")) != std::string::npos;)
                    sql.replace(at, 2, table);
                out.clear();
                EXPECT_EQ(AsMachineOnTheServer(*m, "BEGIN; " + sql + "; ROLLBACK", &out) == 0,
                          programs)
                    << sql << "\n"
                    << out;
                ++tried;
            }
        EXPECT_GT(tried, 20);
    }
    std::string out;
    EXPECT_EQ(Admin(Monitor(), {"network", "refresh"}, &out), 0) << out;
}

// The monitor's machine dies: its whole var/ gone while the programs save on the server of now
// (the standby after a switchover, which holds no CA key of its own). The data nodes serve on
// without it. The CA comes back to that machine from the recovery kit, a fresh machine becomes
// the monitor and both data nodes move to it through the engine, each step the README's command
// on its own machine; then the new monitor handles a failover (a power cut of the server).
TEST_F(EngineMachines, TheMonitorsDiskDiesAndAFreshMachineBecomesTheMonitorFromTheKit) {
    Machine &srv = Server(), &off = Office(), &mon = Monitor();
    std::string out;
    const std::string usb = Stick();
    ASSERT_NO_FATAL_FAILURE(WriteKit(srv, usb + "/solvane.kit"));
    const std::string pass = kKitPassphrase;
    ASSERT_EQ(Admin(srv, {"standby", "switchover"}, &out), 0) << out;
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 300))
        << platform::EngineStateText(State());
    const std::string lostCert = KeepNodeCertificate(mon.node.var, root_ + "/lost-monitor.crt");
    // What the dead disk holds, as whoever picks it up finds it: the machine's login to the
    // server, which lets it in until the new monitor is made.
    const std::string lostDisk = KeepLogin(mon.node.var, root_ + "/lost-monitor-disk");
    ASSERT_EQ(AsMachineOnTheServer(mon, "SELECT 1", &out, lostDisk), 0) << out;

    const auto lost = DiskDies(mon, off);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(WaitFor([&] { return SavesOn(off, lost) > 200; }, 60))
        << "the saves stopped with the monitor's machine";

    // The kit to the server of now; the fresh machine an empty var/ of its own.
    Carry(usb + "/solvane.kit", root_ + "/office/solvane.kit", "postgres");
    ASSERT_EQ(Admin(off, {"network", "restore-kit", "solvane.kit"}, &out, {}, &pass), 0) << out;
    ASSERT_NO_FATAL_FAILURE(FreshVar(mon));
    out.clear();
    ASSERT_EQ(Admin(off, {"standby", "new-monitor", "spare-pc", mon.node.address}, &out), 0) << out;
    std::cout << out;
    // From the lost machine's address (the fresh monitor's, here) the dead disk's password
    // opens nothing on either data node.
    for (const Machine* node : {&off, &srv}) {
        std::string refused;
        EXPECT_NE(AsMachineOnTheServer(mon, "SELECT 1", &refused, lostDisk, node), 0)
            << node->node.name << ": " << refused;
    }
    Carry(root_ + "/office/spare-pc.solvane-join", root_ + "/monitor/spare-pc.solvane-join",
          "postgres");
    // While the file is carried, the standby's keeper takes the new machine's access rule from
    // the server's database (its first host in the file's list turns a machine it does not let
    // in away).
    EXPECT_TRUE(WaitFor(
        [&] {
            std::string let;
            Sql(srv, "postgres",
                "SELECT pg_conf_load_time() > (pg_stat_file('pg_hba.conf')).modification AND "
                "EXISTS (SELECT 1 FROM pg_hba_file_rules WHERE 'machine_spare-pc' = "
                "ANY(user_name))",
                &let);
            return let == "t\n";
        },
        60));
    out.clear();
    ASSERT_EQ(Admin(mon, {"standby", "make", "spare-pc.solvane-join"}, &out), 0) << out;
    std::cout << out;
    StartKeeper(mon);
    // The server of now first, then the standby. A copy of its file kept, as a carer may.
    std::filesystem::copy_file(root_ + "/office/office.solvane-join",
                               root_ + "/office/kept.solvane-join");
    ASSERT_EQ(RunProgram({"chown", "postgres", root_ + "/office/kept.solvane-join"}), 0);
    out.clear();
    ASSERT_EQ(Admin(off, {"standby", "make", "office.solvane-join"}, &out), 0) << out;
    std::cout << out;
    Carry(root_ + "/office/server.solvane-join", root_ + "/server/server.solvane-join", "postgres");
    out.clear();
    ASSERT_EQ(Admin(srv, {"standby", "make", "server.solvane-join"}, &out), 0) << out;
    std::cout << out;
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 300))
        << platform::EngineStateText(State());
    std::cout << "the monitor's machine lost: both nodes on the new monitor " << Since(lost)
              << " s later; the longest save meanwhile took " << LongestSave(lost) << " s\n";
    EXPECT_LT(LongestSave(lost), 5.0) << "a save waited while the monitor was away";
    // The kept copy's password no longer lets anyone in as the node's role on the new monitor;
    // used again, it is refused and the node goes on reporting there.
    out.clear();
    EXPECT_EQ(Admin(off, {"standby", "make", "kept.solvane-join"}, &out), 1) << out;
    EXPECT_NE(out.find("もう使われたか"), std::string::npos) << out;
    EXPECT_TRUE(
        WaitFor([&] { return NodeIs("office", "primary") && NodeIs("server", "secondary"); }, 30))
        << platform::EngineStateText(State());
    // The lost monitor's certificate, gone with a disk nobody holds, is refused by both nodes.
    for (const Machine* judge : {&off, &srv})
        EXPECT_FALSE(EngineTakes(*judge, lostCert)) << judge->node.name;
    // The kit written again holds the new monitor.
    ASSERT_NO_FATAL_FAILURE(WriteKit(off, usb + "/new.kit"));
    std::string kit;
    ASSERT_EQ(platform::Unseal(solvane::test::Slurp(usb + "/new.kit"),
                               pass.substr(0, pass.size() - 1), kit),
              platform::SealedOpen::Opened);
    EXPECT_NE(kit.find("engine=monitor;spare-pc;" + mon.node.address + "\n"), std::string::npos);

    // The new monitor is in charge: the server of now loses its power, the other takes over.
    const auto cut = Clock::now();
    PowerCut(off);
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(srv, cut) >= 0; }, 400))
        << platform::EngineStateText(State());
    std::cout << "failover by the new monitor: the first save on the old server "
              << FirstSaveOn(srv, cut) << " s after the power cut\n";
    CheckNothingLostAndNeverTwo("the monitor's disk gone, a fresh monitor, then a failover");
}

// What a lost machine's holder could stand up: a server at the training room's address that
// presents the lost machine's certificate to whoever connects, and notes how each handshake went.
class CPosingServer {
public:
    CPosingServer(const std::string& keyAndCertificate, const std::string& folder) {
        const std::string both = solvane::test::Slurp(keyAndCertificate);
        const size_t cert = both.find("-----BEGIN CERTIFICATE-----");
        std::ofstream(folder + "/posing.key") << both.substr(0, cert);
        std::ofstream(folder + "/posing.crt") << both.substr(cert);
        log_ = folder + "/posing.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("python3", "python3", FAKE_TLS_SERVER, (folder + "/posing.crt").c_str(),
                     (folder + "/posing.key").c_str(),
                     solvane::test::EngineHost::kTrainingRoom.c_str(), "5432", log_.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~CPosingServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Listening() const {
        return WaitFor([&] { return Log().find("listening") != std::string::npos; }, 60);
    }
    std::string Log() const { return solvane::test::Slurp(log_); }

private:
    pid_t pid_ = -1;
    std::string log_;
};

// Whether a connection from the machine, checking the server against that CA and revocation list
// (each node checks peers with its engine's, its programs check their server with the
// installation's), got through the handshake with the posing server.
bool HandshakeFrom(const Machine& m, const CPosingServer& posing, const std::string& ca,
                   const std::string& crl) {
    const size_t before = posing.Log().size();
    std::string out;
    solvane::test::EngineHost::In(
        m,
        {"env", "PGSSLMODE=verify-full", "PGSSLROOTCERT=" + ca, "PGSSLCRL=" + crl,
         "PGCONNECT_TIMEOUT=3", "psql", "-X", "-w", "-h", solvane::test::EngineHost::kTrainingRoom,
         "-p", "5432", "-U", "lost", "-d", "velmora", "-c", "SELECT 1"},
        &out);
    std::string since;
    WaitFor(
        [&] {
            since = posing.Log().substr(before);
            return since.find("received") != std::string::npos ||
                   since.find("handshake-failed") != std::string::npos;
        },
        30);
    return since.find("received") != std::string::npos;
}

// A training room's machine lost after a failover, while the old server, back, is the standby:
// its certificate taken back on the server of now is refused by both data nodes once they trade
// places again, by their engines and by their programs, and the old server, taking writes again,
// gives the joined machines that list.
TEST_F(EngineMachines, AMachineShutOutAfterAFailoverIsRefusedByBothNodesAfterTheSwitchoverBack) {
    Machine &srv = Server(), &off = Office();
    std::string out;
    ASSERT_EQ(Admin(srv, {"network", "join", "lost", "--from", kTrainingRoom}, &out), 0) << out;
    ASSERT_EQ(Admin(srv, {"network", "certificate", "lost", "lost.pem", kTrainingRoom}, &out), 0)
        << out;
    ASSERT_NO_FATAL_FAILURE(WriteKit(srv, root_ + "/office/solvane.kit"));
    const std::string pass = kKitPassphrase;
    const std::string lostCert = root_ + "/server/lost.pem";
    CPosingServer posing(lostCert, root_);
    ASSERT_TRUE(posing.Listening()) << posing.Log();
    // Each node's two lists, and whether they take the lost machine's certificate.
    const auto lists = [](const Machine& m) {
        return std::vector<std::pair<std::string, std::string>>{
            {m.node.var + "/engine/ca.crt", m.node.var + "/engine/crl.pem"},
            {m.node.var + "/tls/ca.crt", m.node.var + "/tls/crl.pem"}};
    };
    const auto takes = [&](const std::pair<std::string, std::string>& list) {
        std::string said;
        return RunProgram({"openssl", "verify", "-crl_check", "-CAfile", list.first, "-CRLfile",
                           list.second, lostCert},
                          &said) == 0;
    };
    for (const Machine* m : {&srv, &off})
        for (const auto& list : lists(*m)) {
            ASSERT_TRUE(takes(list)) << m->node.name << " " << list.second;
            ASSERT_TRUE(HandshakeFrom(*m, posing, list.first, list.second))
                << m->node.name << " " << list.second << "\n"
                << posing.Log();
        }

    StartSampler();
    StartWriters();
    ASSERT_TRUE(
        WaitFor([&] { return SavesOn(srv, Clock::now() - std::chrono::hours(1)) > 50; }, 30));
    const auto lost = Clock::now();
    PowerCut(srv);
    ASSERT_TRUE(WaitFor([&] { return FirstSaveOn(off, lost) >= 0; }, 400))
        << platform::EngineStateText(State());
    StartKeeper(srv);
    ASSERT_TRUE(
        WaitFor([&] { return NodeIs("server", "secondary") && NodeIs("office", "primary"); }, 400))
        << platform::EngineStateText(State());

    // On the server of now, with the CA from the kit: the lost machine shut out.
    ASSERT_EQ(Admin(off, {"network", "restore-kit", "solvane.kit"}, &out, {}, &pass), 0) << out;
    out.clear();
    ASSERT_EQ(Admin(off, {"network", "revoke", "lost"}, &out), 0) << out;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const auto& list : lists(srv))
                if (takes(list)) return false;
            return true;
        },
        60))
        << "the old server, the standby now, still takes the certificate taken back";

    bool switched = false;
    auto done = [&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); };
    for (int attempt = 0; attempt < 3 && !switched; ++attempt) {
        const int rc = Admin(off, {"standby", "switchover"}, &out);
        switched = WaitFor(done, rc == 0 ? 300 : 30);
    }
    ASSERT_TRUE(switched) << out << platform::EngineStateText(State());
    for (const Machine* m : {&srv, &off})
        for (const auto& list : lists(*m)) {
            EXPECT_FALSE(takes(list)) << m->node.name << " " << list.second;
            EXPECT_FALSE(HandshakeFrom(*m, posing, list.first, list.second))
                << m->node.name << " " << list.second << "\n"
                << posing.Log();
        }
    // A joined machine's refresh asks the node that takes writes: the old server again.
    ASSERT_EQ(RunProgram({"env", "SOLVANE_VAR=" + roomVar_, "SOLVANE_ROOT=" SOLVANE_SOURCE_DIR,
                          SOLVANE_ADMIN, "network", "refresh"},
                         &out),
              0)
        << out;
    EXPECT_NE(RunProgram({"openssl", "verify", "-crl_check", "-CAfile", roomVar_ + "/tls/ca.crt",
                          "-CRLfile", roomVar_ + "/tls/crl.pem", lostCert}),
              0)
        << "the training room's machine still takes the certificate taken back";
    CheckNothingLostAndNeverTwo("a machine shut out after a failover, and the switchover back");
}

// Machines let in while the keepers keep each node's access rules as the database holds them
// (a round every few seconds, here one after the other without a pause): each machine's rule is
// in the server's file as soon as its joining file is made, never put back to the old rules by a
// round that read them before the change.
TEST_F(EngineMachines, MachinesLetInWhileTheKeepersKeepTheRulesAreLetInAtOnce) {
    std::atomic<bool> keeping{true};
    std::atomic<int> rounds{0};
    std::thread keeper([&] {
        for (std::string said; keeping; ++rounds) Admin(Server(), {"standby", "access"}, &said);
    });
    const std::string hbaFile = platform::EnginePgData(Server().node) + "/pg_hba.conf";
    for (int i = 0; i < 12; ++i) {
        const std::string address = "10.58.0." + std::to_string(150 + i);
        std::string out;
        EXPECT_EQ(Admin(Server(),
                        {"network", "join", "late" + std::to_string(i), "--from", address}, &out),
                  0)
            << out;
        EXPECT_NE(solvane::test::Slurp(hbaFile).find(" " + address + "/32 "), std::string::npos)
            << "machine " << i << " joined but not let in";
    }
    keeping = false;
    keeper.join();
    EXPECT_GT(rounds.load(), 12) << "the keepers' rounds ran beside the joins";
}

}  // namespace

int main(int argc, char** argv) {
    gNoNetwork = solvane::test::MakeOwnNetwork();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
