// Two machines of a care home on one host: the server in a network namespace of its own, reached
// over a veth link from this process's own namespace, where the joined machines live as folders
// of their own (var/, HOME, runtime folder; no cluster), each set up from its joining file by the
// set-up scripts and given the environment scripts/run gives its programs.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/_formmain.h"
#include "client/Dbmain.h"
#include "client/Libpqclass.h"
#include "client/_datamoduledb.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/MessageBox.h"
#include "platform/Serverlink.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"

namespace {

std::string gNoNetwork;  // why this host cannot give the test networks of its own; empty: it can

const std::string kRoot = SOLVANE_SOURCE_DIR;
const std::string kServerAddress = "10.47.0.1";
const std::string kMachineAddress = "10.47.0.2";

using solvane::test::RunProgram;

using solvane::test::Exec;
using solvane::test::Slurp;

class TwoMachines : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoNetwork.empty()) GTEST_SKIP() << gNoNetwork;
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path().toStdString();
        // The server's account passes through to its cluster.
        ::chmod(root_.c_str(), 0755);
        ns_ = "solvane-net-" + std::to_string(::getpid());
        // Where the host does not give namespaces or veth pairs (a container), the test says why.
        if (Exec({"ip", "netns", "add", ns_}) != 0)
            GTEST_SKIP() << "ip netns add failed: no network namespace for the server machine";
        nsMade_ = true;
        ASSERT_EQ(InServer({"ip", "link", "set", "lo", "up"}), 0);
        if (Exec({"ip", "link", "add", "c0", "type", "veth", "peer", "name", "s0", "netns", ns_}) !=
            0)
            GTEST_SKIP() << "ip link add … type veth failed: no link between the two machines";
        ASSERT_EQ(Exec({"ip", "addr", "add", kMachineAddress + "/24", "dev", "c0"}), 0);
        ASSERT_EQ(Exec({"ip", "link", "set", "c0", "up"}), 0);
        ASSERT_EQ(InServer({"ip", "addr", "add", kServerAddress + "/24", "dev", "s0"}), 0);
        ASSERT_EQ(InServer({"ip", "link", "set", "s0", "up"}), 0);

        // The server machine, as scripts/run makes it, then serving its network address.
        server_ = root_ + "/server/var";
        ASSERT_TRUE(solvane::test::MakeServerMachine(kRoot, ns_, server_, SOLVANE_HASHPW));
        clusterUp_ = true;
        ASSERT_EQ(Network({"serve", kServerAddress}), 0);
        // Its own namespace: 5432 is free there, so the server moved to it.
        EXPECT_EQ(Slurp(server_ + "/pg/port"), "5432\n");
        for (const char* m : {"tab1", "office"}) {
            const std::string file = root_ + "/" + m + ".solvane-join";
            ASSERT_EQ(Network({"join", m, file}), 0);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the joining file holds a password";
            ApplyJoin(m, file);
        }
        oldCwd_ = QDir::currentPath();
    }

    void TearDown() override {
        client::CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        if (fake_) {
            fake_->kill();
            fake_->waitForFinished();
        }
        if (clusterUp_) InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"});
        if (nsMade_) Exec({"ip", "netns", "del", ns_});
    }

    int InServer(std::vector<std::string> argv, std::string* out = nullptr) {
        return solvane::test::InNamespace(ns_, std::move(argv), out);
    }
    int Network(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> argv = {"env", "SOLVANE_VAR=" + server_, "SOLVANE_SERVE_PORT=5432",
                                         kRoot + "/scripts/network"};
        argv.insert(argv.end(), args.begin(), args.end());
        return InServer(argv, out);
    }
    // A psql statement on the server machine, with the server machine's own environment.
    std::string OnServer(const std::string& sql) {
        std::string out;
        EXPECT_EQ(InServer({"bash", "-c",
                            "source \"$0\"/scripts/common.sh; machine_env \"$1\"; "
                            "psql -X -A -t -q -v ON_ERROR_STOP=1 -U velmora -d velmora -c \"$2\"",
                            kRoot, server_, sql},
                           &out),
                  0)
            << sql;
        out.erase(out.find_last_not_of("\n") + 1);
        return out;
    }

    void ApplyJoin(const std::string& machine, const std::string& file) {
        const std::string home = root_ + "/" + machine;
        ASSERT_TRUE(solvane::test::ApplyJoinFile(kRoot, home, file));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "deleted once used";
        EXPECT_FALSE(QDir(QString::fromStdString(home + "/var/pg")).exists()) << "no cluster";
    }

    // This process becomes the machine: the environment scripts/run gives its programs, its HOME
    // and runtime folder, its var/ as the working directory.
    void Become(const std::string& machine) {
        ASSERT_TRUE(solvane::test::BecomeMachine(kRoot, root_ + "/" + machine));
        client::CDBMain::Release();
        manager::CDBMain::Release();
    }

    PGconn* ConnectAsMachine() {
        platform::ServerTarget t;
        t.database = solvane::test::Env("SOLVANE_PG_DBNAME", "velmora");
        return platform::ConnectServer(t);
    }

    void AddPatient(int id) {
        EXPECT_EQ(OnServer("INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, "
                           "FamilyNameKana, NameKana, FamilyName, Name, AdminFlg, TrainerFlg, "
                           "TextFontSize, Deleted) VALUES (" +
                           std::to_string(id) + ", 'p" + std::to_string(id) +
                           "', '', 0, '', '', '姓', '名', false, false, 0, false)"),
                  "");
    }
    static client::PlayResult Run1(int mark) {
        client::PlayResult r;
        r.Conditions.TrainingID = 4;
        r.Conditions.Kind1 = 1;
        r.Conditions.Kind2 = 2;
        r.Conditions.Level = 1;
        r.Conditions.Speed = 1;
        r.Conditions.Count = 10;
        r.ResultMark = mark;
        r.ResultTime = 1000;
        return r;
    }

    QTemporaryDir tmp_;
    std::string root_, ns_, server_;
    QString oldCwd_;
    bool nsMade_ = false, clusterUp_ = false;
    std::unique_ptr<QProcess> fake_;
};

