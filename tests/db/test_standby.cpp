// A server machine and a standby machine on one host, as the network's tests run two machines:
// the server in a network namespace of its own, reached over a veth link from this process's own
// namespace, where the standby machine (its cluster on the link's address) and the joined
// machines live as folders of their own, set up from their joining files by the set-up scripts
// and given the environment scripts/run gives its programs.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backup/Standbystatus.h"
#include "backup/_formmain.h"
#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/MessageBox.h"
#include "platform/Serverlink.h"
#include "tests/support/MachineRun.h"
#include "tests/support/Machines.h"
#include "tests/support/QtWaits.h"
#include "tests/support/TestDb.h"
#include "tests/support/Waits.h"

namespace {

std::string gNoNetwork;  // why this host cannot give the test networks of its own; empty: it can

const std::string kRoot = SOLVANE_SOURCE_DIR;
const std::string kServerAddress = "10.48.0.1";
const std::string kStandbyAddress = "10.48.0.2";
// What the server keeps for a standby that does not follow, and its own WAL budget.
constexpr long long kMiB = 1024 * 1024;
constexpr long long kKeep = 64 * kMiB;
constexpr long long kMaxWal = 64 * kMiB;
constexpr long long kSegment = 16 * kMiB;

using Clock = std::chrono::steady_clock;
using solvane::test::RunProgram;

using solvane::test::Exec;
using solvane::test::Slurp;

// Waits for a condition, letting the window's events run; false when it never held.
const solvane::test::Wait WaitFor{60, solvane::test::RunningEvents(50)};

class ServerAndStandby : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoNetwork.empty()) GTEST_SKIP() << gNoNetwork;
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path().toStdString();
        ::chmod(root_.c_str(), 0755);
        const std::string pid = std::to_string(::getpid());
        serverNs_ = "solvane-srv-" + pid;
        // One link: the server machine's end there, the standby machine's here.
        ASSERT_EQ(Exec({"ip", "netns", "add", serverNs_}), 0);
        nsMade_ = true;
        ASSERT_EQ(In(serverNs_, {"ip", "link", "set", "lo", "up"}), 0);
        ASSERT_EQ(Exec({"ip", "link", "add", "c1", "type", "veth", "peer", "name", "s1", "netns",
                        serverNs_}),
                  0);
        ASSERT_EQ(Exec({"ip", "addr", "add", kStandbyAddress + "/24", "dev", "c1"}), 0);
        ASSERT_EQ(Exec({"ip", "link", "set", "c1", "up"}), 0);
        ASSERT_EQ(In(serverNs_, {"ip", "addr", "add", kServerAddress + "/24", "dev", "s1"}), 0);
        ASSERT_EQ(In(serverNs_, {"ip", "link", "set", "s1", "up"}), 0);

        // The server machine, as scripts/run makes it, serving its network address.
        server_ = root_ + "/server/var";
        ASSERT_TRUE(solvane::test::MakeServerMachine(kRoot, serverNs_, server_, SOLVANE_HASHPW));
        serverUp_ = true;
        // The application role's password, which every copy shares: the server machine's own
        // file names another role once that machine is a standby itself.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(server_ + "/pgpass"),
                                QString::fromStdString(root_ + "/app.pgpass")));
        // A small WAL budget, so that what a slot keeps shows on the disk within a test.
        Superuser("ALTER SYSTEM SET max_wal_size = '" + std::to_string(kMaxWal / kMiB) + "MB'");
        Superuser("ALTER SYSTEM SET min_wal_size = '32MB'");
        Superuser("SELECT pg_reload_conf()");
        ASSERT_EQ(Network({"serve", kServerAddress}), 0);

        // A machine joined before the standby was made: its file names the server alone.
        JoinMachine("early");

        // The standby machine: its joining file, then its copy.
        const std::string file = root_ + "/stby.solvane-join";
        ASSERT_EQ(
            In(serverNs_, {"env", "SOLVANE_VAR=" + server_,
                           "SOLVANE_STANDBY_KEEP=" + std::to_string(kKeep / kMiB) + "MB",
                           kRoot + "/scripts/standby", "join", "stby", kStandbyAddress, file}),
            0);
        standby_ = root_ + "/stby/var";
        QDir().mkpath(QString::fromStdString(root_ + "/stby"));
        ::chmod((root_ + "/stby").c_str(), 0755);
        std::string out;
        ASSERT_EQ(Here({"env", "SOLVANE_VAR=" + standby_, kRoot + "/scripts/standby", "make", file},
                       &out),
                  0)
            << out;
        standbyUp_ = true;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "deleted once used";

        // The machines joined afterwards list both; the one joined before learns of the
        // standby at its next scripts/run.
        for (const char* m : {"tab1", "office"}) JoinMachine(m);
        ASSERT_EQ(Exec({"env", "SOLVANE_VAR=" + root_ + "/early/var", kRoot + "/scripts/standby",
                        "refresh"}),
                  0);
        for (const char* m : {"early", "tab1", "office"})
            EXPECT_NE(Slurp(root_ + "/" + m + "/var/joined.conf")
                          .find("hosts=" + kServerAddress + "," + kStandbyAddress + "\n"),
                      std::string::npos)
                << m;
        oldCwd_ = QDir::currentPath();
    }

    void JoinMachine(const std::string& m) {
        const std::string f = root_ + "/" + m + ".solvane-join";
        ASSERT_EQ(Network({"join", m, f}), 0);
        ASSERT_TRUE(solvane::test::ApplyJoinFile(kRoot, root_ + "/" + m, f));
    }

    void TearDown() override {
        client::CDBMain::Release();
        manager::CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        if (standbyUp_) Here({kRoot + "/scripts/pgcluster", "stop", standby_ + "/pg"});
        if (serverUp_) In(serverNs_, {kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"});
        if (nsMade_) Exec({"ip", "netns", "del", serverNs_});
    }

    // On the server machine (ns), or here, on the standby machine ("").
    static int In(const std::string& ns, std::vector<std::string> argv,
                  std::string* out = nullptr) {
        if (!ns.empty()) return solvane::test::InNamespace(ns, std::move(argv), out);
        argv.insert(argv.begin(), {"env", "-i", "--chdir=/", "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                   "LANG=C.UTF-8"});
        return Exec(argv, out);
    }
    static int Here(std::vector<std::string> argv, std::string* out = nullptr) {
        return In("", std::move(argv), out);
    }
    int Network(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"env", "SOLVANE_VAR=" + server_, "SOLVANE_SERVE_PORT=5432",
                                         kRoot + "/scripts/network"};
        argv.insert(argv.end(), args.begin(), args.end());
        return In(serverNs_, argv);
    }
    void Superuser(const std::string& sql) {
        std::string out;
        EXPECT_EQ(In(serverNs_,
                     {"bash", "-c",
                      "PGPASSFILE=$0/pgpass.postgres psql -X -A -t -q -v ON_ERROR_STOP=1 -h "
                      "127.0.0.1 -p \"$(cat $0/pg/port)\" -U postgres -d velmora -c \"$1\"",
                      server_, sql},
                     &out),
                  0)
            << sql << "\n"
            << out;
    }
    // A statement on a machine's own database over its loopback, as the application role; the
    // exit code, the output in *out.
    int OnMachine(const std::string& ns, const std::string& var, const std::string& sql,
                  std::string* out) {
        // The standby's copy shares the server's application role and its password.
        const int rc = In(ns,
                          {"bash", "-c",
                           "f=$(mktemp); awk -F: -v p=\"$(cat $1/pg/port)\" '$4 == \"velmora\" "
                           "{ print \"127.0.0.1:\" p \":*:velmora:\" $5; exit }' $0 >$f; "
                           "PGPASSFILE=$f psql -X -A -t -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "
                           "\"$(cat $1/pg/port)\" -U velmora -d velmora -c \"$2\" 2>&1; "
                           "rc=$?; rm -f $f; exit $rc",
                           root_ + "/app.pgpass", var, sql},
                          out);
        out->erase(out->find_last_not_of("\n") + 1);
        return rc;
    }
    // The run the data module saves (it sets the run's number and date on it).
    client::PlayResult& Saved(int n) { return run_ = Run(n); }
    std::string OnServer(const std::string& sql) {
        std::string out;
        EXPECT_EQ(OnMachine(serverNs_, server_, sql, &out), 0) << sql << "\n" << out;
        return out;
    }
    std::string OnStandby(const std::string& sql) {
        std::string out;
        EXPECT_EQ(OnMachine("", standby_, sql, &out), 0) << sql << "\n" << out;
        return out;
    }

    void Become(const std::string& machine) {
        ASSERT_TRUE(solvane::test::BecomeMachine(kRoot, root_ + "/" + machine));
        client::CDBMain::Release();
        manager::CDBMain::Release();
    }

    // kill -9 of the server's postmaster, and the time it died; back when its backends are gone.
    Clock::time_point KillServer() {
        const auto killed = Kill(server_);
        serverUp_ = false;
        return killed;
    }
    // kill -9 of the postmaster of the machine whose var/ is var.
    Clock::time_point Kill(const std::string& var) {
        const std::string pidFile = Slurp(var + "/pg/data/postmaster.pid");
        const pid_t postmaster = std::atoi(pidFile.c_str());
        EXPECT_GT(postmaster, 0);
        if (postmaster <= 0) return Clock::now();
        // Its children first: the killed postmaster's backends end when they notice.
        std::string children;
        Exec({"ps", "-o", "pid=", "--ppid", std::to_string(postmaster)}, &children);
        EXPECT_EQ(::kill(postmaster, SIGKILL), 0);
        const auto killed = Clock::now();
        std::istringstream ids(children);
        for (pid_t c; ids >> c;) EXPECT_TRUE(WaitFor([&] { return ::kill(c, 0) != 0; }));
        return killed;
    }
    // scripts/standby on a machine: its exit status, what it said (both streams) in *said.
    int Standby(bool onServer, const std::string& args, std::string* said) {
        return In(onServer ? serverNs_ : "",
                  {"bash", "-c", "SOLVANE_VAR=\"$1\" \"$0\"/scripts/standby " + args + " 2>&1",
                   kRoot, onServer ? server_ : standby_},
                  said);
    }
    // The server machine's own database takes no write: it is read-only.
    void ExpectTheServerRefusesWrites() {
        std::string refused;
        EXPECT_NE(OnMachine(serverNs_, server_,
                            "INSERT INTO tbl_TrainingHistory SELECT * FROM tbl_TrainingHistory "
                            "LIMIT 0",
                            &refused),
                  0);
        EXPECT_NE(refused.find("read-only"), std::string::npos) << refused;
    }
    // The server machine's cluster started again: what it said.
    std::string StartServer() {
        std::string said;
        EXPECT_EQ(In(serverNs_,
                     {"bash", "-c", "\"$0\" start \"$1\" 2>&1", kRoot + "/scripts/pgcluster",
                      server_ + "/pg"},
                     &said),
                  0)
            << said;
        serverUp_ = true;
        return said;
    }
    // The cable between the two machines.
    void Cable(bool in) { ASSERT_EQ(Exec({"ip", "link", "set", "c1", in ? "up" : "down"}), 0); }
    // Once the cable is back, until the server machine reaches the standby machine's server: a
    // link just set up may drop what it is given for a moment on a busy machine.
    void WaitUntilLinked() {
        ASSERT_TRUE(WaitFor([&] {
            return In(serverNs_, {"bash", "-c", "exec 3<>/dev/tcp/$0/5432", kStandbyAddress}) == 0;
        }));
    }
    // The old server machine, started again read-only after the other one was made the server,
    // becomes the new server's standby: a joining file made on the new server for it (by name
    // and address), taken on the old machine. oldOnServer: the old one is the server machine.
    void Follow(bool oldOnServer, const std::string& name, const std::string& address) {
        const std::string file = root_ + "/" + name + ".solvane-join";
        std::string said;
        ASSERT_EQ(Standby(!oldOnServer, "join " + name + " " + address + " " + file, &said), 0)
            << said;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the joining file holds a password";
        ASSERT_EQ(Standby(oldOnServer, "make " + file, &said), 0) << said;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "deleted once used";
        const std::string var = oldOnServer ? server_ : standby_;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(var + "/pg/data.old")));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(var + "/pg/fenced")));
    }
    // Whether the machine of var holds the runs the other one holds (it follows that one).
    bool Holds(const std::string& ns, const std::string& var, const std::string& runs) {
        return WaitFor([&] {
            std::string out;
            return OnMachine(ns, var, TimesSql(), &out) == 0 && out == runs;
        });
    }
    // A run a client saves at its next connection, and where it went.
    void SaveAs(const std::string& machine, int n) {
        Become(machine);
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        ASSERT_TRUE(dm.SaveHistory(1000, 0, Saved(n)));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    static void Grab(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("SOLVANE_GRAB_DIR"))
            w.grab().save(QString(dir) + "/" + name);
    }

    backup::StandbyStatus Status() {
        platform::ServerTarget t;
        t.database = "velmora";
        return backup::AskStandbyStatus(t);
    }

    void AddPatient(int id) { EXPECT_EQ(OnServer(solvane::test::NewPatientSql(id)), ""); }
    // A run told apart by its time.
    static client::PlayResult Run(int n) { return solvane::test::MachineRun(50, 1000 + n); }
    static std::string TimesSql() {
        return "SELECT COALESCE(string_agg(CAST(ResultTime - 1000 AS text), ',' ORDER BY "
               "ResultTime), '') FROM tbl_TrainingHistory WHERE UserID = 1000";
    }

    long long ServerWalBytes() {
        long long total = 0;
        for (const auto& e : std::filesystem::directory_iterator(server_ + "/pg/data/pg_wal"))
            if (e.is_regular_file()) total += static_cast<long long>(e.file_size());
        return total;
    }
    // Fills the server's WAL: each switch after a write starts a new segment.
    void WriteWalSegments(int segments) {
        std::string sql = "CREATE TABLE IF NOT EXISTS walfill (x int);";
        for (int i = 0; i < segments; ++i)
            sql += " INSERT INTO walfill VALUES (1); SELECT pg_switch_wal();";
        Superuser(sql);
    }

    QTemporaryDir tmp_;
    std::string root_, serverNs_, server_, standby_;
    QString oldCwd_;
    bool nsMade_ = false, serverUp_ = false, standbyUp_ = false;
    client::PlayResult run_;
};

