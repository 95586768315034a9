// The set-up scripts, the access rules and the programs' connections of two machines on one host.
#include "tests/db/TwoMachines.h"

namespace {

using namespace nettest;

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

    // Only machines' roles, only over TLS, only to the installation's database: not the
    // application role (its password is the programs' on the server machine), not the superuser.
    const struct {
        const char* user;
        const char* sslmode;
        const char* said;
        const char* dbname;
    } refused[] = {
        {"machine_tab1", "disable", "no pg_hba.conf entry", "velmora"},
        {"velmora", "disable", "no pg_hba.conf entry", "velmora"},
        {"velmora", "require", "no pg_hba.conf entry", "velmora"},
        {"postgres", "require", "no pg_hba.conf entry", "velmora"},
        {"postgres", "disable", "no pg_hba.conf entry", "velmora"},
        {"machine_tab1", "require", "no pg_hba.conf entry", "postgres"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.user) + " " + r.sslmode + " " + r.dbname);
        const std::string port = std::getenv("PGPORT");
        const char* keys[] = {"host", "port", "dbname", "user", "sslmode", nullptr};
        const char* values[] = {
            kServerAddress.c_str(), port.c_str(), r.dbname, r.user, r.sslmode, nullptr};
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
    DumpHere(root_ + "/office/home", "ZENT20260101090000");
}

// Another server at the installation's address (another installation, a machine pretending)
// is refused by every program with the Japanese words, and never sees a login or a password.
// The server machine is switched off and the other one answers at its address and port, so every
// program reaches it with its settings as they are.
TEST_F(TwoMachines, AServerWithAnotherCertificateIsRefusedAndGetsNoPassword) {
    const std::string other = root_ + "/other";
    QDir().mkpath(QString::fromStdString(other));
    ASSERT_EQ(Exec({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-days", "30", "-subj", "/CN=other",
                    "-addext", "subjectAltName=IP:" + kServerAddress, "-keyout", other + "/key",
                    "-out", other + "/crt"}),
              0);
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    clusterUp_ = false;
    const std::string port = Slurp(server_ + "/pg/port").substr(0, 4);
    ASSERT_EQ(port, "5432");
    const std::string log = other + "/log";
    fake_ = std::make_unique<QProcess>();
    fake_->setProcessChannelMode(QProcess::MergedChannels);
    fake_->start("ip",
                 {"netns", "exec", QString::fromStdString(ns_), "python3", FAKE_TLS_SERVER,
                  QString::fromStdString(other + "/crt"), QString::fromStdString(other + "/key"),
                  QString::fromStdString(kServerAddress), QString::fromStdString(port),
                  QString::fromStdString(log)});
    // A busy machine takes its time to start Python; the server says when it listens.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (Slurp(log).find("listening") == std::string::npos &&
           fake_->state() != QProcess::NotRunning && std::chrono::steady_clock::now() < until)
        fake_->waitForFinished(50);
    ASSERT_NE(Slurp(log).find("listening"), std::string::npos) << fake_->readAll().toStdString();

    Become("tab1");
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
        manager::TDataModuleDB dm;
        EXPECT_FALSE(dm.ConnectPq());
        EXPECT_EQ(dm.LastServerFault, platform::ServerFault::Foreign);
        EXPECT_NE(platform::ServerFaultText(dm.LastServerFault, "x").find(words),
                  std::string::npos);
        EXPECT_EQ(dm.Database.ServerHosts, kServerAddress);
        try {
            dm.Database.Open();
            ADD_FAILURE() << "the manager's data source connected";
        } catch (const manager::EDatabaseError& e) {
            EXPECT_EQ(platform::ClassifyServerError(e.what()), platform::ServerFault::Foreign)
                << e.what();
        }
    }
    // What the manager's login panel shows, in the platform's own box, for a look.
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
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
    EXPECT_NE(list.find("締め出し済み"), std::string::npos) << list;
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
    WaitUntilServerAnswers(5432);
    client::PlayResult back = Run1(30);
    EXPECT_TRUE(dm.SaveHistory(1000, 0, back));
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "10,20,30")
        << "the run finished without the network is kept and stored once, before the next";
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
    WaitUntilServerAnswers(5432);
    client::PlayResult back = Run1(30);
    EXPECT_TRUE(dm.SaveHistory(1000, 0, back));
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "10,20,30")
        << "the run finished without the network is kept and stored once, before the next";
}

}  // namespace
