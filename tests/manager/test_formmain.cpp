#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/Winmain.h"
#include "manager/shell/_dlgpasschange.h"
#include "manager/shell/_dlgserveraddr.h"
#include "manager/shell/_formmain.h"
#include "manager/shell/_formwelcome.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Password.h"
#include "tests/manager/ManagerEnv.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/PersonInput.h"
#include "tests/support/SilentListener.h"

using namespace manager;
using platform::MsgResult;

namespace {

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A hosted screen that notes what was visible when it closed.
class ProbeScreen : public TFormBase {
public:
    explicit ProbeScreen(QWidget* owner, std::vector<std::string>* log, std::string name)
        : TFormBase(owner), log_(log), name_(std::move(name)) {}
    ~ProbeScreen() override { log_->push_back("freed " + name_); }

protected:
    void closeEvent(QCloseEvent* e) override {
        std::string visible;
        for (auto* s : parentWidget()->findChildren<ProbeScreen*>(Qt::FindDirectChildrenOnly))
            if (s != this && s->isVisible()) visible += s->name_;
        log_->push_back("close " + name_ + " while shown: " + visible);
        e->accept();
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class FakeReader : public IFingerReader {
public:
    std::atomic<int> starts{0};
    int stops = 0;
    int devices = 1;
    bool StartCapture(bool enrol, IFingerEvents*, int ui) override {
        EXPECT_FALSE(enrol);
        EXPECT_EQ(ui, 100);
        ++starts;
        return true;
    }
    void StopCapture() override { ++stops; }
    int GetDeviceCount() override { return devices; }
    void FetchImage() override {}
};

// Identifies features by their first byte: that byte is the UserID.
class FakeStore : public IFingerStore {
public:
    int recreated = 0;
    bool Open() override { return true; }
    bool IsOpen() override { return true; }
    bool Recreate() override {
        ++recreated;
        return true;
    }
    bool AddUser(const char*, uint32_t* no) override {
        *no = 1;
        return true;
    }
    bool AddFinger(uint32_t, const std::vector<unsigned char>&) override { return true; }
    bool Identify(const std::vector<unsigned char>& f, char* name) override {
        if (f.empty() || f[0] == 0) return false;
        std::snprintf(name, 80, "%d", f[0]);
        return true;
    }
};

struct ReportLog : IReportForms {
    std::vector<std::string>* log;
    explicit ReportLog(std::vector<std::string>* l) : log(l) {}
    void PrintKarte(const std::string& u) override { log->push_back("karte " + u); }
    void PrintRehaHist(const std::string& u, const std::string& f, const std::string& t) override {
        log->push_back("reha " + u + " " + f + "-" + t);
    }
    void PrintProgress(const std::string& u, const std::string& d, const std::string& s, int p,
                       const std::string& c, bool l) override {
        log->push_back("progress " + u + " " + d + " " + s + " " + std::to_string(p) + " " + c +
                       " " + (l ? "1" : "0"));
    }
    void CloseKartePreview() override { log->push_back("close karte"); }
    void CloseRehaHistPreview() override { log->push_back("close reha"); }
    void CloseProgressPreview() override { log->push_back("close progress"); }
    void CloseWriteTestPreview() override { log->push_back("close writetest"); }
};

class FormMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        env = std::make_unique<mtest::ManagerEnv>();
        CDBMain::Instance()->SetFingerStore(std::make_unique<FakeStore>());
        RegisterFingerReader([] { return std::make_unique<FakeReader>(); });
        RegisterReportForms([this](QWidget*) { return std::make_unique<ReportLog>(&reports); });
        adminPassword = solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD");
    }
    void TearDown() override {
        form.reset();
        RegisterFingerReader(nullptr);
        RegisterReportForms(nullptr);
        RegisterChildForm(cfkTraining, nullptr);
        RegisterChildForm(cfkKarte, nullptr);
    }
    void Start() {
        form = std::make_unique<TFormMain>();
        form->show();
        Pump();
    }
    FakeReader& Reader() { return *static_cast<FakeReader*>(form->Reader()); }
    void Login(const QString& id, const QString& pw) {
        mtest::TypeOver(form->EditUserID, id);
        mtest::TypeOver(form->EditPassword, pw);
        mtest::Push(form->BitBtnLogin);
        Pump();
    }
    void AddStaff(int id, const std::string& login, const std::string& stored, bool admin,
                  bool trainer, bool deleted = false) {
        env->Exec(
            "INSERT INTO mst_User (UserID, LoginID, Passwd, FamilyName, Name, Sex, AdminFlg, "
            "TrainerFlg, "
            "Deleted) VALUES (" +
            std::to_string(id) + ", '" + login + "', '" + stored + "', '山田', '花子', 2, " +
            (admin ? "true" : "false") + ", " + (trainer ? "true" : "false") + ", " +
            (deleted ? "true" : "false") + ")");
    }