// The server dies (kill -9 of its postmaster) while a client saves; the standby is made the
// server with one command. Every run confirmed longer than the measured lag before the kill is
// there; the client and the manager reach it with their joining files as they were; the old
// server, started again, takes no writes.
TEST_F(ServerAndStandby, APromotedStandbyHoldsEveryConfirmedRunAndTheOldServerTakesNoWrites) {
    AddPatient(1000);
    Become("tab1");
    ASSERT_TRUE(WaitFor([&] { return Status().following.size() == 1; }))
        << backup::StandbyStatusText(Status());

    platform::ScopedMessageBoxRecorder boxes;
    client::TDataModuleDB dm;
    std::vector<Clock::time_point> confirmed;
    double lag = 0;
    // The runs confirmed longer ago than the lag are the ones the standby must hold: saving goes
    // on until there are enough of them to mean something, however large the lag.
    constexpr int kFloor = 50;
    const auto beyondLag = [&] {
        const auto cut =
            Clock::now() - std::chrono::milliseconds(static_cast<int>(lag * 1000) + 200);
        return std::lower_bound(confirmed.begin(), confirmed.end(), cut) - confirmed.begin();
    };
    const auto saving = Clock::now();
    for (int n = 0; Clock::now() - saving < std::chrono::seconds(3) ||
                    (beyondLag() < kFloor && Clock::now() - saving < std::chrono::seconds(60));
         ++n) {
        ASSERT_TRUE(dm.SaveHistory(1000, 0, Saved(n)));
        confirmed.push_back(Clock::now());
        if (n % 25 == 0)
            for (const auto& f : Status().following) lag = std::max(lag, f.lagSeconds);
    }
    ASSERT_EQ(boxes.Count(), 0u);

    const auto killed = KillServer();
    if (HasFatalFailure()) return;

    // ZENTBackup on the machine cannot ask anyone: no server takes writes.
    auto form = std::make_unique<backup::TMainForm>();
    form->show();
    const auto shows = [&](const char* words) {
        return WaitFor([&] { return form->LabelStandby->text().contains(words); });
    };
    EXPECT_TRUE(shows("サーバーに問い合わせできません"))
        << form->LabelStandby->text().toStdString();
    Grab(*form, "standby-unasked.png");

    std::string said;
    ASSERT_EQ(Standby(false, "promote", &said), 0) << said;

    // Longer ago than the lag (with the time a status reply takes to come back).
    const auto cut = killed - std::chrono::milliseconds(static_cast<int>(lag * 1000) + 200);
    const std::string onStandby = OnStandby(TimesSql());
    std::vector<int> kept;
    std::istringstream list(onStandby);
    for (std::string v; std::getline(list, v, ',');) kept.push_back(std::stoi(v));
    int mustHave = 0;
    while (mustHave < static_cast<int>(confirmed.size()) && confirmed[mustHave] < cut) ++mustHave;
    RecordProperty("runs_saved", std::to_string(confirmed.size()));
    RecordProperty("runs_on_standby", std::to_string(kept.size()));
    RecordProperty("measured_lag_ms", std::to_string(static_cast<int>(lag * 1000)));
    ASSERT_GE(mustHave, kFloor) << "the lag (" << lag << " s) leaves too few confirmed runs";
    ASSERT_GE(kept.size(), static_cast<size_t>(mustHave));
    for (int n = 0; n < mustHave; ++n) ASSERT_EQ(kept[n], n) << "a confirmed run is missing";

    // The promoted machine is the server now, with no standby of its own: both say so.
    EXPECT_TRUE(shows("スタンバイ: なし")) << form->LabelStandby->text().toStdString();
    Grab(*form, "standby-none.png");
    form.reset();
    ASSERT_EQ(Standby(false, "status", &said), 0) << said;
    EXPECT_NE(said.find("No standby"), std::string::npos) << said;

    // The same client, its joining file as it was: its next save reaches the new server.
    ASSERT_TRUE(dm.SaveHistory(1000, 0, Saved(100000)));
    EXPECT_NE(OnStandby(TimesSql()).find("100000"), std::string::npos);

    // So does a machine joined before the standby was made.
    Become("early");
    {
        client::TDataModuleDB early;
        ASSERT_TRUE(early.SaveHistory(1000, 0, Saved(300000)));
    }
    EXPECT_NE(OnStandby(TimesSql()).find("300000"), std::string::npos);

    Become("office");
    {
        manager::TDataModuleDB mdm;
        ASSERT_TRUE(mdm.ConnectPq());
        mdm.Database.Open();
        manager::CQuery q(&mdm.Database);
        q.SQL =
            "SELECT host(inet_server_addr()) AS addr, "
            "CAST(COUNT(*) AS text) AS n FROM tbl_TrainingHistory WHERE UserID = ?";
        q.SetParams({"1000"});
        q.Open();
        EXPECT_EQ(q.FieldByName("addr").AsString(), kStandbyAddress);
        EXPECT_EQ(q.FieldByName("n").AsString(), std::to_string(kept.size() + 2));
        mdm.Database.Close();
    }

    // The old server comes back: it is told, starts read-only and refuses a write.
    said = StartServer();
    EXPECT_NE(said.find("has been made the server"), std::string::npos) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    // ZENTBackup there asks that machine's own database: a read-only copy, said as such, not
    // its old slot for the machine that is the server now ("not following: switch it on").
    platform::ServerTarget oldServer;
    oldServer.hosts = kServerAddress;
    oldServer.database = "velmora";
    const std::string onOld = backup::StandbyStatusText(backup::AskStandbyStatus(oldServer));
    EXPECT_NE(onOld.find("読み取り専用"), std::string::npos) << onOld;
    EXPECT_EQ(onOld.find("追従していません"), std::string::npos) << onOld;
    ASSERT_EQ(Standby(true, "status", &said), 0) << said;
    EXPECT_NE(said.find("it is no server now. Ask on the server machine"), std::string::npos)
        << said;
    ExpectTheServerRefusesWrites();
    // A client that connects anew, with both machines up, goes to the new server alone.
    Become("tab1");
    client::TDataModuleDB fresh;
    ASSERT_TRUE(fresh.SaveHistory(1000, 0, Saved(200000)));
    EXPECT_NE(OnStandby(TimesSql()).find("200000"), std::string::npos);
    EXPECT_EQ(OnServer(TimesSql()).find("200000"), std::string::npos);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The old server comes back while the cable to the promoted machine is out: it cannot be told,
// but it was killed, not shut down, so it cannot know it is still the server. It starts
// read-only and says how to go on; told to go on while the other machine is the server, it
// refuses.
TEST_F(ServerAndStandby, AKilledServerThatCannotReachThePromotedOneStartsReadOnly) {
    AddPatient(1000);
    KillServer();
    if (HasFatalFailure()) return;
    Cable(false);
    std::string said;
    ASSERT_EQ(Standby(false, "promote", &said), 0) << said;
    said = StartServer();
    EXPECT_NE(said.find("cannot reach its standby"), std::string::npos) << said;
    EXPECT_NE(said.find("scripts/standby resume"), std::string::npos) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    ExpectTheServerRefusesWrites();
    // Stopped and started again, still cut off, it stays read-only.
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");

    Cable(true);
    EXPECT_NE(Standby(true, "resume", &said), 0) << said;
    EXPECT_NE(said.find("is the server now"), std::string::npos) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    EXPECT_EQ(OnStandby("SELECT pg_is_in_recovery()"), "f");
}

// The server is killed (a power cut) while its standby is merely switched off: it cannot ask
// the standby, so it starts read-only; told that the standby was not made the server, it takes
// writes again, and the standby switched on follows it.
TEST_F(ServerAndStandby, AKilledServerWhoseStandbyIsOffGoesOnWhenTold) {
    AddPatient(1000);
    ASSERT_EQ(Here({kRoot + "/scripts/pgcluster", "stop", standby_ + "/pg"}), 0);
    standbyUp_ = false;
    KillServer();
    if (HasFatalFailure()) return;
    std::string said = StartServer();
    EXPECT_NE(said.find("cannot reach its standby"), std::string::npos) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    // It is no standby: promote is for the standby machine.
    EXPECT_NE(Standby(true, "promote", &said), 0) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");

    ASSERT_EQ(Standby(true, "resume", &said), 0) << said;
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "f");
    Become("tab1");
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        ASSERT_TRUE(dm.SaveHistory(1000, 0, Saved(7)));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // Nothing to resume now; and a clean restart stays the server though the standby is off.
    EXPECT_NE(Standby(true, "resume", &said), 0) << said;
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "f");

    ASSERT_EQ(Here({kRoot + "/scripts/pgcluster", "start", standby_ + "/pg"}), 0);
    standbyUp_ = true;
    const std::string all = OnServer(TimesSql());
    EXPECT_TRUE(WaitFor([&] {
        std::string out;
        return OnMachine("", standby_, TimesSql(), &out) == 0 && out == all;
    })) << "the standby follows the server that went on";
    EXPECT_TRUE(WaitFor([&] { return Status().following.size() == 1; }))
        << backup::StandbyStatusText(Status());
}

