// The manager on a joined machine, as its staff uses it: the login panel against the server over
// the network, a patient's karte printed through the preview's own button into a PDF file; and the
// login panel of a machine that reaches a server which is not the installation's.
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "manager/people/Registerpeople.h"
#include "manager/reports/Registerreports.h"
#include "manager/reports/_dlgkarteprint.h"
#include "manager/reports/_dlgprintpreview.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_formmain.h"
#include "tests/db/TwoMachines.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/QtWaits.h"
#include "tests/support/Waits.h"

namespace {

using namespace nettest;

// Waits for a condition, letting the window's events run; false when it never held.
const solvane::test::Wait WaitFor{120, solvane::test::RunningEvents(20)};

template <typename T>
T* Find(QWidget* in, const char* name) {
    T* w = in->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Grab(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The manager's program as its start-up makes it: the data modules, then the main window.
class JoinedManager : public TwoMachines {
protected:
    void StartManager() {
        manager::RegisterPeopleScreens();
        manager::RegisterReportScreens();
        manager::CDBMain::Instance()->Init();
        db_ = std::make_unique<manager::TDataModuleDB>();
        manager::DataModuleDB = db_.get();
        msg_ = std::make_unique<manager::TDataModuleMsg>();
        manager::DataModuleMsg = msg_.get();
        manager::gCommonFunc.AttachDatabase(&db_->Database);
        form_ = std::make_unique<manager::TFormMain>();
        form_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        manager::gCommonFunc.AttachDatabase(nullptr);
        manager::DataModuleMsg = nullptr;
        msg_.reset();
        if (db_) {
            db_->Database.Close();
            db_->DisconnectPq();
        }
        manager::DataModuleDB = nullptr;
        db_.reset();
        manager::RegisterReportForms(nullptr);
        TwoMachines::TearDown();
    }

    std::unique_ptr<manager::TDataModuleDB> db_;
    std::unique_ptr<manager::TDataModuleMsg> msg_;
    std::unique_ptr<manager::TFormMain> form_;
};

// The office's manager logs in by its login panel over the network and prints a patient's karte
// through the preview's print button into a PDF file, on the joined machine's own disk.
TEST_F(JoinedManager, TheManagerOnAJoinedMachineLogsInAndPrintsAKarte) {
    EXPECT_EQ(
        OnServer("INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES "
                 "(1, 'A', 'ひまわり苑'); INSERT INTO mst_TrainerInstitution VALUES (1, 1); "
                 "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, "
                 "FamilyNameKana, NameKana, FamilyName, Name, AdminFlg, TrainerFlg, "
                 "TextFontSize, Deleted, Birthday, Sex, SchoolEducation, DominantHand) VALUES "
                 "(1000, 'p1000', '', 1, 'アミノ', 'ハナコ', '網野', '花子', false, false, 0, "
                 "false, '19300105', 2, 1, 1); "
                 // admin trains too: the karte is a trainer's function
                 "UPDATE mst_User SET TrainerFlg = true WHERE LoginID = 'admin'"),
        "");
    Become("office");
    platform::ScopedMessageBoxRecorder boxes;
    StartManager();
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    auto* id = Find<QLineEdit>(form_.get(), "EditUserID");
    auto* password = Find<QLineEdit>(form_.get(), "EditPassword");
    auto* login = Find<QPushButton>(form_.get(), "BitBtnLogin");
    ASSERT_TRUE(id && password && login);
    ASSERT_TRUE(id->isEnabled()) << "the server over the network was reached";
    mtest::TypeInto(id, "admin");
    mtest::TypeInto(password, "admin1");
    Grab(form_.get(), "network_manager_login");
    mtest::Push(login);
    ASSERT_TRUE(WaitFor([&] { return form_->LoggedIn(); }))
        << (boxes.Count() ? boxes.Last().text.toStdString() : "");
    EXPECT_EQ(solvane::test::QueryScalar(db_->PgConn, "SELECT session_user"), "machine_office");

    mtest::Push(Find<QLabel>(form_.get(), "PanelTrainerBtn"));
    mtest::Push(Find<QPushButton>(form_.get(), "ButtonKarte"));
    auto* list = Find<QTreeWidget>(form_.get(), "ListUser");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() == 1; }));
    mtest::Push(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
    mtest::Push(Find<QPushButton>(form_.get(), "BitBtnUserSelect"));
    mtest::Push(Find<QPushButton>(form_.get(), "BitBtnKartePrint"));
    manager::TDlgKartePrint* karte = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        karte = form_->findChild<manager::TDlgKartePrint*>();
        return karte && karte->Preview && karte->Preview->isVisible();
    }));

    // What the printer setting's dialog sets for "print to a file", then the preview's button.
    const QString pdf = QString::fromStdString(root_ + "/office/home/karte.pdf");
    karte->QuickRep.Printer().setOutputFormat(QPrinter::PdfFormat);
    karte->QuickRep.Printer().setOutputFileName(pdf);
    boxes.Clear();
    boxes.QueueAnswer(platform::MsgResult::Yes);
    mtest::Push(Find<QPushButton>(karte->Preview, "BitBtnPrint"));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(pdf); }))
        << (boxes.Count() ? boxes.Last().text.toStdString() : "");
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().text.toStdString();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("印刷を開始します。よろしいですか？"));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        karte->QuickRep.PageCount())
        << "every page of the karte printed";
    EXPECT_GE(karte->QuickRep.PageCount(), 1);
    Grab(karte->Preview, "network_manager_karte_preview");
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        QFile::copy(pdf, QString::fromLocal8Bit(dir) + "/network_manager_karte.pdf");
}

