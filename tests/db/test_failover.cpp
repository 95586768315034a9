// The live copy on the failover engine, three machines on one host: the server, the standby and
// the monitor, each in a network namespace of its own on one bridge in this process's own
// network (the training room's machines live here). Each test runs one sequence of what power,
// cables and a carer do, with a sampler that asks every node every 100 ms whether a save would be
// acknowledged there (at most one node may say yes at any sample) and 16 writers saving runs as
// the client does (on the training room's machines and on the two data nodes' own), and checks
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

#include "platform/Failoverengine.h"
#include "platform/Serverlink.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"
#include "tests/support/Waits.h"

namespace {

std::string gNoNetwork;  // why this host cannot give the test networks of its own; empty: it can

const std::string kRoot = SOLVANE_SOURCE_DIR;
const std::string kTrainingRoom = "10.58.0.100";
constexpr int kWriters = 16;
constexpr auto kTick = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;
using solvane::test::RunProgram;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Waits for a condition; false when it never held. Each look asks the engine: five a second.
const solvane::test::Wait WaitFor{60, solvane::test::Sleeping(std::chrono::milliseconds(200))};

struct Machine {
    std::string ns, link;  // its namespace, and its cable's end on the bridge here
    platform::EngineNode node;
    pid_t keeper = -1;
};

// What a save told its writer.
struct Ack {
    int historyNo = 0, seq = 0;
    std::string host;
    Clock::time_point at;
};

// The client's save: the patient's next number and the run in one transaction.
bool SaveRun(PGconn* conn, int user, int seq, int* no, std::string* warning) {
    auto ok = [&](PGresult* r, ExecStatusType want) {
        const bool good = PQresultStatus(r) == want;
        PQclear(r);
        return good;
    };
    if (!ok(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK)) return false;
    const std::string u = std::to_string(user), s = std::to_string(seq);
    const char* lock[] = {u.c_str()};
    if (!ok(PQexecParams(conn, "SELECT pg_advisory_xact_lock(1, $1::int)", 1, nullptr, lock,
                         nullptr, nullptr, 0),
            PGRES_TUPLES_OK))
        return false;
    PGresult* r = PQexecParams(conn,
                               "SELECT COALESCE(MAX(HistoryNo), 0) + 1 FROM tbl_TrainingHistory "
                               "WHERE UserID = $1::int",
                               1, nullptr, lock, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
        PQclear(r);
        return false;
    }
    *no = std::atoi(PQgetvalue(r, 0, 0));
    PQclear(r);
    const std::string n = std::to_string(*no);
    const char* values[] = {u.c_str(), n.c_str(), s.c_str()};
    if (!ok(PQexecParams(conn,
                         "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                         "HistoryNo, TrainingID, Kind1, Kind2, Level, Speed, Count, ResultMark, "
                         "ResultTime) VALUES ($1::int, to_char(now(), 'YYYY/MM/DD'), "
                         "to_char(now(), 'HH24:MI:SS'), $2::int, 4, 1, 2, 1, 1, 10, 70, $3::int)",
                         3, nullptr, values, nullptr, nullptr, 0),
            PGRES_COMMAND_OK))
        return false;
    warning->clear();
    return ok(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK) && warning->empty();
}

// A commit whose wait for the standby was cut short is stored only where it was made: the
// server says so in a warning, and the save was not acknowledged.
void KeepWarning(void* arg, const PGresult* r) {
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && std::strcmp(severity, "WARNING") == 0)
        *static_cast<std::string*>(arg) = PQresultErrorMessage(r);
}