// From the network only the machines' roles get in, only over TLS and checking the server's
// certificate; plain connections and the superuser are refused before any password.
TEST_F(TwoMachines, TheNetworkLetsInOnlyTheMachinesOverTls) {
    Become("tab1");
    PGconn* c = ConnectAsMachine();
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    EXPECT_EQ(PQsslInUse(c), 1);
    EXPECT_EQ(std::string(PQhost(c)), kServerAddress);
    EXPECT_EQ(solvane::test::QueryScalar(c, "SELECT session_user || ',' || current_user"),
              "machine_tab1,velmora")
        << "the machine logs in by its own name and works as the application role";
    PQfinish(c);

    const struct {
        const char* user;
        const char* sslmode;
        const char* said;
    } refused[] = {
        {"machine_tab1", "disable", "no pg_hba.conf entry"},
        {"velmora", "disable", "no pg_hba.conf entry"},
        {"postgres", "require", "no pg_hba.conf entry"},
        {"postgres", "disable", "no pg_hba.conf entry"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.user) + " " + r.sslmode);
        const std::string port = std::getenv("PGPORT");
        const char* keys[] = {"host", "port", "dbname", "user", "sslmode", nullptr};
        const char* values[] = {
            kServerAddress.c_str(), port.c_str(), "velmora", r.user, r.sslmode, nullptr};
        PGconn* p = PQconnectdbParams(keys, values, 0);
        EXPECT_NE(PQstatus(p), CONNECTION_OK);
        EXPECT_NE(std::string(PQerrorMessage(p)).find(r.said), std::string::npos)
            << PQerrorMessage(p);
        EXPECT_EQ(platform::ClassifyServerError(PQerrorMessage(p)), platform::ServerFault::Refused);
        PQfinish(p);
    }
}

// A patient's run saved on the joined client is the server's; the manager on the other joined
// machine reads it through its ODBC data source; ZENTBackup there dumps the database.
TEST_F(TwoMachines, TheJoinedMachinesProgramsShareTheServersDatabase) {
    AddPatient(1000);
    Become("tab1");
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        client::PlayResult r = Run1(70);
        ASSERT_TRUE(dm.SaveHistory(1000, 0, r));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_EQ(OnServer("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000"), "1");

    Become("office");
    {
        platform::ScopedMessageBoxRecorder boxes;
        manager::TDataModuleDB dm;
        ASSERT_TRUE(dm.ConnectPq()) << "the manager's libpq connection";
        dm.Database.Open();
        manager::CQuery q(&dm.Database);
        q.SQL =
            "SELECT CAST(COUNT(*) AS text) AS n, CAST(session_user AS text) AS who "
            "FROM tbl_TrainingHistory WHERE UserID = ?";
        q.SetParams({"1000"});
        q.Open();
        EXPECT_EQ(q.FieldByName("n").AsString(), "1");
        EXPECT_EQ(q.FieldByName("who").AsString(), "machine_office");
        dm.Database.Close();
        EXPECT_EQ(boxes.Count(), 0u);
    }

    // ZENTBackup's dump, with the tool of the server's version, as its window starts it.
    const backup::InstallSettings s = backup::ReadInstallSettings();
    EXPECT_EQ(s.appRole, "machine_office");
    const int version = backup::AskServerVersion(s);
    ASSERT_GT(version, 0);
    const QString folder = QString::fromStdString(root_ + "/office/home");
    backup::CToolCommand cmd = backup::MakeDumpCommand(backup::DistributionPgBinDir(version), s,
                                                       folder, "ZENT20260101090000");
    QProcess p;
    p.setProcessEnvironment(cmd.environment);
    p.setWorkingDirectory(cmd.workingDirectory);
    p.setStandardOutputFile(cmd.outputFile);
    p.start(cmd.program, cmd.arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile dump(cmd.outputFile);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.read(5), "PGDMP");
}