    std::unique_ptr<mtest::ManagerEnv> env;
    std::unique_ptr<TFormMain> form;
    std::vector<std::string> reports;
    std::string adminPassword;
    platform::ScopedMessageBoxRecorder rec;
};

}  // namespace

TEST(ManagerStartup, ASecondCopyIsRefused) {
    QTemporaryDir locks;
    setenv("SOLVANE_LOCK_DIR", locks.path().toUtf8().constData(), 1);
    platform::NamedMutex first("Tessaly Solvane Manager");
    platform::ScopedMessageBoxRecorder rec;
    ASSERT_TRUE(AcquireSingleInstance(first));
    EXPECT_EQ(rec.Count(), 0u);
    platform::NamedMutex second("Tessaly Solvane Manager");
    EXPECT_FALSE(AcquireSingleInstance(second));
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("アプリケーションを二重起動できません."));
    EXPECT_EQ(rec.Last().caption, QStringLiteral("ソルネ"));
    EXPECT_EQ(rec.Last().icon, platform::MsgIcon::Warning);
    EXPECT_TRUE(first.IsHeld());  // the first copy is untouched

    // A lock folder another account may write is told by name, not as a second copy.
    const QString open = locks.path() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    setenv("SOLVANE_LOCK_DIR", open.toUtf8().constData(), 1);
    platform::NamedMutex third("Tessaly Solvane Manager");
    EXPECT_FALSE(AcquireSingleInstance(third));
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("「") + open + QStringLiteral("」")))
        << rec.Last().text.toStdString();
    EXPECT_FALSE(rec.Last().text.contains(QStringLiteral("二重起動")));
}

TEST_F(FormMainTest, UnreachableServerShowsE087ThenTheDialogsHostIsUsed) {
    if (!env) return;
    // Nothing listens on 127.0.0.2.
    mtest::WriteDataSource(env->Dir(), "127.0.0.2", env->Db().port(), env->Db().name());
    Start();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("データベースサーバーに接続できませんでした。"));
    EXPECT_FALSE(form->EditUserID->isEnabled());
    EXPECT_FALSE(form->EditPassword->isEnabled());
    EXPECT_FALSE(form->BitBtnLogin->isEnabled());
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("ログイン"));
    EXPECT_FALSE(form->TimerFinger->isActive());

    bool seen = false;
    mtest::OnModalUp([&] {
        auto* dlg = qobject_cast<TDlgServerAddr*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->EditIPAddr->text(), QStringLiteral("127.0.0.2"));
        mtest::TypeOver(dlg->EditIPAddr, QString::fromStdString(env->Db().host()));
        seen = true;
        mtest::Push(dlg->BitBtnSet);
    });
    mtest::Push(form->BitBtnSetting);
    ASSERT_TRUE(seen);
    EXPECT_EQ(rec.Count(), 1u);
    EXPECT_EQ(CDBMain::Instance()->GetServerName(), env->Db().host());
    EXPECT_TRUE(env->Dm().Database.Connected());
    EXPECT_TRUE(form->EditUserID->isEnabled());

    // Exit while logged out asks nothing.
    mtest::Push(form->BitBtnExit);
    EXPECT_EQ(rec.Count(), 1u);
    EXPECT_FALSE(form->isVisible());
}

