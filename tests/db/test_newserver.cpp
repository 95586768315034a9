// The server machine dies and there is no standby: a new one is made from the last backup as the
// backup guide says, on the same address, and the other machines are let in again.
#include <fcntl.h>
#include <sched.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <regex>

#include "backup/_dlgrestorepass.h"
#include "manager/tablet/Dbtablet.h"
#include "manager/tablet/Tabletfile.h"
#include "tests/db/TwoMachines.h"
#include "tests/support/PersonInput.h"
#include "tests/support/Waits.h"

namespace {

using namespace nettest;
namespace fs = std::filesystem;

// This thread, and the threads and programs it starts meanwhile, on the network of the machine
// in namespace ns: a program run there as its own machine runs it.
class OnTheNetworkOf {
public:
    explicit OnTheNetworkOf(const std::string& ns) {
        own_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int there = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = own_ >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0;
        if (there >= 0) ::close(there);
    }
    ~OnTheNetworkOf() {
        if (entered_) ::setns(own_, CLONE_NEWNET);
        if (own_ >= 0) ::close(own_);
    }
    bool Entered() const { return entered_; }

private:
    int own_ = -1;
    bool entered_ = false;
};

class NewServerMachine : public TwoMachines {
protected:
    // A machine's tree as a fresh clone holds it (what is in at/var stays), with the programs
    // already built: the scripts, db/ and resources/ of the source tree, the built administration
    // tools, and programs that only say they were started (the test then drives the real ones as
    // that machine).
    std::string MakeTree(const std::string& at) {
        fs::create_directories(at + "/scripts");
        fs::create_directories(at + "/build/bin");
        fs::create_directories(at + "/stubs");
        fs::permissions(at, fs::perms(0755));
        for (const auto& e : fs::directory_iterator(kRoot + "/scripts"))
            fs::create_symlink(e.path(), at + "/scripts/" + e.path().filename().string());
        for (const char* d : {"db", "resources"})
            fs::create_directory_symlink(kRoot + "/" + d, at + "/" + d);
        const std::string bin = fs::path(SOLVANE_HASHPW).parent_path().string();
        for (const char* p : {"solvane-admin", "solvane-hashpw", "solvane-conninfo"})
            fs::create_symlink(bin + "/" + p, at + "/build/bin/" + p);
        auto script = [](const std::string& path, const std::string& body) {
            std::ofstream(path) << "#!/bin/sh\n" << body;
            fs::permissions(path, fs::perms(0755));
        };
        for (const char* program : {"ZENTBackup", "ZENTClient", "ZENTManager"})
            script(at + "/build/bin/" + program, std::string("echo ") + program + "-started\n");
        // The packages are there and the build is done: nothing to install or compile.
        script(at + "/stubs/dpkg-query", "printf 'install ok installed'\n");
        script(at + "/stubs/cmake",
               "prev=\nfor a in \"$@\"; do [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
               ">\"$a/build.ninja\"; prev=$a; done\n");
        script(at + "/stubs/ninja", "exit 0\n");
        return at;
    }
};

// The backup guide's section 3 followed: the training room's runs and a tablet taken out before
// the loss; the office's nightly backup copied off; the server machine's var/ gone; a new machine
// set up by scripts/run --serve on the old address; the backup restored there through ZENTBackup's
// window with the new machine's restore code, answering はい to both questions; each machine
// joined again with scripts/network join and scripts/run --join with its joining file. The training
// room finds its runs and sends the one it kept while there was no server; the admin's password and
// the installation's identity are the old ones, and the tablet's file made before the loss imports.
TEST_F(NewServerMachine, IsMadeFromTheLastBackupAndTheMachinesFindTheirRunsAgain) {
    AddPatient(1000);
    Become("tab1");
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        for (int mark : {70, 80}) {
            client::PlayResult r = Run1(mark);
            ASSERT_TRUE(dm.SaveHistory(1000, 0, r));
        }
        EXPECT_EQ(boxes.Count(), 0u);
    }
    const std::string identity = OnServer("SELECT InstallationID FROM mst_Installation");
    const std::string adminHash = OnServer("SELECT Passwd FROM mst_User WHERE LoginID = 'admin'");
    ASSERT_FALSE(identity.empty());