class EngineMachines : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoNetwork.empty()) GTEST_SKIP() << gNoNetwork;
        if (RunProgram({"pg_autoctl", "--version"}) != 0)
            GTEST_SKIP() << "pg_autoctl is not installed (scripts/run installs it)";
        char dir[] = "/tmp/solvane-engine-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        root_ = dir;
        ::chmod(root_.c_str(), 0755);
        // The engine's tools talk a great deal on stderr: into a file of the test's, so that
        // what a failure says is not buried (its tail is shown when the test fails).
        savedStderr_ = ::dup(2);
        const int log = ::open((root_ + "/output.log").c_str(),
                               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(log, 2);
        ::close(log);
        const std::string pid = std::to_string(::getpid());
        bridge_ = "fbr" + pid;
        ASSERT_EQ(Ip({"link", "add", bridge_, "type", "bridge"}), 0);
        ASSERT_EQ(Ip({"addr", "add", kTrainingRoom + "/24", "dev", bridge_}), 0);
        ASSERT_EQ(Ip({"link", "set", bridge_, "up"}), 0);
        struct Plan {
            const char* name;
            const char* address;
        };
        for (const Plan& p : {Plan{"server", "10.58.0.1"}, Plan{"office", "10.58.0.2"},
                              Plan{"monitor", "10.58.0.3"}}) {
            Machine m;
            m.ns = std::string("fo-") + p.name + "-" + pid;
            m.link = std::string("fv") + p.name[0] + pid;
            m.node.var = root_ + "/" + p.name + "/var";
            m.node.name = p.name;
            m.node.address = p.address;
            m.node.monitorAddress = "10.58.0.3";
            ASSERT_EQ(RunProgram({"ip", "netns", "add", m.ns}), 0);
            machines_.push_back(m);
            Machine& made = machines_.back();
            ASSERT_EQ(In(made, {"ip", "link", "set", "lo", "up"}), 0);
            ASSERT_EQ(Ip({"link", "add", made.link, "type", "veth", "peer", "name", "eth0", "netns",
                          made.ns}),
                      0);
            ASSERT_EQ(Ip({"link", "set", made.link, "master", bridge_, "up"}), 0);
            ASSERT_EQ(
                In(made, {"ip", "addr", "add", std::string(p.address) + "/24", "dev", "eth0"}), 0);
            ASSERT_EQ(In(made, {"ip", "link", "set", "eth0", "up"}), 0);
        }
        for (Machine& m : machines_) {
            const std::string folder = root_ + "/" + m.node.name;
            std::filesystem::create_directories(m.node.var);
            ASSERT_EQ(RunProgram({"chown", "-R", "postgres", folder}), 0);
            ::chmod(folder.c_str(), 0755);
            ::chmod(m.node.var.c_str(), 0700);
        }
        const auto formed = Clock::now();
        Form();
        if (HasFatalFailure()) return;
        std::cout << "engine formed in " << Since(formed) << " s\n";
    }

    void TearDown() override {
        StopWriters();
        for (Machine& m : machines_) {
            PowerCut(m);
            RunProgram({"ip", "netns", "del", m.ns});
        }
        if (!bridge_.empty()) Ip({"link", "del", bridge_});
        if (savedStderr_ >= 0) {
            ::dup2(savedStderr_, 2);
            ::close(savedStderr_);
        }
        if (HasFailure() && !lastRefusal_.empty())
            std::cout << "a writer's last refused connection: " << lastRefusal_ << "\n";
        if (HasFailure())
            for (const char* log :
                 {"output.log", "server.keeper.log", "office.keeper.log", "monitor.keeper.log"})
                ShowTail(root_ + "/" + log);
        if (!root_.empty() && !HasFailure())
            std::filesystem::remove_all(root_);
        else if (!root_.empty())
            std::cout << "the machines' folders are kept for a look: " << root_ << "\n";
    }

    static void ShowTail(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const size_t from = lines.size() > 40 ? lines.size() - 40 : 0;
        std::cout << "--- the end of " << path << "\n";
        for (size_t i = from; i < lines.size(); ++i) std::cout << lines[i] << "\n";
    }

    Machine& Server() { return machines_[0]; }
    Machine& Office() { return machines_[1]; }
    Machine& Monitor() { return machines_[2]; }

    static int Ip(std::vector<std::string> args) {
        args.insert(args.begin(), "ip");
        return RunProgram(args);
    }
    static int In(const Machine& m, std::vector<std::string> argv, std::string* out = nullptr) {
        argv.insert(argv.begin(), {"ip", "netns", "exec", m.ns});
        return RunProgram(argv, out);
    }
    // argv as the database's account on the machine, in the environment of a command a person
    // gives there.
    static std::vector<std::string> AsEngine(const Machine& m,
                                             const std::vector<std::string>& argv) {
        std::vector<std::string> all = {"ip",       "netns", "exec", m.ns, "runuser",  "-u",
                                        "postgres", "--",    "env",  "-i", "--chdir=/"};
        for (const std::string& e : platform::EngineCommandEnvironment(m.node)) all.push_back(e);
        all.insert(all.end(), argv.begin(), argv.end());
        return all;
    }
    static int Engine(const Machine& m, const std::vector<std::string>& argv,
                      std::string* out = nullptr, const std::string* input = nullptr) {
        return RunProgram(AsEngine(m, argv), out, input);
    }
    // The administration program on the machine, as the installation's account there, from the
    // machine's own folder (where a joining file is made); what it says (both streams) in *out.
    int Admin(const Machine& m, const std::vector<std::string>& args, std::string* out,
              const std::vector<std::string>& env = {}, const std::string* input = nullptr) {
        std::vector<std::string> argv = {"ip",
                                         "netns",
                                         "exec",
                                         m.ns,
                                         "runuser",
                                         "-u",
                                         "postgres",
                                         "--",
                                         "env",
                                         "--chdir=" + root_ + "/" + m.node.name,
                                         "SOLVANE_VAR=" + m.node.var,
                                         "SOLVANE_ROOT=" + kRoot,
                                         "PG_FSYNC=off"};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN});
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, out, input);
    }
    // SQL through the machine's own socket as the database superuser.
    static int Sql(const Machine& m, const std::string& db, const std::string& sql,
                   std::string* out = nullptr) {
        return Engine(
            m, {"psql", "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-p", "5432", "-d", db},
            out, &sql);
    }

    // The keeper of the machine, started as the machine's service starts it.
    void StartKeeper(Machine& m) {
        const std::vector<std::string> argv = {"ip",
                                               "netns",
                                               "exec",
                                               m.ns,
                                               "runuser",
                                               "-u",
                                               "postgres",
                                               "--",
                                               "env",
                                               "SOLVANE_VAR=" + m.node.var,
                                               "SOLVANE_ROOT=" + kRoot,
                                               SOLVANE_ADMIN,
                                               "standby",
                                               "keeper"};
        const std::string log = root_ + "/" + m.node.name + ".keeper.log";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> a;
            for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            ::execvp(a[0], a.data());
            ::_exit(127);
        }
        m.keeper = pid;
    }
    // Every process of the machine killed at once, as a power cut ends them.
    void PowerCut(Machine& m) {
        std::string pids;
        RunProgram({"ip", "netns", "pids", m.ns}, &pids);
        std::istringstream in(pids);
        for (int p; in >> p;)
            if (p != ::getpid()) ::kill(p, SIGKILL);
        if (m.keeper > 0) ::waitpid(m.keeper, nullptr, 0);
        m.keeper = -1;
    }
    // The machine shut down as a person does: the keeper stops its database and ends.
    void CleanStop(Machine& m) {
        EXPECT_EQ(Engine(m, platform::StopArguments(m.node)), 0);
        EXPECT_TRUE(WaitFor([&] { return ::waitpid(m.keeper, nullptr, WNOHANG) == m.keeper; }, 60))
            << "the machine's service went on after its keeper stopped cleanly";
        m.keeper = -1;
    }
    void Cable(Machine& m, bool in) {
        EXPECT_EQ(Ip({"link", "set", m.link, in ? "up" : "down"}), 0);
    }

    platform::EngineState State() {
        std::string out;
        Engine(Monitor(), platform::ShowStateArguments(Monitor().node), &out);
        return platform::ParseEngineState(out);
    }
    // Whether the engine reports the node in that state, reported and assigned.
    bool NodeIs(const std::string& name, const std::string& want) {
        const platform::EngineState st = State();
        for (const auto& n : st.nodes)
            if (n.name == name) return n.reported == want && n.assigned == want;
        return false;
    }

    // A joining file carried to the machine that uses it, as a person carries it: its own
    // account's file there, readable by that account alone.
    static void Carry(const std::string& from, const std::string& to, const std::string& owner) {
        ASSERT_TRUE(std::filesystem::exists(from)) << from;
        std::filesystem::copy_file(from, to);
        std::filesystem::remove(from);
        ::chmod(to.c_str(), 0600);
        ASSERT_EQ(RunProgram({"chown", owner, to}), 0);
    }

    // The three machines made as the README makes them: the server's installation, its joining
    // files for the monitor and the standby, each machine made from its own; then a machine of
    // the training room joined, whose password file and host list the writers use.
    void Form() {
        Machine &srv = Server(), &mon = Monitor(), &off = Office();
        const std::string var = srv.node.var;
        std::string out;
        ASSERT_EQ(Admin(srv, {"cluster", "passwords", var, "5432"}, &out), 0) << out;
        const std::string super = "PGSUPERPASSFILE=" + var + "/pgpass.postgres";
        ASSERT_EQ(Admin(srv, {"cluster", "init", var + "/pg", "5432"}, &out, {super}), 0) << out;
        ASSERT_EQ(Admin(srv, {"cluster", "start", var + "/pg"}, &out), 0) << out;
        std::string hash;
        const std::string adminPassword = "admin1";
        ASSERT_EQ(RunProgram({SOLVANE_HASHPW}, &hash, &adminPassword), 0);
        ASSERT_EQ(Admin(srv, {"cluster", "load", var + "/pg", "velmora"}, &out,
                        {super, "PGPASSFILE=" + var + "/pgpass"}, &hash),
                  0)
            << out;
        ASSERT_EQ(Admin(srv, {"network", "serve", srv.node.address}, &out), 0) << out;
        ASSERT_EQ(
            Admin(srv,
                  {"standby", "prepare", "monitor", mon.node.address, "office", off.node.address},
                  &out),
            0)
            << out;
        std::cout << out;
        for (const Machine* m : {&mon, &off})
            Carry(root_ + "/server/" + m->node.name + ".solvane-join",
                  root_ + "/" + m->node.name + "/" + m->node.name + ".solvane-join", "postgres");
        if (HasFatalFailure()) return;
        // No file carries the database superuser's password.
        const std::string superPassword = SuperuserPassword();
        ASSERT_FALSE(superPassword.empty());
        for (const Machine* m : {&mon, &off})
            EXPECT_EQ(solvane::test::Slurp(root_ + "/" + m->node.name + "/" + m->node.name +
                                           ".solvane-join")
                          .find(superPassword),
                      std::string::npos)
                << m->node.name;

        ASSERT_EQ(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out), 0) << out;
        std::cout << out;
        StartKeeper(mon);
        ASSERT_EQ(Admin(srv, {"standby", "register"}, &out), 0) << out;
        std::cout << out;
        StartKeeper(srv);
        ASSERT_TRUE(WaitFor([&] { return NodeIs("server", "single"); }, 180))
            << platform::EngineStateText(State());
        ASSERT_TRUE(WaitFor([&] { return Sql(srv, "velmora", "SELECT 1") == 0; }, 60));
        // The sampler's own table, where a write that would be acknowledged is tried.
        ASSERT_EQ(Sql(srv, "velmora", "CREATE TABLE probe (at timestamptz)", &out), 0) << out;
        out.clear();
        ASSERT_EQ(Admin(off, {"standby", "make", "office.solvane-join"}, &out), 0) << out;
        std::cout << out;
        // The copy's progress, told in Japanese, and the checkpoint it waits for asked for at once.
        EXPECT_NE(out.find("コピー中: 100%"), std::string::npos) << out;
        EXPECT_NE(out.find("すぐに済ませるよう頼みました"), std::string::npos) << out;
        StartKeeper(off);
        ASSERT_TRUE(WaitFor(
            [&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); }, 300))
            << platform::EngineStateText(State());
        // Neither engine's node lets anyone in by `trust`.
        for (const Machine* m : {&srv, &off, &mon}) {
            const std::string hba =
                solvane::test::Slurp(platform::EnginePgData(m->node) + "/pg_hba.conf");
            EXPECT_FALSE(hba.empty()) << m->node.name;
            EXPECT_EQ(hba.find("trust"), std::string::npos) << m->node.name << ":\n" << hba;
        }

        // A machine of the training room, joined after the standby was made.
        ASSERT_EQ(Admin(srv, {"network", "join", "room"}, &out), 0) << out;
        const std::string roomVar = root_ + "/room/var";
        std::filesystem::create_directories(roomVar);
        Carry(root_ + "/server/room.solvane-join", root_ + "/room/room.solvane-join", "root");
        if (HasFatalFailure()) return;
        ASSERT_EQ(RunProgram({"env", "SOLVANE_VAR=" + roomVar, "SOLVANE_ROOT=" + kRoot, "sh", "-c",
                              "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN, "network", "apply-join",
                              root_ + "/room/room.solvane-join"},
                             &out),
                  0)
            << out;
        const std::string joined = solvane::test::Slurp(roomVar + "/joined.conf");
        // Its programs name both data nodes (and take the one that takes writes).
        EXPECT_NE(joined.find("hosts=" + srv.node.address + "," + off.node.address),
                  std::string::npos)
            << joined;
        for (const std::string& line : {std::string("hosts="), std::string("user=")}) {
            const size_t at = joined.find(line);
            ASSERT_NE(at, std::string::npos) << joined;
            (line == "hosts=" ? roomHosts_ : roomUser_) =
                joined.substr(at + line.size(), joined.find('\n', at) - at - line.size());
        }
        ::setenv("PGPASSFILE", (roomVar + "/pgpass").c_str(), 1);
        ::setenv("PGSSLROOTCERT", (roomVar + "/tls/ca.crt").c_str(), 1);
    }

    // The superuser's password of the server's installation (its own file on the server).
    std::string SuperuserPassword() {
        const std::string text = solvane::test::Slurp(Server().node.var + "/pgpass.postgres");
        const size_t at = text.rfind(':');
        return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at) - at - 1);
    }

    // --- the sampler and the writers -----------------------------------------------------

    // Whether a save on the node would be acknowledged now: a write there commits, and its
    // wait for the standby (when the engine asks for one) ends. One connection per node through
    // its own socket, made again when it is lost.
    static bool TakesWrites(const Machine& m, const std::string& password, PGconn*& c) {
        if (c && PQstatus(c) != CONNECTION_OK) {
            PQfinish(c);
            c = nullptr;
        }
        if (!c) {
            // The node's own loopback, in its namespace (this thread only).
            const int fd = ::open(("/var/run/netns/" + m.ns).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return false;
            ::close(fd);
            const char* keys[] = {"host",     "port",    "user",
                                  "password", "dbname",  "connect_timeout",
                                  "sslmode",  "options", nullptr};
            const char* values[] = {"127.0.0.1", "5432", "postgres", password.c_str(),
                                    "velmora",   "2",    "disable",  "-c statement_timeout=90",
                                    nullptr};
            c = PQconnectdbParams(keys, values, 0);
            if (PQstatus(c) != CONNECTION_OK) return false;
        }
        std::string warning;
        PQsetNoticeReceiver(c, KeepWarning, &warning);
        PGresult* r = PQexec(c, "INSERT INTO probe VALUES (now())");
        const bool yes = PQresultStatus(r) == PGRES_COMMAND_OK && warning.empty();
        PQclear(r);
        PQsetNoticeReceiver(
            c, [](void*, const PGresult*) {}, nullptr);
        return yes;
    }

    void StartSampler() {
        sampling_ = true;
        const std::string password = SuperuserPassword();
        sampler_ = std::thread([this, password] {
            PGconn* server = nullptr;
            PGconn* office = nullptr;
            while (sampling_) {
                const auto tick = Clock::now();
                auto a = std::async(std::launch::async,
                                    [&] { return TakesWrites(Server(), password, server); });
                auto b = std::async(std::launch::async,
                                    [&] { return TakesWrites(Office(), password, office); });
                const bool sa = a.get(), sb = b.get();
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    ++samples_;
                    if (sa && sb) ++twoWritable_;
                    if (sa) ++writableSamples_["server"];
                    if (sb) ++writableSamples_["office"];
                }
                std::this_thread::sleep_until(tick + kTick);
            }
            PQfinish(server);
            PQfinish(office);
        });
    }

    // 16 writers: 8 on the training room's machines, 4 on each data node's own machine (the
    // programs there name both nodes too).
    void StartWriters() {
        writing_ = true;
        acks_.assign(kWriters, {});
        cancels_.assign(kWriters, nullptr);
        for (int w = 0; w < kWriters; ++w) {
            const std::string ns = w < 8 ? "" : w < 12 ? Server().ns : Office().ns;
            writers_.emplace_back([this, w, ns] { Write(w, ns); });
        }
    }

    void Write(int w, const std::string& ns) {
        if (!ns.empty()) {
            const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return;
            ::close(fd);
        }
        // A machine of the training room's own settings: its role, the host list it was given.
        platform::ServerTarget t;
        t.hosts = roomHosts_;
        t.port = "5432";
        t.database = "velmora";
        t.user = roomUser_;
        t.application = "writer" + std::to_string(w);
        t.connectTimeout = 5;
        PGconn* conn = nullptr;
        std::string warning;
        for (int seq = 1; writing_;) {
            if (!conn || PQstatus(conn) != CONNECTION_OK) {
                if (conn) PQfinish(conn);
                conn = platform::ConnectServer(t);
                if (PQstatus(conn) != CONNECTION_OK) {
                    {
                        std::lock_guard<std::mutex> hold(mutex_);
                        lastRefusal_ = PQerrorMessage(conn);
                    }
                    std::this_thread::sleep_for(kTick);
                    continue;
                }
                PQsetNoticeReceiver(conn, KeepWarning, &warning);
                std::lock_guard<std::mutex> hold(mutex_);
                if (cancels_[w]) PQfreeCancel(cancels_[w]);
                cancels_[w] = PQgetCancel(conn);
            }
            int no = 0;
            if (SaveRun(conn, 5000 + w, seq, &no, &warning)) {
                std::lock_guard<std::mutex> hold(mutex_);
                acks_[w].push_back({no, seq, PQhost(conn), Clock::now()});
            } else if (PQstatus(conn) == CONNECTION_OK) {
                PGresult* r = PQexec(conn, "ROLLBACK");
                PQclear(r);
            }
            ++seq;
            // A busy training room, not a flood: the host is shared with the other tests, and
            // an engine starved of the processor is slow to see a node lost.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (cancels_[w]) PQfreeCancel(cancels_[w]);
            cancels_[w] = nullptr;
        }
        if (conn) PQfinish(conn);
        ++writersDone_;
    }

    // A writer may sit in a commit that waits for a standby which is gone (the engine had not
    // yet given up on it when the test ended): such a wait is cancelled, as a person closing the
    // program would end it, and the save counts as not acknowledged (the server warns).
    void StopWriters() {
        writing_ = false;
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until && writersDone_ < static_cast<int>(writers_.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            std::lock_guard<std::mutex> hold(mutex_);
            for (PGcancel* c : cancels_)
                if (c) {
                    char why[256];
                    PQcancel(c, why, sizeof why);
                }
        }
        for (std::thread& t : writers_) t.join();
        writersDone_ = 0;
        writers_.clear();
        sampling_ = false;
        if (sampler_.joinable()) sampler_.join();
    }

    // The first acknowledged save stored on that node after `since`, in seconds after it.
    double FirstSaveOn(const Machine& m, Clock::time_point since) {
        std::lock_guard<std::mutex> hold(mutex_);
        double first = -1;
        for (const auto& list : acks_)
            for (const Ack& a : list)
                if (a.host == m.node.address && a.at > since) {
                    const double s = std::chrono::duration<double>(a.at - since).count();
                    if (first < 0 || s < first) first = s;
                }
        return first;
    }
    long SavesOn(const Machine& m, Clock::time_point since) {
        std::lock_guard<std::mutex> hold(mutex_);
        long n = 0;
        for (const auto& list : acks_)
            for (const Ack& a : list) n += a.host == m.node.address && a.at > since;
        return n;
    }

    // Stops everything and checks the two promises on the node that takes writes at the end.
    void CheckNothingLostAndNeverTwo(const std::string& sequence) {
        StopWriters();
        const platform::EngineState st = State();
        ASSERT_EQ(platform::WritableNodes(st), 1) << platform::EngineStateText(st);
        const Machine* primary = nullptr;
        for (const auto& n : st.nodes)
            if (n.reported == "primary" || n.reported == "wait_primary" || n.reported == "single")
                primary = n.name == "server" ? &Server() : &Office();
        ASSERT_NE(primary, nullptr);
        long acknowledged = 0, present = 0;
        for (int w = 0; w < kWriters; ++w) {
            std::string out;
            ASSERT_EQ(Sql(*primary, "velmora",
                          "SELECT HistoryNo || ':' || ResultTime FROM tbl_TrainingHistory WHERE "
                          "UserID = " +
                              std::to_string(5000 + w),
                          &out),
                      0);
            std::istringstream in(out);
            std::map<int, int> stored;
            for (std::string line; std::getline(in, line);) {
                const size_t colon = line.find(':');
                if (colon != std::string::npos)
                    stored[std::stoi(line.substr(0, colon))] = std::stoi(line.substr(colon + 1));
            }
            for (const Ack& a : acks_[w]) {
                ++acknowledged;
                const auto it = stored.find(a.historyNo);
                if (it != stored.end() && it->second == a.seq)
                    ++present;
                else
                    ADD_FAILURE() << sequence << ": writer " << w << "'s save " << a.seq
                                  << " (HistoryNo " << a.historyNo << ", acknowledged by " << a.host
                                  << ") is not stored";
            }
        }
        std::cout << sequence << ": " << present << " of " << acknowledged
                  << " acknowledged saves stored; " << samples_ << " samples, server writable in "
                  << writableSamples_["server"] << ", office in " << writableSamples_["office"]
                  << ", both in " << twoWritable_ << "\n";
        EXPECT_GT(acknowledged, 0) << sequence;
        EXPECT_EQ(twoWritable_, 0) << sequence << ": two nodes took writes at once";
        EXPECT_GT(samples_, 0) << sequence;
    }

    std::string root_, bridge_;
    int savedStderr_ = -1;
    std::vector<Machine> machines_;
    std::string roomHosts_, roomUser_;
    std::string lastRefusal_;  // what a writer's last failed connection was told

    std::atomic<bool> sampling_{false}, writing_{false};
    std::thread sampler_;
    std::vector<std::thread> writers_;
    std::mutex mutex_;
    long samples_ = 0, twoWritable_ = 0;
    std::map<std::string, long> writableSamples_;
    std::vector<std::vector<Ack>> acks_;
    std::vector<PGcancel*> cancels_;  // each writer's way to end a commit that waits
    std::atomic<int> writersDone_{0};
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
              << FirstSaveOn(Server(), cut) << " s\n";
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