// A pasted line break in the server's name is refused in the dialog and never reaches the data
// source; a data source mended by hand is read again, as it now stands, once the setting is made.
TEST_F(FormMainTest, ServerSettingRefusesControlCharactersAndRereadsTheDataSource) {
    if (!env) return;
    Start();
    ASSERT_EQ(rec.Count(), 0u);
    const std::string odbcIni = env->Dir() + "/odbc.ini";
    auto fileText = [&] {
        std::ifstream in(odbcIni, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string good = fileText();
    const QString pasted = QString::fromStdString(env->Db().host() + "\nDatabase=postgres");
    bool stayed = false;
    mtest::OnModalUp([&] {
        auto* dlg = qobject_cast<TDlgServerAddr*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        mtest::PasteOver(dlg->EditIPAddr, pasted);
        ASSERT_EQ(dlg->EditIPAddr->text(), pasted);
        mtest::Push(dlg->BitBtnSet);
        stayed = dlg->isVisible() && dlg->EditIPAddr->text() == pasted;
        mtest::Push(dlg->BitBtnCancel);
    });
    mtest::Push(form->BitBtnSetting);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text.toStdString(), TDlgServerAddr::kControlCharMessage);
    EXPECT_EQ(fileText(), good);
    EXPECT_FALSE(CDBServer().SetServerName("127.0.0.1\rDatabase=postgres"));
    EXPECT_EQ(fileText(), good);

    // The data source names another database, and is then put back by hand: setting the server
    // again connects to the database the file now names.
    std::string wrong = good;
    wrong.replace(wrong.find("Database"), std::string::npos, "Database = postgres\n");
    std::ofstream(odbcIni, std::ios::binary | std::ios::trunc) << wrong;
    std::ofstream(odbcIni, std::ios::binary | std::ios::trunc) << good;
    mtest::OnModalUp([&] {
        auto* dlg = qobject_cast<TDlgServerAddr*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        mtest::Push(dlg->BitBtnSet);
    });
    mtest::Push(form->BitBtnSetting);
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_TRUE(form->EditUserID->isEnabled());
    Login("admin", QString::fromStdString(adminPassword));
    EXPECT_TRUE(form->LoggedIn()) << rec.Last().text.toStdString();
}

// A stored server name longer than the 32 characters that may be typed survives the dialog's OK
// whole: shown, given back and written to the data source.
TEST_F(FormMainTest, AServerNameOf60CharactersSurvivesTheDialog) {
    if (!env) return;
    const std::string longName(60, 'h');
    mtest::WriteDataSource(env->Dir(), longName, env->Db().port(), env->Db().name());
    Start();
    ASSERT_EQ(CDBMain::Instance()->GetServerName(), longName);
    QString shown;
    mtest::OnModalUp([&] {
        auto* dlg = qobject_cast<TDlgServerAddr*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->EditIPAddr->text();
        mtest::TypeInto(dlg->EditIPAddr, QStringLiteral("x"));  // past the limit: refused
        mtest::Push(dlg->BitBtnSet);
    });
    mtest::Push(form->BitBtnSetting);
    EXPECT_EQ(shown.toStdString(), longName);
    EXPECT_EQ(CDBMain::Instance()->GetServerName(), longName);
}

TEST_F(FormMainTest, StaffLogInByIdAndPasswordOthersAreRefused) {
    if (!env) return;
    AddStaff(2, "patient", platform::HashPassword("pw2"), false, false);
    AddStaff(3, "gone", platform::HashPassword("pw3"), true, true, true);
    AddStaff(4, "legacy", "plain4", false, true);  // an older installation's value
    Start();
    ASSERT_EQ(rec.Count(), 0u);
    EXPECT_FALSE(form->BitBtnLogin->isEnabled());  // both edits empty

    // Blanks and punctuation are not typed.
    mtest::TypeInto(form->EditUserID, "ad min!");
    EXPECT_EQ(form->EditUserID->text(), QStringLiteral("admin"));
    mtest::TypeOver(form->EditUserID, QString());

    const struct {
        const char* id;
        const char* pw;
    } refused[] = {{"patient", "pw2"}, {"gone", "pw3"}, {"admin", "wrong"}, {"nobody", "x"}};
    for (const auto& r : refused) {
        rec.Clear();
        Login(r.id, r.pw);
        ASSERT_EQ(rec.Count(), 1u) << r.id;
        EXPECT_EQ(rec.Last().text,
                  QStringLiteral("ログインできません。ユーザー名パスワードを確認してください。"));
        EXPECT_FALSE(form->LoggedIn());
        EXPECT_EQ(form->EditUserID->text(), QString::fromUtf8(r.id));  // the edits keep their texts
    }

    rec.Clear();
    Login("legacy", "plain4");
    ASSERT_TRUE(form->LoggedIn());
    EXPECT_EQ(rec.Count(), 0u);
    const std::string rehashed = env->Scalar("SELECT Passwd FROM mst_User WHERE UserID = 4");
    EXPECT_TRUE(platform::IsPasswordHash(rehashed));
    EXPECT_EQ(env->Dm().Passwd, rehashed);
    // A trainer without administrator rights: the trainer tab at the left edge.
    EXPECT_FALSE(form->PanelAdminBtn->isVisibleTo(form.get()));
    EXPECT_TRUE(form->PanelTrainerBtn->isVisibleTo(form.get()));
    EXPECT_EQ(form->PanelTrainerBtn->x(), 1);
    EXPECT_TRUE(form->PanelFuncTrainer->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PanelFuncAdmin->isVisibleTo(form.get()));
}

// A stored hash this installation cannot check (made at a higher cost, another installation's)
// is said to be one, with what to do, and never blamed on the typing.
TEST_F(FormMainTest, AStoredHashThisInstallationCannotCheckIsToldAsSuch) {
    if (!env) return;
    const std::string ours = platform::HashPassword("pw5");
    const std::string dear =
        "$argon2id$v=19$m=4194304,t=4000,p=1" + ours.substr(ours.find("p=1$") + 3);
    ASSERT_FALSE(platform::IsUsablePasswordHash(dear));
    AddStaff(5, "foreign", dear, false, true);
    Start();
    rec.Clear();
    Login("foreign", "pw5");
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.startsWith(
        QStringLiteral("このアカウントのパスワードは、このシステムでは確かめられない形で")))
        << rec.Last().text.toStdString();
    EXPECT_FALSE(rec.Last().text.contains(QStringLiteral("確認してください")));
    EXPECT_FALSE(form->LoggedIn());
    EXPECT_EQ(env->Scalar("SELECT Passwd FROM mst_User WHERE UserID = 5"), dear)
        << "kept as stored";
}