    // A tablet made on the server machine, and a run on it.
    const std::string tablet = root_ + "/tablet";
    fs::create_directories(tablet);
    fs::permissions(tablet, fs::perms(0700));
    std::string said;
    ASSERT_EQ(InServer({"bash", "-c",
                        "source \"$0\"/scripts/common.sh; machine_env \"$1\"; "
                        "PGUSER=velmora \"$0\"/db/make-tablet-db \"$2\" 2>&1",
                        kRoot, server_, tablet},
                       &said),
              0)
        << said;
    // A run on it, saved by the client in tablet mode (its settings and its file in its working
    // directory, as on the tablet).
    std::ofstream(tablet + "/ZENTClient.ini") << "[ClientInfo]\r\nTabletMode=1\r\n";
    {
        const QString before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tablet)));
        platform::ScopedMessageBoxRecorder boxes;
        bool saved = false;
        {
            client::TDataModuleDB dm;
            client::PlayResult run = Run1(90);
            saved = dm.SaveHistory(1000, 0, run);
        }
        QDir::setCurrent(before);
        ASSERT_TRUE(saved);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    std::string onTablet;
    ASSERT_EQ(Exec({"sqlite3", tablet + "/velmora.db",
                    "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000"},
                   &onTablet),
              0);
    EXPECT_EQ(onTablet, "3\n") << "the server's two runs the file was made with, and its own";

    // 1. The nightly backup, made in the office (as its ZENTBackup runs pg_dump), copied off.
    Become("office");
    const std::string dump = DumpHere(root_ + "/office/home", "ZENT20261216180000");
    const std::string usb = root_ + "/usb/ZENT20261216180000.backup";
    fs::create_directories(root_ + "/usb");
    fs::copy_file(dump, usb);

    // The server machine dies, its disk with it.
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    clusterUp_ = false;
    fs::remove_all(root_ + "/server");
    // The training room goes on meanwhile: its run is kept on the machine, as it says.
    Become("tab1");
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        client::PlayResult r = Run1(60);
        dm.SaveHistory(1000, 0, r);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains(
            "サーバーにつながるまで、結果はこのパソコンに預かっています。"))
            << boxes.Last().text.toStdString();
    }

    // 3.1 A new machine at the old address: scripts/run --serve, which prints the new secrets.
    const std::string fresh = MakeTree(root_ + "/newserver");
    std::string out;
    const int rc = InServer(
        {"env", "PATH=" + fresh + "/stubs:/usr/sbin:/usr/bin:/sbin:/bin",
         "QT_QPA_PLATFORM=offscreen", "SOLVANE_BOOT_UNIT=0", "bash", "-c",
         "exec bash \"$0\"/scripts/run --serve \"$1\" ZENTBackup 2>&1", fresh, kServerAddress},
        &out);
    server_ = fresh + "/var";
    clusterUp_ = fs::exists(server_ + "/pg/data");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("ZENTBackup-started"), std::string::npos) << out;
    std::smatch code;
    ASSERT_TRUE(
        std::regex_search(out, code, std::regex("ZENTBackup のリストア用のコード: ([a-z]+)")))
        << out;
    EXPECT_EQ(Slurp(server_ + "/pg/port"), "5432\n") << "the old address and port";
    const std::string newIdentity = OnServer("SELECT InstallationID FROM mst_Installation");
    EXPECT_NE(newIdentity, identity);

    // 3.2 The backup copied into the new machine's own folder, chmod 600, restored there.
    const std::string home = fresh + "/home";
    fs::create_directories(home);
    fs::create_directories(fresh + "/run");
    fs::permissions(fresh + "/run", fs::perms(0700));
    const std::string copied = home + "/ZENT20261216180000.backup";
    fs::copy_file(usb, copied);
    fs::permissions(copied, fs::perms(0600));
    ASSERT_TRUE(solvane::test::BecomeMachine(kRoot, fresh));
    {
        OnTheNetworkOf there(ns_);
        ASSERT_TRUE(there.Entered());
        platform::SetFileDialogHandler(
            [&](platform::FileDialogKind, const QString&, const QString&, const QString&) {
                return QString::fromStdString(copied);
            });
        platform::ScopedMessageBoxRecorder boxes;
        boxes.QueueAnswer(platform::MsgResult::Yes);  // restore from this file
        boxes.QueueAnswer(platform::MsgResult::Yes);  // another installation's: take it whole
        {
            backup::TMainForm form;
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            QTimer codeTyped;
            codeTyped.setInterval(20);
            QObject::connect(&codeTyped, &QTimer::timeout, &form, [&] {
                auto* d = form.findChild<backup::TDlgRestorePass*>("DlgRestorePass");
                if (!d || !d->isVisible()) return;
                codeTyped.stop();
                EXPECT_TRUE(solvane::test::Type(d->EditPassword, QString::fromStdString(code[1])));
                EXPECT_TRUE(solvane::test::Press(d->BitBtnOk));
            });
            codeTyped.start();
            ASSERT_TRUE(solvane::test::Press(form.BitBtnDBRestore));
            ASSERT_TRUE(solvane::test::WaitUntil([&] { return boxes.Count() >= 3; },
                                                 std::chrono::seconds(120),
                                                 [] { QCoreApplication::processEvents(); }));
            EXPECT_TRUE(
                boxes.Boxes()[0].text.contains("インストール: 別のインストールのダンプです"))
                << boxes.Boxes()[0].text.toStdString();
            EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
        }
        platform::SetFileDialogHandler({});
    }
    EXPECT_EQ(OnServer("SELECT InstallationID FROM mst_Installation"), identity);
    EXPECT_EQ(OnServer("SELECT Passwd FROM mst_User WHERE LoginID = 'admin'"), adminHash)
        << "the admin's password as it was backed up";

    // 3.3 The old joining files' certificate is not the new machine's: the training room is
    // refused until it joins again.
    Become("tab1");
    {
        PGconn* c = ConnectAsMachine();
        EXPECT_NE(PQstatus(c), CONNECTION_OK);
        EXPECT_EQ(platform::ClassifyServerError(PQerrorMessage(c)), platform::ServerFault::Foreign)
            << PQerrorMessage(c);
        PQfinish(c);
    }
    // Each machine's own folder is its tree; scripts/run --join there, as the guide says.
    for (const auto& [m, program] : {std::pair{"tab1", "ZENTClient"}, {"office", "ZENTManager"}}) {
        const std::string file = root_ + "/" + m + "-again.solvane-join";
        ASSERT_EQ(Network({"join", m, file}), 0);
        const std::string tree = MakeTree(root_ + "/" + m);
        std::string joined;
        ASSERT_EQ(
            Exec({"env", "-i", "PATH=" + tree + "/stubs:/usr/sbin:/usr/bin:/sbin:/bin",
                  "LANG=C.UTF-8", "HOME=" + tree + "/home", "QT_QPA_PLATFORM=offscreen",
                  "SOLVANE_BOOT_UNIT=0", "bash", "-c",
                  "exec bash \"$0\"/scripts/run --join \"$1\" \"$2\" 2>&1", tree, file, program},
                 &joined),
            0)
            << joined;
        EXPECT_NE(joined.find(std::string(program) + "-started"), std::string::npos) << joined;
        EXPECT_FALSE(fs::exists(file)) << "deleted once used";
        EXPECT_FALSE(fs::exists(tree + "/var/pg")) << "no cluster";
    }

    // The training room's program finds the patient's runs where they were, and its next save
    // stores the run it kept while there was no server first.
    Become("tab1");
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        client::PlayResult r = Run1(75);
        EXPECT_TRUE(dm.SaveHistory(1000, 0, r));
        client::RankingRow rows[5];
        ASSERT_EQ(dm.GetRanking(1000, Run1(0).Conditions, 5, rows), 4);
        EXPECT_EQ(rows[0].ResultMark, 80);
        EXPECT_EQ(rows[1].ResultMark, 75);
        EXPECT_EQ(rows[2].ResultMark, 70);
        EXPECT_EQ(rows[3].ResultMark, 60);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "70,80,60,75");

    // The office imports the tablet's file made before the loss.
    Become("office");
    {
        manager::TDataModuleDB dm;
        ASSERT_TRUE(dm.ConnectPq());
        dm.Database.Open();
        manager::CTabletFile file;
        file.Open(tablet + "/velmora.db");
        EXPECT_EQ(file.Installation(), identity);
        manager::CDBTablet data(&dm.Database);
        const manager::CTabletPlan plan = data.Import(file.ReadUnsent(), {}, file.Installation());
        EXPECT_EQ(plan.Adding(), 1) << manager::TabletPlanText(plan, true);
        dm.Database.Close();
    }
    EXPECT_EQ(OnServer("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000"), "5");
}