// Planned work: the server and the standby trade places through the administration program,
// and back, while the programs save; its status says who is the server in Japanese.
TEST_F(EngineMachines, TheTwoNodesTradePlacesThroughTheAdministrationProgram) {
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

std::string NodeJson(const char* name, const char* host, const char* reported, const char* assigned,
                     int health, bool quorum = true) {
    return std::string("{\"health\": ") + std::to_string(health) + ", \"nodename\": \"" + name +
           "\", \"nodehost\": \"" + host +
           "\", \"nodeport\": 5432, \"replication_quorum\": " + (quorum ? "true" : "false") +
           ", "
           "\"current_group_state\": \"" +
           reported + "\", \"assigned_group_state\": \"" + assigned + "\"}";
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
    EXPECT_NE(
        solvane::test::Slurp(var + "/pg/data/standby.conf").find("max_slot_wal_keep_size = 8GB"),
        std::string::npos);
    EXPECT_EQ(solvane::test::Slurp(var + "/engine/pgpass"), pgpass);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    // A network of this process's own before any thread starts (the bridge and the training
    // room's address live there, away from the host's).
    if (::geteuid() != 0)
        gNoNetwork = "network namespaces need root";
    else if (::unshare(CLONE_NEWNET) != 0)
        gNoNetwork = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    else if (std::system("ip link set lo up") != 0)
        gNoNetwork = "ip (iproute2) could not bring up the loopback";
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