TEST_F(FormMainTest, AdminLogsInHostsOneScreenAtATimeAndLogsOut) {
    if (!env) return;
    std::vector<std::string> log;
    int made = 0;
    RegisterChildForm(cfkTraining,
                      [&](QWidget* owner, IMainForm* mf, const QString&) -> TFormBase* {
                          EXPECT_EQ(mf, nullptr);
                          return new ProbeScreen(owner, &log, "T" + std::to_string(++made));
                      });
    RegisterChildForm(cfkKarte,
                      [&](QWidget* owner, IMainForm* mf, const QString& caption) -> TFormBase* {
                          EXPECT_NE(mf, nullptr);
                          auto* s = new ProbeScreen(owner, &log, "K" + std::to_string(++made));
                          s->SetCaption(caption);
                          return s;
                      });
    Start();
    form->grab().save("/tmp/manager-login.png");
    Login("admin", QString::fromStdString(adminPassword));
    ASSERT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    EXPECT_EQ(form->ScreenKind(), 2);
    auto* welcome = dynamic_cast<TFormWelcome*>(form->HostedScreen());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->parentWidget(), form->PanelMain);
    EXPECT_EQ(welcome->LabelUserName->text(),
              QString::fromStdString(env->Dm().FullName) + QStringLiteral(" さん"));
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("ログイン認証成功"));
    TDataModuleDB& dm = env->Dm();
    EXPECT_EQ(dm.UserID, "1");
    EXPECT_EQ(dm.LoginID, "admin");
    EXPECT_TRUE(dm.AdminFlg);
    EXPECT_TRUE(form->CheckBoxAdmin->isChecked());
    EXPECT_TRUE(form->PanelApp->isVisible());
    EXPECT_FALSE(form->PanelEntrance->isVisible());
    EXPECT_TRUE(form->BitBtnLogout->isVisible());
    EXPECT_GE(Reader().stops, 1);
    form->grab().save("/tmp/manager-main.png");

    // Kinds without a screen change nothing.
    mtest::Push(form->findChild<QPushButton*>("ButtonReadingTextSetup"));
    EXPECT_EQ(form->ScreenKind(), 2);
    EXPECT_EQ(form->HostedScreen(), welcome);

    mtest::Push(form->findChild<QPushButton*>("ButtonTrainingSetup"));
    EXPECT_EQ(form->ScreenKind(), 7);
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("トレーニング管理"));
    EXPECT_EQ(form->HostedScreen()->geometry(), form->PanelMain->rect());
    form->PanelActorBtnMouseDown(1);  // the trainer tab opens the karte
    EXPECT_EQ(form->ScreenKind(), 6);
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("カルテ"));
    EXPECT_TRUE(form->PanelFuncTrainer->isVisible());
    mtest::Push(
        form->findChild<QPushButton*>("ButtonKarte"));  // the same screen again: a fresh one
    EXPECT_EQ(log, (std::vector<std::string>{"close T1 while shown: K2", "freed T1",
                                             "close K2 while shown: K3", "freed K2"}));
    EXPECT_EQ(form->findChildren<TFormBase*>().size(), 1u);

    // Logout answered No changes nothing; Yes returns to the login panel.
    rec.QueueAnswer(MsgResult::No);
    mtest::Push(form->BitBtnLogout);
    EXPECT_TRUE(form->LoggedIn());
    rec.QueueAnswer(MsgResult::Yes);
    // The reload the logout arms, looked at before it fires (a busy machine might fire 10 ms).
    const int delay = std::exchange(TFormMain::FingerReloadDelayMs, 3600 * 1000);
    mtest::Push(form->BitBtnLogout);
    TFormMain::FingerReloadDelayMs = delay;
    EXPECT_FALSE(form->LoggedIn());
    EXPECT_EQ(form->HostedScreen(), nullptr);
    EXPECT_EQ(log.back(), "freed K3");
    EXPECT_TRUE(dm.UserID.empty());
    EXPECT_TRUE(dm.Passwd.empty());
    EXPECT_FALSE(dm.AdminFlg);
    EXPECT_TRUE(form->EditUserID->text().isEmpty());
    EXPECT_TRUE(form->PanelEntrance->isVisible());
    EXPECT_FALSE(form->BitBtnLogout->isVisible());
    EXPECT_TRUE(form->TimerFinger->isActive());

    // Exit while logged in asks Q001; No keeps the window.
    Login("admin", QString::fromStdString(adminPassword));
    rec.Clear();
    rec.QueueAnswer(MsgResult::No);
    mtest::Push(form->BitBtnExit);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("ソフトウェアを終了します。よろしいですか？"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormMainTest, PasswordChangeChecksTheCurrentOneAndStoresAHash) {
    if (!env) return;
    Start();
    Login("admin", QString::fromStdString(adminPassword));
    ASSERT_TRUE(form->LoggedIn());

    auto change = [&](const QString& current, const QString& next) {
        TDlgPassChange dlg(form.get());
        dlg.show();
        mtest::TypeInto(dlg.EditOldPassword, current);
        mtest::TypeInto(dlg.EditNewPassword1, next);
        EXPECT_FALSE(dlg.BitBtnOK->isEnabled());  // the repetition differs yet
        mtest::TypeInto(dlg.EditNewPassword2, next);
        EXPECT_TRUE(dlg.BitBtnOK->isEnabled());
        mtest::Push(dlg.BitBtnOK);
        EXPECT_FALSE(dlg.isVisible());  // closed in every case
    };

    rec.Clear();
    change("wrong1", "abc123");
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("「現パスワード」が一致しません。"));

    rec.Clear();
    rec.QueueAnswer(MsgResult::Yes);
    change(QString::fromStdString(adminPassword), "abc123");
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_EQ(rec.Boxes()[0].text, QStringLiteral("パスワードを変更してもよろしいですか？"));
    EXPECT_EQ(rec.Boxes()[1].text, QStringLiteral("パスワードが変更されました。"));
    EXPECT_EQ(rec.Boxes()[1].icon, platform::MsgIcon::Information);
    const std::string stored = env->Scalar("SELECT Passwd FROM mst_User WHERE UserID = 1");
    EXPECT_TRUE(platform::IsPasswordHash(stored));

    // A second change in the same login expects the new password.
    rec.Clear();
    rec.QueueAnswer(MsgResult::Yes);
    change("abc123", "def456");
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_EQ(rec.Boxes()[1].text, QStringLiteral("パスワードが変更されました。"));

    // No stores nothing.
    rec.Clear();
    rec.QueueAnswer(MsgResult::No);
    change("def456", "zzz999");
    EXPECT_EQ(rec.Count(), 1u);

    rec.QueueAnswer(MsgResult::Yes);
    mtest::Push(form->BitBtnLogout);
    rec.Clear();
    Login("admin", QString::fromStdString(adminPassword));
    EXPECT_FALSE(form->LoggedIn());
    rec.Clear();
    Login("admin", "def456");
    EXPECT_TRUE(form->LoggedIn());
    EXPECT_EQ(rec.Count(), 0u);
}