// A machine that reaches another server at the installation's address: the login panel says so,
// naming the server, and stays closed.
TEST_F(JoinedManager, TheLoginPanelOfAMachineReachingAnotherServerSaysSoAndStaysClosed) {
    const std::string other = root_ + "/other";
    QDir().mkpath(QString::fromStdString(other));
    ASSERT_EQ(Exec({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-days", "30", "-subj", "/CN=other",
                    "-addext", "subjectAltName=IP:" + kServerAddress, "-keyout", other + "/key",
                    "-out", other + "/crt"}),
              0);
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    clusterUp_ = false;
    const std::string log = other + "/log";
    fake_ = std::make_unique<QProcess>();
    fake_->setProcessChannelMode(QProcess::MergedChannels);
    fake_->start("ip",
                 {"netns", "exec", QString::fromStdString(ns_), "python3", FAKE_TLS_SERVER,
                  QString::fromStdString(other + "/crt"), QString::fromStdString(other + "/key"),
                  QString::fromStdString(kServerAddress), "5432", QString::fromStdString(log)});
    ASSERT_TRUE(WaitFor(
        [&] {
            return Slurp(log).find("listening") != std::string::npos ||
                   fake_->state() == QProcess::NotRunning;
        },
        300));
    ASSERT_NE(Slurp(log).find("listening"), std::string::npos) << fake_->readAll().toStdString();

    Become("office");
    std::string said;
    {
        platform::ScopedMessageBoxRecorder boxes;
        StartManager();
        ASSERT_EQ(boxes.Count(), 1u);
        said = boxes.Last().text.toStdString();
    }
    EXPECT_NE(said.find("このインストールのデータベースサーバーではありません"), std::string::npos)
        << said;
    EXPECT_NE(said.find("「" + kServerAddress + "」"), std::string::npos) << said;
    EXPECT_FALSE(Find<QLineEdit>(form_.get(), "EditUserID")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form_.get(), "BitBtnLogin")->isEnabled());
    EXPECT_EQ(Slurp(log).find("received"), std::string::npos) << "a login reached it";
    // The panel with the box it showed over it, for a look.
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
        const QString path = QString::fromLocal8Bit(dir) + "/network_manager_login_foreign.png";
        QTimer::singleShot(300, [this, path] {
            QImage shot = form_->grab().toImage();
            if (QWidget* box = QApplication::activeModalWidget()) {
                QPainter p(&shot);
                p.drawPixmap((shot.width() - box->width()) / 2, (shot.height() - box->height()) / 2,
                             box->grab());
                p.end();
                box->close();
            }
            shot.save(path);
        });
        platform::ShowMessageBox(form_.get(), QString::fromStdString(said), "ソルネ管理者ツール",
                                 platform::MsgIcon::Error, platform::MsgButtons::Ok);
    }
}

}  // namespace