// The backup guide's road with the recovery kit: the kit written on the server machine; the
// machine and its tree gone; a fresh tree whose first command is scripts/network restore-kit
// (its administration program not built yet: built then, nothing set up), then scripts/run
// --serve, which keeps the installation's CA from the kit instead of making a new one.
TEST_F(NewServerMachine, TheRecoveryKitIsTheFirstStepOfAFreshTree) {
    const std::string kit = root_ + "/usb/solvane.kit";
    fs::create_directories(root_ + "/usb");
    const std::string passphrase = "kit-passphrase-1\n";
    const std::string twice = passphrase + passphrase;
    std::string said;
    ASSERT_EQ(
        solvane::test::RunProgram({"ip", "netns", "exec", ns_, "env", "SOLVANE_VAR=" + server_,
                                   kRoot + "/scripts/network", "kit", kit},
                                  &said, &twice),
        0)
        << said;
    const std::string ca = Slurp(server_ + "/tls/ca.crt");
    ASSERT_FALSE(ca.empty());

    // The server machine dies, its disk with it.
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    clusterUp_ = false;
    fs::remove_all(root_ + "/server");

    // A fresh tree: the administration program is not there until something builds it.
    const std::string fresh = MakeTree(root_ + "/newserver");
    const std::string admin = fresh + "/build/bin/solvane-admin";
    const std::string built = fs::read_symlink(admin).string();
    fs::remove(admin);
    {
        std::ofstream ninja(fresh + "/stubs/ninja");
        ninja << "#!/bin/sh\ndir=\nprev=\nfor a in \"$@\"; do\n"
              << "  [ \"$prev\" = -C ] && dir=$a\n"
              << "  [ \"$a\" = solvane-admin ] && ln -s '" << built
              << "' \"$dir/bin/solvane-admin\"\n"
              << "  prev=$a\ndone\nexit 0\n";
    }
    fs::permissions(fresh + "/stubs/ninja", fs::perms(0755));
    const std::vector<std::string> onFresh = {
        "ip",
        "netns",
        "exec",
        ns_,
        "env",
        "-i",
        "PATH=" + fresh + "/stubs:/usr/sbin:/usr/bin:/sbin:/bin",
        "LANG=C.UTF-8",
        "HOME=" + fresh + "/home",
        "QT_QPA_PLATFORM=offscreen",
        "SOLVANE_BOOT_UNIT=0",
        "bash",
        "-c",
        "cd \"$0\" && exec \"$@\" 2>&1",
        fresh};
    auto run = [&](std::vector<std::string> command, std::string* out,
                   const std::string* input = nullptr) {
        std::vector<std::string> argv = onFresh;
        argv.insert(argv.end(), command.begin(), command.end());
        return solvane::test::RunProgram(argv, out, input);
    };

    std::string restored;
    ASSERT_EQ(run({"scripts/network", "restore-kit", kit}, &restored, &passphrase), 0) << restored;
    EXPECT_TRUE(fs::exists(admin)) << restored;
    EXPECT_NE(restored.find("回復キットから戻しました"), std::string::npos) << restored;
    EXPECT_FALSE(fs::exists(fresh + "/var/pg")) << "nothing set up by restore-kit";
    EXPECT_EQ(Slurp(fresh + "/var/tls/ca.crt"), ca);

    std::string out;
    const int rc = run({"scripts/run", "--serve", kServerAddress, "ZENTBackup"}, &out);
    server_ = fresh + "/var";
    clusterUp_ = fs::exists(server_ + "/pg/data");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("ZENTBackup-started"), std::string::npos) << out;
    EXPECT_NE(out.find("ZENTBackup のリストア用のコード: "), std::string::npos) << out;
    EXPECT_EQ(out.find("設置の証明書を作ります"), std::string::npos) << out;
    EXPECT_EQ(Slurp(server_ + "/tls/ca.crt"), ca) << "the installation's CA, from the kit";
    EXPECT_EQ(Slurp(server_ + "/pg/port"), "5432\n") << "the old address and port";
}

}  // namespace