TEST_F(FormMainTest, ReportRequestsRunAfterTheHandlerWithOwnedTexts) {
    if (!env) return;
    Start();
    IMainForm* mf = form.get();
    const std::string longName =
        "長谷川長谷川長谷川長谷川長谷川 惣一郎惣一郎惣一郎惣一郎";  // far beyond 32 bytes
    const std::string longComment(3000, 'c');
    {
        std::string temporary = "20240401";
        mf->RequestProgressPrint(7, temporary, "first", 1, "c1", false);
        temporary = "overwritten";
        mf->RequestProgressPrint(8, "20240501", longName, 2, longComment, true);
        mf->RequestKartePrint(9);
        mf->CloseReportDialogs();
        mf->RequestRehaHistPrint(10, "20240101", "20241231");
    }
    EXPECT_TRUE(reports.empty());  // nothing runs inside the requesting handler
    Pump();
    const std::string second = " 20240501 " + longName + " ";
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports[0], "progress 7" + second + "1 " + longComment + " 1");
    EXPECT_EQ(reports[1], "progress 8" + second + "2 " + longComment + " 1");
    EXPECT_EQ(reports[2], "karte 9");
    EXPECT_EQ(reports[3], "close karte");
    EXPECT_EQ(reports[4], "close reha");
    EXPECT_EQ(reports[5], "close progress");
    EXPECT_EQ(reports[6], "reha 10 20240101-20241231");
    mf->SetTitle("カルテ - 山田");
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("カルテ - 山田"));

    reports.clear();
    form->close();
    EXPECT_EQ(reports, (std::vector<std::string>{"close karte", "close progress", "close reha",
                                                 "close writetest"}));
}

