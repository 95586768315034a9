#include "tests/support/Enginemachines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include "platform/Serverlink.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"

namespace solvane::test {

namespace {

const std::string kRoot = SOLVANE_SOURCE_DIR;

// A step that must work for the machines to be there at all.
void Need(bool ok, const std::string& what) {
    if (!ok) throw EngineStepFailed(what);
}

}  // namespace

const std::string EngineHost::kTrainingRoom = "10.58.0.100";
const Wait EngineWait{60, Sleeping(std::chrono::milliseconds(200))};

std::string MakeOwnNetwork() {
    if (::geteuid() != 0) return "network namespaces need root";
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    if (std::system("ip link set lo up") != 0)
        return "ip (iproute2) could not bring up the loopback";
    return "";
}

double Since(EngineClock::time_point t) {
    return std::chrono::duration<double>(EngineClock::now() - t).count();
}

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

void EngineHost::MakeMachines() {
    char dir[] = "/tmp/solvane-engine-XXXXXX";
    Need(::mkdtemp(dir) != nullptr, "mkdtemp");
    root_ = dir;
    ::chmod(root_.c_str(), 0755);
    // The engine's tools talk a great deal on stderr: into a file of the test's, so that
    // what a failure says is not buried (its tail is shown when the test fails).
    savedStderr_ = ::dup(2);
    const int log =
        ::open((root_ + "/output.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(log, 2);
    ::close(log);
    const std::string pid = std::to_string(::getpid());
    bridge_ = "fbr" + pid;
    Need(Ip({"link", "add", bridge_, "type", "bridge"}) == 0,
         "Ip({\"link\", \"add\", bridge_, \"type\", \"bridge\"})");
    Need(Ip({"addr", "add", kTrainingRoom + "/24", "dev", bridge_}) == 0,
         "Ip({\"addr\", \"add\", kTrainingRoom + \"/24\", \"dev\", bridge_})");
    Need(Ip({"link", "set", bridge_, "up"}) == 0, "Ip({\"link\", \"set\", bridge_, \"up\"})");
    struct Plan {
        const char* name;
        const char* address;
    };
    for (const Plan& p :
         {Plan{"server", "10.58.0.1"}, Plan{"office", "10.58.0.2"}, Plan{"monitor", "10.58.0.3"}}) {
        EngineMachine m;
        m.ns = std::string("fo-") + p.name + "-" + pid;
        m.link = std::string("fv") + p.name[0] + pid;
        m.node.var = root_ + "/" + p.name + "/var";
        m.node.name = p.name;
        m.node.address = p.address;
        m.node.monitorAddress = "10.58.0.3";
        Need(RunProgram({"ip", "netns", "add", m.ns}) == 0,
             "RunProgram({\"ip\", \"netns\", \"add\", m.ns})");
        machines_.push_back(m);
        EngineMachine& made = machines_.back();
        Need(In(made, {"ip", "link", "set", "lo", "up"}) == 0,
             "In(made, {\"ip\", \"link\", \"set\", \"lo\", \"up\"})");
        Need(Ip({"link", "add", made.link, "type", "veth", "peer", "name", "eth0", "netns",
                 made.ns}) == 0,
             "Ip({\"link\", \"add\", made.link, \"type\", \"veth\", \"peer\", \"name");
        Need(Ip({"link", "set", made.link, "master", bridge_, "up"}) == 0,
             "Ip({\"link\", \"set\", made.link, \"master\", bridge_, \"up\"})");
        Need(In(made, {"ip", "addr", "add", std::string(p.address) + "/24", "dev", "eth0"}) == 0,
             "In(made, {\"ip\", \"addr\", \"add\", std::string(p.address) + \"/24\",");
        Need(In(made, {"ip", "link", "set", "eth0", "up"}) == 0,
             "In(made, {\"ip\", \"link\", \"set\", \"eth0\", \"up\"})");
    }
    for (EngineMachine& m : machines_) {
        const std::string folder = root_ + "/" + m.node.name;
        std::filesystem::create_directories(m.node.var);
        Need(RunProgram({"chown", "-R", "postgres", folder}) == 0,
             "RunProgram({\"chown\", \"-R\", \"postgres\", folder})");
        ::chmod(folder.c_str(), 0755);
        ::chmod(m.node.var.c_str(), 0700);
    }
}

void EngineHost::RemoveMachines(bool keepFolders) {
    StopWriters();
    for (EngineMachine& m : machines_) {
        TakeDown(m);
        RunProgram({"ip", "netns", "del", m.ns});
    }
    if (!bridge_.empty()) Ip({"link", "del", bridge_});
    if (savedStderr_ >= 0) {
        ::dup2(savedStderr_, 2);
        ::close(savedStderr_);
    }
    if (keepFolders && !lastRefusal_.empty())
        std::cout << "a writer's last refused connection: " << lastRefusal_ << "\n";
    if (keepFolders)
        for (const char* log :
             {"output.log", "server.keeper.log", "office.keeper.log", "monitor.keeper.log"})
            ShowTail(root_ + "/" + log);
    if (!root_.empty() && !keepFolders)
        std::filesystem::remove_all(root_);
    else if (!root_.empty())
        std::cout << "the machines' folders are kept for a look: " << root_ << "\n";
}

void EngineHost::ShowTail(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const size_t from = lines.size() > 40 ? lines.size() - 40 : 0;
    std::cout << "--- the end of " << path << "\n";
    for (size_t i = from; i < lines.size(); ++i) std::cout << lines[i] << "\n";
}

int EngineHost::Ip(std::vector<std::string> args) {
    args.insert(args.begin(), "ip");
    return RunProgram(args);
}
int EngineHost::In(const EngineMachine& m, std::vector<std::string> argv, std::string* out) {
    argv.insert(argv.begin(), {"ip", "netns", "exec", m.ns});
    return RunProgram(argv, out);
}
// argv as the database's account on the machine, in the environment of a command a person
// gives there.
namespace {

// argv run by `env` on the machine as the installation's account there.
std::vector<std::string> AsServerAccount(const EngineMachine& m,
                                         const std::vector<std::string>& argv) {
    std::vector<std::string> all = {"ip", "netns",    "exec", m.ns, "runuser",
                                    "-u", "postgres", "--",   "env"};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

}  // namespace

std::vector<std::string> EngineHost::AsEngine(const EngineMachine& m,
                                              const std::vector<std::string>& argv) {
    std::vector<std::string> all = {"-i", "--chdir=/"};
    for (const std::string& e : platform::EngineCommandEnvironment(m.node)) all.push_back(e);
    all.insert(all.end(), argv.begin(), argv.end());
    return AsServerAccount(m, all);
}
int EngineHost::Engine(const EngineMachine& m, const std::vector<std::string>& argv,
                       std::string* out, const std::string* input) {
    return RunProgram(AsEngine(m, argv), out, input);
}
// The administration program on the machine, as the installation's account there, from the
// machine's own folder (where a joining file is made); what it says (both streams) in *out.
int EngineHost::Admin(const EngineMachine& m, const std::vector<std::string>& args,
                      std::string* out, const std::vector<std::string>& env,
                      const std::string* input) {
    std::vector<std::string> argv = {"--chdir=" + root_ + "/" + m.node.name,
                                     "SOLVANE_VAR=" + m.node.var, "SOLVANE_ROOT=" + kRoot,
                                     "PG_FSYNC=off"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(AsServerAccount(m, argv), out, input);
}
// SQL through the machine's own socket as the database superuser.
int EngineHost::Sql(const EngineMachine& m, const std::string& db, const std::string& sql,
                    std::string* out) {
    return Engine(m,
                  {"psql", "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-p", "5432", "-d", db},
                  out, &sql);
}

// The keeper of the machine, started as the machine's service starts it.
void EngineHost::StartKeeper(EngineMachine& m) {
    const std::vector<std::string> argv = AsServerAccount(
        m,
        {"SOLVANE_VAR=" + m.node.var, "SOLVANE_ROOT=" + kRoot, SOLVANE_ADMIN, "standby", "keeper"});
    const std::string log = root_ + "/" + m.node.name + ".keeper.log";
    // What this process has still to write is not written twice by the child.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A session of its own, as the service manager gives it.
        ::setsid();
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
void EngineHost::PowerCut(EngineMachine& m) {
    std::string pids;
    RunProgram({"ip", "netns", "pids", m.ns}, &pids);
    std::istringstream in(pids);
    for (int p; in >> p;)
        if (p != ::getpid()) ::kill(p, SIGKILL);
    if (m.keeper > 0) ::waitpid(m.keeper, nullptr, 0);
    m.keeper = -1;
}
void EngineHost::TakeDown(EngineMachine& m) {
    std::string pids;
    RunProgram({"ip", "netns", "pids", m.ns}, &pids);
    std::istringstream in(pids);
    for (int p; in >> p;) {
        std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "pg_autoctl") ::kill(p, SIGKILL);
    }
    Engine(m, {"pg_ctl", "-D", platform::EnginePgData(m.node), "-m", "immediate", "-w", "stop"});
    PowerCut(m);
}
namespace {

bool KeeperEnded(EngineMachine& m) {
    const bool ended =
        EngineWait([&] { return ::waitpid(m.keeper, nullptr, WNOHANG) == m.keeper; }, 60);
    m.keeper = -1;
    return ended;
}

}  // namespace

bool EngineHost::CleanStop(EngineMachine& m) {
    std::string out;
    const bool asked = Admin(m, {"standby", "stop"}, &out) == 0;
    if (!asked) std::cout << out;
    return KeeperEnded(m) && asked;
}
bool EngineHost::ServiceStop(EngineMachine& m) {
    // systemd signals the keeper command itself; here it runs under runuser, whose child it is
    // (runuser would end it by force two seconds after passing the signal on).
    std::ifstream children("/proc/" + std::to_string(m.keeper) + "/task/" +
                           std::to_string(m.keeper) + "/children");
    pid_t command = -1;
    children >> command;
    const std::string line = Slurp("/proc/" + std::to_string(command) + "/cmdline");
    if (command <= 0 || line.find("keeper") == std::string::npos) return false;
    return ::kill(command, SIGTERM) == 0 && KeeperEnded(m);
}
bool EngineHost::Cable(EngineMachine& m, bool in) {
    return Ip({"link", "set", m.link, in ? "up" : "down"}) == 0;
}

platform::EngineState EngineHost::State() {
    std::string out;
    Engine(Monitor(), platform::ShowStateArguments(Monitor().node), &out);
    return platform::ParseEngineState(out);
}
// Whether the engine reports the node in that state, reported and assigned.
bool EngineHost::NodeIs(const std::string& name, const std::string& want) {
    const platform::EngineState st = State();
    for (const auto& n : st.nodes)
        if (n.name == name) return n.reported == want && n.assigned == want;
    return false;
}

// A joining file carried to the machine that uses it, as a person carries it: its own
// account's file there, readable by that account alone.
void EngineHost::Carry(const std::string& from, const std::string& to, const std::string& owner) {
    Need(std::filesystem::exists(from), "no " + from);
    std::filesystem::copy_file(from, to);
    std::filesystem::remove(from);
    ::chmod(to.c_str(), 0600);
    Need(RunProgram({"chown", owner, to}) == 0, "chown " + to);
}

// The three machines made as the README makes them: the server's installation, its joining
// files for the monitor and the standby, each machine made from its own; then a machine of
// the training room joined, whose password file and host list the writers use.
void EngineHost::Form() {
    EngineMachine &srv = Server(), &mon = Monitor(), &off = Office();
    const std::string var = srv.node.var;
    std::string out;
    Need(Admin(srv, {"cluster", "passwords", var, "5432"}, &out) == 0, out);
    const std::string super = "PGSUPERPASSFILE=" + var + "/pgpass.postgres";
    Need(Admin(srv, {"cluster", "init", var + "/pg", "5432"}, &out, {super}) == 0, out);
    Need(Admin(srv, {"cluster", "start", var + "/pg"}, &out) == 0, out);
    std::string hash;
    const std::string adminPassword = "admin1";
    Need(RunProgram({SOLVANE_HASHPW}, &hash, &adminPassword) == 0, "solvane-hashpw");
    Need(Admin(srv, {"cluster", "load", var + "/pg", "velmora"}, &out,
               {super, "PGPASSFILE=" + var + "/pgpass"}, &hash) == 0,
         out);
    Need(Admin(srv, {"network", "serve", srv.node.address}, &out) == 0, out);
    Need(Admin(srv, {"standby", "prepare", "monitor", mon.node.address, "office", off.node.address},
               &out) == 0,
         out);
    std::cout << out;
    for (const EngineMachine* m : {&mon, &off})
        Carry(root_ + "/server/" + m->node.name + ".solvane-join",
              root_ + "/" + m->node.name + "/" + m->node.name + ".solvane-join", "postgres");
    // No file carries the database superuser's password.
    const std::string superPassword = SuperuserPassword();
    Need(!superPassword.empty(), "no superuser password on the server");
    for (const EngineMachine* m : {&mon, &off})
        Need(Slurp(root_ + "/" + m->node.name + "/" + m->node.name + ".solvane-join")
                     .find(superPassword) == std::string::npos,
             m->node.name + "'s joining file holds the superuser's password");

    // A copy of the monitor's file, as one left on a memory stick.
    std::filesystem::copy_file(root_ + "/monitor/monitor.solvane-join",
                               root_ + "/monitor/copy.solvane-join");
    Need(RunProgram({"chown", "postgres", root_ + "/monitor/copy.solvane-join"}) == 0,
         "the copy of the monitor's file not given to the server's account");
    Need(Admin(mon, {"standby", "make", "monitor.solvane-join"}, &out) == 0, out);
    std::cout << out;
    // Once the file was used, its copy makes no second monitor, wherever it is used.
    const std::string again = root_ + "/monitor/again/var";
    std::filesystem::create_directories(again);
    Need(RunProgram({"chown", "-R", "postgres", root_ + "/monitor/again"}) == 0,
         "the second monitor's folder not given to the server's account");
    Need(
        Admin(mon, {"standby", "make", "copy.solvane-join"}, &out, {"SOLVANE_VAR=" + again}) == 1 &&
            out.find("もう使われたか") != std::string::npos &&
            !std::filesystem::exists(again + "/engine"),
        "a copy of the monitor's file made a second monitor: " + out);
    StartKeeper(mon);
    Need(Admin(srv, {"standby", "register"}, &out) == 0, out);
    std::cout << out;
    StartKeeper(srv);
    Need(EngineWait([&] { return NodeIs("server", "single"); }, 180),
         platform::EngineStateText(State()));
    Need(EngineWait([&] { return Sql(srv, "velmora", "SELECT 1") == 0; }, 60),
         "the server's database does not answer");
    // The sampler's own table, where a write that would be acknowledged is tried.
    Need(Sql(srv, "velmora", "CREATE TABLE probe (at timestamptz)", &out) == 0, out);
    out.clear();
    Need(Admin(off, {"standby", "make", "office.solvane-join"}, &out) == 0, out);
    std::cout << out;
    // The copy's progress, told in Japanese, and the checkpoint it waits for asked for at once.
    Need(out.find("コピー中: 100%") != std::string::npos &&
             out.find("すぐに済ませるよう頼みました") != std::string::npos,
         "the copy's progress was not told: " + out);
    StartKeeper(off);
    Need(EngineWait([&] { return NodeIs("server", "primary") && NodeIs("office", "secondary"); },
                    300),
         platform::EngineStateText(State()));
    // Neither engine's node lets anyone in by `trust`.
    for (const EngineMachine* m : {&srv, &off, &mon}) {
        const std::string hba =
            solvane::test::Slurp(platform::EnginePgData(m->node) + "/pg_hba.conf");
        Need(!hba.empty() && hba.find("trust") == std::string::npos,
             m->node.name + "'s access rules:\n" + hba);
    }

    // A machine of the training room, joined after the standby was made, let in from its own
    // addresses only (its writers run there and on the two data nodes' machines).
    Need(Admin(srv,
               {"network", "join", "room", "--from",
                kTrainingRoom + "," + srv.node.address + "," + off.node.address},
               &out) == 0,
         out);
    const std::string roomVar = root_ + "/room/var";
    roomVar_ = roomVar;
    std::filesystem::create_directories(roomVar);
    Carry(root_ + "/server/room.solvane-join", root_ + "/room/room.solvane-join", "root");
    Need(RunProgram({"env", "SOLVANE_VAR=" + roomVar, "SOLVANE_ROOT=" + kRoot, "sh", "-c",
                     "exec \"$0\" \"$@\" 2>&1", SOLVANE_ADMIN, "network", "apply-join",
                     root_ + "/room/room.solvane-join"},
                    &out) == 0,
         out);
    const std::string joined = solvane::test::Slurp(roomVar + "/joined.conf");
    // Its programs name both data nodes (and take the one that takes writes).
    Need(joined.find("hosts=" + srv.node.address + "," + off.node.address) != std::string::npos,
         joined);
    for (const std::string& line : {std::string("hosts="), std::string("user=")}) {
        const size_t at = joined.find(line);
        Need(at != std::string::npos, joined);
        (line == "hosts=" ? roomHosts_ : roomUser_) =
            joined.substr(at + line.size(), joined.find('\n', at) - at - line.size());
    }
    // Its way in holds on the standby too, so after a failover as well.
    const std::string serverHba = platform::EnginePgData(srv.node) + "/pg_hba.conf",
                      officeHba = platform::EnginePgData(off.node) + "/pg_hba.conf";
    Need(solvane::test::Slurp(serverHba).find(kTrainingRoom) != std::string::npos,
         "the server's access rules name no training room:\n" + solvane::test::Slurp(serverHba));
    Need(
        EngineWait(
            [&] { return solvane::test::Slurp(officeHba) == solvane::test::Slurp(serverHba); }, 60),
        "the standby's access rules:\n" + solvane::test::Slurp(officeHba));
    ::setenv("PGPASSFILE", (roomVar + "/pgpass").c_str(), 1);
    ::setenv("PGSSLROOTCERT", (roomVar + "/tls/ca.crt").c_str(), 1);
}

// The superuser's password of the server's installation (its own file on the server).
std::string EngineHost::SuperuserPassword() {
    const std::string text = solvane::test::Slurp(Server().node.var + "/pgpass.postgres");
    const size_t at = text.rfind(':');
    return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at) - at - 1);
}

// --- the sampler and the writers -----------------------------------------------------

// Whether a save on the node would be acknowledged now: a write there commits, and its
// wait for the standby (when the engine asks for one) ends. One connection per node through
// its own socket, made again when it is lost.
bool EngineHost::TakesWrites(const EngineMachine& m, const std::string& password, PGconn*& c) {
    if (c && PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        c = nullptr;
    }
    if (!c) {
        // The node's own loopback, in its namespace (this thread only).
        const int fd = ::open(("/var/run/netns/" + m.ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return false;
        ::close(fd);
        const char* keys[] = {"host",    "port",    "user", "password", "dbname", "connect_timeout",
                              "sslmode", "options", nullptr};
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

void EngineHost::StartSampler() {
    sampling_ = true;
    const std::string password = SuperuserPassword();
    sampler_ = std::thread([this, password] {
        PGconn* server = nullptr;
        PGconn* office = nullptr;
        while (sampling_) {
            const auto tick = EngineClock::now();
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
void EngineHost::StartWriters() {
    writing_ = true;
    acks_.assign(kWriters, {});
    cancels_.assign(kWriters, nullptr);
    for (int w = 0; w < kWriters; ++w) {
        const std::string ns = w < 8 ? "" : w < 12 ? Server().ns : Office().ns;
        writers_.emplace_back([this, w, ns] { Write(w, ns); });
    }
}

void EngineHost::Write(int w, const std::string& ns) {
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
        const auto began = EngineClock::now();
        if (SaveRun(conn, 5000 + w, seq, &no, &warning)) {
            std::lock_guard<std::mutex> hold(mutex_);
            acks_[w].push_back({no, seq, PQhost(conn), EngineClock::now(), began});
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
void EngineHost::StopWriters() {
    writing_ = false;
    const auto until = EngineClock::now() + std::chrono::seconds(10);
    while (EngineClock::now() < until && writersDone_ < static_cast<int>(writers_.size()))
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
double EngineHost::FirstSaveOn(const EngineMachine& m, EngineClock::time_point since) {
    std::lock_guard<std::mutex> hold(mutex_);
    double first = -1;
    for (const auto& list : acks_)
        for (const EngineAck& a : list)
            if (a.host == m.node.address && a.at > since) {
                const double s = std::chrono::duration<double>(a.at - since).count();
                if (first < 0 || s < first) first = s;
            }
    return first;
}
long EngineHost::SavesOn(const EngineMachine& m, EngineClock::time_point since) {
    std::lock_guard<std::mutex> hold(mutex_);
    long n = 0;
    for (const auto& list : acks_)
        for (const EngineAck& a : list) n += a.host == m.node.address && a.at > since;
    return n;
}

double EngineHost::LongestSave(EngineClock::time_point since) {
    std::lock_guard<std::mutex> hold(mutex_);
    double longest = 0;
    for (const auto& list : acks_)
        for (const EngineAck& a : list)
            if (a.started > since)
                longest =
                    std::max(longest, std::chrono::duration<double>(a.at - a.started).count());
    return longest;
}

EngineHost::Stored EngineHost::CountStored(const EngineMachine& node) {
    Stored s;
    for (int w = 0; w < kWriters; ++w) {
        std::string out;
        if (Sql(node, "velmora",
                "SELECT HistoryNo || ':' || ResultTime FROM tbl_TrainingHistory WHERE UserID = " +
                    std::to_string(5000 + w),
                &out) != 0)
            s.read = false;
        std::istringstream in(out);
        std::map<int, int> stored;
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                stored[std::stoi(line.substr(0, colon))] = std::stoi(line.substr(colon + 1));
        }
        for (const EngineAck& a : acks_[w]) {
            ++s.acknowledged;
            const auto it = stored.find(a.historyNo);
            if (it != stored.end() && it->second == a.seq)
                ++s.present;
            else
                s.missing.push_back("writer " + std::to_string(w) + "'s save " +
                                    std::to_string(a.seq) + " (HistoryNo " +
                                    std::to_string(a.historyNo) + ", acknowledged by " + a.host +
                                    ") is not stored");
        }
    }
    return s;
}

}  // namespace solvane::test