// The standby is switched off while a client saves: every save is stored without waiting for
// it (the server never waits for a standby), ZENTBackup says it has stopped following, and
// switched on again it catches up. Off for long, the server keeps no more than the slot's limit
// on its disk, and ZENTBackup says the standby must be made again.
TEST_F(ServerAndStandby, AStandbySwitchedOffNeverStopsASaveAndCatchesUpWithinTheLimit) {
    AddPatient(1000);
    // Restarted while its standby follows, the server is still the server.
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "f");
    Become("office");
    backup::TMainForm form;
    form.show();
    const auto shows = [&](const char* words) {
        return WaitFor([&] { return form.LabelStandby->text().contains(words); });
    };
    // scripts/standby status says the same on either machine.
    const auto statusSays = [&](const char* words) {
        for (const bool onServer : {true, false}) {
            std::string said;
            EXPECT_EQ(Standby(onServer, "status", &said), 0) << said;
            EXPECT_NE(said.find(words), std::string::npos)
                << (onServer ? "on the server: " : "on the standby: ") << said;
        }
    };
    EXPECT_TRUE(shows("追従中")) << form.LabelStandby->text().toStdString();
    Grab(form, "standby-following.png");
    statusSays("standby stby: following (streaming)");

    ASSERT_EQ(Here({kRoot + "/scripts/pgcluster", "stop", standby_ + "/pg"}), 0);
    EXPECT_TRUE(shows("追従していません")) << form.LabelStandby->text().toStdString();
    Grab(form, "standby-stopped.png");
    statusSays("standby stby: not following");
    EXPECT_EQ(OnServer("SHOW synchronous_standby_names"), "") << "a save never waits";
    // A restart of the server, its standby merely off, is still the server's.
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "f");

    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        Clock::duration longest{};
        for (int n = 0; n < 50; ++n) {
            const auto start = Clock::now();
            ASSERT_TRUE(dm.SaveHistory(1000, 0, Saved(n)));
            longest = std::max(longest, Clock::now() - start);
        }
        EXPECT_EQ(boxes.Count(), 0u);
        RecordProperty(
            "longest_save_ms",
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    }
    // Less than the limit goes by while it is off: it catches up.
    WriteWalSegments(2);
    ASSERT_EQ(Here({kRoot + "/scripts/pgcluster", "start", standby_ + "/pg"}), 0);
    const std::string all = OnServer(TimesSql());
    EXPECT_TRUE(WaitFor([&] {
        std::string out;
        return OnMachine("", standby_, TimesSql(), &out) == 0 && out == all;
    })) << "the standby caught up";
    EXPECT_TRUE(WaitFor([&] {
        const auto s = Status();
        return s.following.size() == 1 && s.following[0].lagBytes == 0;
    }));

    // Off again, for far longer than the limit: the server lets the slot go.
    ASSERT_EQ(Here({kRoot + "/scripts/pgcluster", "stop", standby_ + "/pg"}), 0);
    const int segments = static_cast<int>((kKeep + kMaxWal) / kSegment) * 2;
    WriteWalSegments(segments);
    Superuser("CHECKPOINT");
    const long long used = ServerWalBytes();
    RecordProperty("server_wal_mib", std::to_string(used / kMiB));
    EXPECT_LE(used, kKeep + kMaxWal + 3 * kSegment)
        << "written " << segments << " segments; kept " << used / kMiB << " MiB";
    EXPECT_TRUE(shows("上限")) << form.LabelStandby->text().toStdString();
    Grab(form, "standby-lost.png");
    statusSays("standby stby: fell behind more than the server keeps");
}