TEST_F(FormMainTest, FingerprintLogsStaffInOnlyWhileNobodyIsLoggedIn) {
    if (!env) return;
    AddStaff(5, "trainer5", platform::HashPassword("pw5"), false, true);
    AddStaff(6, "patient6", platform::HashPassword("pw6"), false, false);
    Start();
    Pump();
    QTest::qWait(0);
    form->TimerFingerTimer();  // the one-shot start, driven directly
    FakeReader& reader = Reader();
    EXPECT_TRUE(form->LabelFingerConnect->isVisible());
    const int afterTimer = reader.starts;
    EXPECT_GE(afterTimer, 1);

    auto present = [&](unsigned char userId) {
        std::vector<unsigned char> features = {userId, 42, 43};
        // as the library's capture thread reports it
        std::thread t([&] {
            form->OnVerifyResult(0, 0, 0, features.data(), static_cast<int>(features.size()));
        });
        t.join();
    };

    // A patient's finger: nothing shown, the capture starts again.
    present(6);
    Pump();
    EXPECT_FALSE(form->LoggedIn());
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(reader.starts, afterTimer + 1);
    // A failed verification restarts too.
    std::thread([&] { form->OnVerifyResult(1, 0, 0, nullptr, 0); }).join();
    Pump();
    EXPECT_EQ(reader.starts, afterTimer + 2);

    // The trainer's finger logs in.
    present(5);
    Pump();
    ASSERT_TRUE(form->LoggedIn());
    EXPECT_EQ(env->Dm().UserID, "5");
    EXPECT_EQ(env->Dm().FullName, "山田 花子");

    // While logged in, no capture runs: an attached reader starts none.
    const int startsLoggedIn = reader.starts;
    std::thread([&] { form->OnDeviceAttached(); }).join();
    Pump();
    EXPECT_EQ(reader.starts, startsLoggedIn);

    // A finger still queued when an ID login succeeds is dropped.
    rec.QueueAnswer(MsgResult::Yes);
    mtest::Push(form->BitBtnLogout);
    // The finger comes as the login button is let go, before its click is handled.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(form->BitBtnLogin, &QPushButton::released, form.get(), [&, once] {
        QObject::disconnect(*once);
        present(5);
    });
    Login("admin", QString::fromStdString(adminPassword));  // Login pumps after the click
    ASSERT_TRUE(form->LoggedIn());
    Pump();
    EXPECT_EQ(env->Dm().UserID, "1");
    EXPECT_EQ(form->ScreenKind(), 2);
}