// Another server at the installation's address (another installation, a machine pretending)
// is refused by every program with the Japanese words, and never sees a login or a password.
TEST_F(TwoMachines, AServerWithAnotherCertificateIsRefusedAndGetsNoPassword) {
    const std::string other = root_ + "/other";
    QDir().mkpath(QString::fromStdString(other));
    ASSERT_EQ(Exec({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-days", "30", "-subj", "/CN=other",
                    "-addext", "subjectAltName=IP:" + kServerAddress, "-keyout", other + "/key",
                    "-out", other + "/crt"}),
              0);
    const std::string log = other + "/log";
    fake_ = std::make_unique<QProcess>();
    fake_->start("ip",
                 {"netns", "exec", QString::fromStdString(ns_), "python3", FAKE_TLS_SERVER,
                  QString::fromStdString(other + "/crt"), QString::fromStdString(other + "/key"),
                  QString::fromStdString(kServerAddress), "5433", QString::fromStdString(log)});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Slurp(log).find("listening") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        fake_->waitForFinished(50);
    ASSERT_NE(Slurp(log).find("listening"), std::string::npos);

    Become("tab1");
    ::setenv("PGPORT", "5433", 1);
    const std::string words = "このインストールのデータベースサーバーではありません";
    {
        client::CLibpqDatabase db;
        db.Host = kServerAddress;
        db.DatabaseName = "velmora";
        db.ConnectTimeout = 5;
        try {
            db.Connect();
            ADD_FAILURE() << "the client connected";
        } catch (const client::EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("「" + kServerAddress + "」"), std::string::npos);
        }
    }
    {
        // The data source names the port the manager uses.
        std::string ini = Slurp("odbc.ini");
        const size_t at = ini.find("Port        = ");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, ini.find('\n', at) - at, "Port        = 5433");
        std::ofstream("odbc.ini") << ini;
        manager::CDBMain::Release();
        manager::TDataModuleDB dm;
        EXPECT_FALSE(dm.ConnectPq());
        EXPECT_EQ(dm.LastServerFault, platform::ServerFault::Foreign);
        EXPECT_NE(platform::ServerFaultText(dm.LastServerFault, "x").find(words),
                  std::string::npos);
        dm.Database.ServerHosts = kServerAddress;
        try {
            dm.Database.Open();
            ADD_FAILURE() << "the manager's data source connected";
        } catch (const manager::EDatabaseError& e) {
            EXPECT_EQ(platform::ClassifyServerError(e.what()), platform::ServerFault::Foreign)
                << e.what();
        }
    }
    // What the manager's login panel shows, in the platform's own box, for a look.
    if (const char* dir = std::getenv("SOLVANE_GRAB_DIR")) {
        QTimer::singleShot(200, [dir] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(QString::fromLocal8Bit(dir) + "/network_foreign_server.png");
                box->close();
            }
        });
        platform::ShowMessageBox(nullptr,
                                 QString::fromStdString(platform::ServerFaultText(
                                     platform::ServerFault::Foreign, kServerAddress)),
                                 "ソルヴァーネ", platform::MsgIcon::Error,
                                 platform::MsgButtons::Ok);
    }
    const std::string seen = Slurp(log);
    EXPECT_NE(seen.find("tls-request"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("received"), std::string::npos) << "a login reached the other server\n"
                                                        << seen;
}