// After a promotion the old server machine, started again read-only, becomes the new server's
// standby with two commands: a joining file made on the new server, taken on the old machine. A
// copy that cannot reach the new server leaves the old machine as it was (read-only, its
// database whole); the next one follows: a run saved on the new server reaches it, and the new
// server's status and ZENTBackup's line show it following with its lag.
TEST_F(ServerAndStandby, TheOldServerStartedAgainBecomesTheNewServersStandby) {
    AddPatient(1000);
    SaveAs("tab1", 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Holds("", standby_, "1"));
    KillServer();
    if (HasFatalFailure()) return;
    std::string said;
    ASSERT_EQ(Standby(false, "promote", &said), 0) << said;
    SaveAs("tab1", 2);
    said = StartServer();
    ASSERT_NE(said.find("has been made the server"), std::string::npos) << said;
    const std::string kept = OnServer(TimesSql());
    EXPECT_EQ(kept, "1");

    // A standby on any other machine needs a certificate signed with the CA's key, which stayed
    // on the old server machine: the promoted one says so and writes nothing.
    const std::string third = root_ + "/third.solvane-join";
    EXPECT_NE(Standby(false, "join third 10.48.0.9 " + third, &said), 0) << said;
    EXPECT_NE(said.find("certificate authority"), std::string::npos) << said;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(third)));

    // The new server's file for it; the old machine cut off from the new server takes it.
    const std::string file = root_ + "/server.solvane-join";
    ASSERT_EQ(Standby(false, "join server " + kServerAddress + " " + file, &said), 0) << said;
    Cable(false);
    EXPECT_NE(Standby(true, "make " + file, &said), 0) << said;
    Cable(true);
    EXPECT_NE(said.find("as it was"), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << "kept for the next try";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(server_ + "/pg/fenced")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(server_ + "/joined.conf")));
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    EXPECT_EQ(OnServer(TimesSql()), kept) << "its old database is whole";
    ExpectTheServerRefusesWrites();
    // Started again, it is still the old server that takes no writes.
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");
    EXPECT_EQ(OnServer(TimesSql()), kept);

    // A copy cut short (a power cut while it ran) left the old database aside and a part of
    // the copy: the same command again puts the old one back and copies anew.
    ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    ASSERT_EQ(In(serverNs_, {"mv", server_ + "/pg/data", server_ + "/pg/data.old"}), 0);
    ASSERT_EQ(In(serverNs_, {"mkdir", "-p", server_ + "/pg/data.new/base"}), 0);

    WaitUntilLinked();
    ASSERT_EQ(Standby(true, "make " + file, &said), 0) << said;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "deleted once used";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(server_ + "/pg/data.old")));
    SaveAs("tab1", 3);
    EXPECT_EQ(OnStandby(TimesSql()), "1,2,3");
    EXPECT_TRUE(Holds(serverNs_, server_, "1,2,3")) << "the old server follows the new one";
    // Restarted, it goes on following.
    for (const char* step : {"stop", "start"})
        ASSERT_EQ(In(serverNs_, {kRoot + "/scripts/pgcluster", step, server_ + "/pg"}), 0);
    EXPECT_EQ(OnServer("SELECT pg_is_in_recovery()"), "t");

    // The old machine's own programs name both machines and reach the one that takes writes.
    EXPECT_NE(Slurp(server_ + "/joined.conf")
                  .find("hosts=" + kStandbyAddress + "," + kServerAddress + "\n"),
              std::string::npos)
        << Slurp(server_ + "/joined.conf");
    QDir().mkpath(QString::fromStdString(root_ + "/server/home"));
    SaveAs("server", 4);
    EXPECT_TRUE(Holds(serverNs_, server_, "1,2,3,4"));

    // The new server shows it following with its lag, on every machine; the old one says it
    // follows.
    Become("office");
    ASSERT_TRUE(WaitFor([&] {
        const auto st = Status();
        return st.following.size() == 1 && st.following[0].name == "server";
    })) << backup::StandbyStatusText(Status());
    backup::TMainForm form;
    form.show();
    EXPECT_TRUE(WaitFor([&] {
        return form.LabelStandby->text().contains("スタンバイ「server」: 追従中");
    })) << form.LabelStandby->text().toStdString();
    Grab(form, "standby-old-server-follows.png");
    for (const bool onServer : {false, true}) {
        ASSERT_EQ(Standby(onServer, "status", &said), 0) << said;
        EXPECT_NE(said.find("standby server: following (streaming), "), std::string::npos) << said;
        EXPECT_NE(said.find(" seconds behind"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("This machine keeps a copy: it follows the server " + kStandbyAddress),
              std::string::npos)
        << said;
}

// The two machines trade places and back: the first server, made the standby of the one
// promoted, is promoted in its turn when that one dies, and the other, started again, follows
// it the same way.
TEST_F(ServerAndStandby, TheTwoMachinesTradePlacesAndBackAgain) {
    AddPatient(1000);
    KillServer();
    if (HasFatalFailure()) return;
    std::string said;
    ASSERT_EQ(Standby(false, "promote", &said), 0) << said;
    StartServer();
    Follow(true, "server", kServerAddress);
    if (HasFatalFailure()) return;
    SaveAs("tab1", 1);
    ASSERT_TRUE(Holds(serverNs_, server_, "1"));

    // Now the promoted machine dies: the first server is made the server again.
    Kill(standby_);
    standbyUp_ = false;
    ASSERT_EQ(Standby(true, "promote", &said), 0) << said;
    SaveAs("tab1", 2);
    EXPECT_EQ(OnServer(TimesSql()), "1,2");
    ASSERT_EQ(Here({"bash", "-c", "\"$0\" start \"$1\" 2>&1", kRoot + "/scripts/pgcluster",
                    standby_ + "/pg"},
                   &said),
              0)
        << said;
    standbyUp_ = true;
    EXPECT_NE(said.find("has been made the server"), std::string::npos) << said;
    EXPECT_EQ(OnStandby("SELECT pg_is_in_recovery()"), "t");

    Follow(false, "stby", kStandbyAddress);
    if (HasFatalFailure()) return;
    SaveAs("office", 3);
    EXPECT_TRUE(Holds("", standby_, "1,2,3"));
    Become("tab1");
    EXPECT_TRUE(WaitFor([&] {
        const auto st = Status();
        return st.following.size() == 1 && st.following[0].name == "stby";
    })) << backup::StandbyStatusText(Status());
}
}  // namespace

int main(int argc, char** argv) {
    // A network of this process's own before any thread starts (a namespace is per thread).
    if (::geteuid() != 0)
        gNoNetwork = "network namespaces need root";
    else if (::unshare(CLONE_NEWNET) != 0)
        gNoNetwork = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    else if (std::system("ip link set lo up") != 0)
        gNoNetwork = "ip (iproute2) could not bring up the loopback";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