// The templates' reload after a logout reads on a connection of its own: with the server silent
// the window answers at once (typing into the login panel) while the reload waits, a reload that
// fails keeps the templates and says nothing, and once the server answers the next logout's
// reload replaces them and the capture starts again.
TEST_F(FormMainTest, TheReloadAfterALogoutNeverHoldsTheWindowWhenTheServerIsSilent) {
    if (!env) return;
    auto store = std::make_unique<FakeStore>();
    FakeStore* templates = store.get();
    CDBMain::Instance()->SetFingerStore(std::move(store));
    Start();
    // The first reload, by its own timer, while the server answers (on a busy machine the timer
    // may fire while the window is still being shown).
    const auto reloaded = [&] {
        return !form->TimerFinger->isActive() && !form->FingerReloadRunning();
    };
    ASSERT_TRUE(QTest::qWaitFor(reloaded, 20000));
    Login("admin", QString::fromStdString(adminPassword));
    ASSERT_TRUE(form->LoggedIn());
    const int recreated = templates->recreated;

    std::optional<solvane::test::SilentListener> silent;
    silent.emplace();
    ASSERT_TRUE(silent->Listening());
    // The server falls silent and the kept connection is gone with it.
    mtest::WriteDataSource(env->Dir(), "127.0.0.1", silent->Port(), env->Db().name());
    env->Dm().Database.Close();
    rec.Clear();
    rec.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(solvane::test::Press(form->BitBtnLogout));
    ASSERT_FALSE(form->LoggedIn());
    const int startsBefore = Reader().starts;
    // The logout's reload starts by its own timer; the window answers while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->FingerReloadRunning(); }, 5000))
        << "the reload ran on the window's thread";
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(solvane::test::Type(form->EditUserID, QStringLiteral("admin")));
    Pump();
    EXPECT_LT(held.elapsed(), 1000) << "the window's thread was held";
    EXPECT_EQ(form->EditUserID->text(), QStringLiteral("admin"));
    EXPECT_TRUE(form->FingerReloadRunning()) << "the silent server was not waited for";

    // The server's port closes: the reload fails, the templates stay, nothing is shown.
    silent.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->FingerReloadRunning(); }, 20000));
    Pump();
    EXPECT_EQ(templates->recreated, recreated);
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();  // the logout's question alone
    EXPECT_GT(Reader().starts, startsBefore);

    // Back: the next logout's reload replaces them.
    mtest::WriteDataSource(env->Dir(), env->Db().host(), env->Db().port(), env->Db().name());
    Login("admin", QString::fromStdString(adminPassword));
    ASSERT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    rec.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(solvane::test::Press(form->BitBtnLogout));
    ASSERT_TRUE(QTest::qWaitFor(reloaded, 20000));
    Pump();
    EXPECT_EQ(templates->recreated, recreated + 1);
}