// A machine shut out cannot log in again and its open connection ends; the other machine goes on.
TEST_F(TwoMachines, ShuttingOutOneMachineLeavesTheOther) {
    Become("tab1");
    PGconn* tab = ConnectAsMachine();
    ASSERT_EQ(PQstatus(tab), CONNECTION_OK) << PQerrorMessage(tab);
    Become("office");
    PGconn* office = ConnectAsMachine();
    ASSERT_EQ(PQstatus(office), CONNECTION_OK) << PQerrorMessage(office);

    std::string list;
    ASSERT_EQ(Network({"machines"}, &list), 0);
    EXPECT_NE(list.find("tab1"), std::string::npos) << list;
    EXPECT_NE(list.find("office"), std::string::npos) << list;

    ASSERT_EQ(Network({"revoke", "tab1"}), 0);

    PGresult* r = PQexec(tab, "SELECT 1");
    EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK) << "its open connection was ended";
    PQclear(r);
    PQfinish(tab);
    Become("tab1");
    tab = ConnectAsMachine();
    EXPECT_NE(PQstatus(tab), CONNECTION_OK);
    EXPECT_EQ(platform::ClassifyServerError(PQerrorMessage(tab)), platform::ServerFault::Refused)
        << PQerrorMessage(tab);
    PQfinish(tab);

    EXPECT_EQ(solvane::test::QueryScalar(office, "SELECT 1"), "1") << "the other goes on";
    PQfinish(office);
    Become("office");
    office = ConnectAsMachine();
    EXPECT_EQ(PQstatus(office), CONNECTION_OK) << PQerrorMessage(office);
    PQfinish(office);

    ASSERT_EQ(Network({"machines"}, &list), 0);
    EXPECT_NE(list.find("shut-out"), std::string::npos) << list;
}

// The cable is pulled while the client keeps its connection: the next save is told within
// seconds naming the server, the patient's run is not stored twice, and the first save after the
// cable is back is stored.
TEST_F(TwoMachines, APulledCableIsToldInSecondsAndNothingIsStoredTwice) {
    AddPatient(1000);
    Become("tab1");
    platform::ScopedMessageBoxRecorder boxes;
    client::TDataModuleDB dm;
    client::PlayResult first = Run1(10);
    ASSERT_TRUE(dm.SaveHistory(1000, 0, first));

    ASSERT_EQ(Exec({"ip", "link", "set", "c0", "down"}), 0);
    const auto start = std::chrono::steady_clock::now();
    client::PlayResult lost = Run1(20);
    EXPECT_FALSE(dm.SaveHistory(1000, 0, lost));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(15));
    RecordProperty(
        "told_after_ms",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string told = boxes.Last().text.toStdString();
    EXPECT_NE(told.find("「" + kServerAddress + "」"), std::string::npos) << told;
    EXPECT_NE(told.find("接続できません"), std::string::npos) << told;

    ASSERT_EQ(Exec({"ip", "link", "set", "c0", "up"}), 0);
    client::PlayResult back = Run1(30);
    EXPECT_TRUE(dm.SaveHistory(1000, 0, back));
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "10,30");
}

// The cable is pulled while the client sits idle on its kept connection: the keepalives find the
// dead peer by themselves within seconds, so the next save is told at once, not after the
// system's quarter of an hour.
TEST_F(TwoMachines, AnIdleConnectionFindsAPulledCableByItself) {
    AddPatient(1000);
    Become("tab1");
    platform::ScopedMessageBoxRecorder boxes;
    client::TDataModuleDB dm;
    client::PlayResult first = Run1(10);
    ASSERT_TRUE(dm.SaveHistory(1000, 0, first));
    auto* db = dynamic_cast<client::CLibpqDatabase*>(dm.Database.get());
    ASSERT_NE(db, nullptr);
    const int fd = PQsocket(db->Handle());
    ASSERT_GE(fd, 0);
    auto alive = [fd] {
        tcp_info info{};
        socklen_t len = sizeof info;
        return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
               info.tcpi_state == TCP_ESTABLISHED;
    };
    ASSERT_TRUE(alive());

    ASSERT_EQ(Exec({"ip", "link", "set", "c0", "down"}), 0);
    const auto start = std::chrono::steady_clock::now();
    // Nothing is sent: only the keepalives can tell.
    while (alive() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        ::poll(nullptr, 0, 100);
    const auto found = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(alive());
    EXPECT_LT(found, std::chrono::seconds(15));
    RecordProperty(
        "found_after_ms",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(found).count()));

    const auto save = std::chrono::steady_clock::now();
    client::PlayResult lost = Run1(20);
    EXPECT_FALSE(dm.SaveHistory(1000, 0, lost));
    EXPECT_LT(std::chrono::steady_clock::now() - save, std::chrono::seconds(5))
        << "told at once: the connection is known to be gone";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.toStdString().find("「" + kServerAddress + "」"),
              std::string::npos);

    ASSERT_EQ(Exec({"ip", "link", "set", "c0", "up"}), 0);
    client::PlayResult back = Run1(30);
    EXPECT_TRUE(dm.SaveHistory(1000, 0, back));
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "10,30");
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
