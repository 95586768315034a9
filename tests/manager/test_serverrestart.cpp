// The manager's main window with its real people screens while the database server goes away and
// comes back: the action that meets the lost server reports once and leaves every screen whole;
// the next one works; logout and exit always work.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <utility>

#include "manager/content/Registercontent.h"
#include "manager/people/Registerpeople.h"
#include "manager/people/_dlginstitution.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_formmain.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/ServerProxy.h"
#include "tests/support/WindowInput.h"

using namespace manager;

namespace {

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class ServerRestartTest : public ptest::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        AddInstitution(1, "H001", "さくら苑");
        AddPerson(10, "u10", "ヤマダ", 1);
        RegisterPeopleScreens();
        server = std::make_unique<solvane::test::ScopedProxyServer>(dir.path().toStdString());
        server->proxy.Start();
        // The manager reaches the server only through the proxy.
        mtest::WriteDataSource(env->Dir(), env->Db().host(), std::to_string(server->proxy.Port()),
                               env->Db().name());
        env->Dm().Database.Close();
        env->Dm().DisconnectPq();
        env->Dm().ClearLogin();
    }
    void TearDown() override {
        form.reset();
        for (int kind : {cfkHomeSetup, cfkAdminSetup, cfkUserSetup, cfkKarte, cfkTraining,
                         cfkReadingText, cfkOption})
            RegisterChildForm(kind, nullptr);
        server.reset();
        PeopleTest::TearDown();
    }

    // admin through the login panel, as a person does.
    void LogIn() {
        form = std::make_unique<TFormMain>();
        form->show();
        Pump();
        SettleFingerReload();
        ASSERT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
        mtest::TypeInto(form->EditUserID, "admin");
        mtest::TypeInto(form->EditPassword,
                        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
        mtest::Push(form->BitBtnLogin);
        Pump();
        ASSERT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");
    }

    // The window's first reload of the templates (10 ms after it connects) runs now, while the
    // server is there, not whenever a busy machine gets round to the timer.
    void SettleFingerReload() {
        if (form->TimerFinger->isActive()) form->TimerFingerTimer();
        Pump();
    }

    void Click(const char* name) {
        auto* b = form->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // A function of the other side's panel: that side's tab first, as a person does.
        for (auto [panel, tab] :
             {std::pair<QWidget*, QWidget*>{form->PanelFuncAdmin, form->PanelAdminBtn},
              {form->PanelFuncTrainer, form->PanelTrainerBtn}})
            if (panel->isAncestorOf(b) && !panel->isVisible()) mtest::Push(tab);
        mtest::Push(b);
        Pump();
    }

    // What a lost server says: the E002 text, then the server it cannot reach, by name.
    QString Away() const {
        return QString::fromStdString(Msg().MessageText("E002")) +
               QStringLiteral("\nデータベースサーバー「") +
               QString::fromStdString(env->Db().host()) + QStringLiteral("」に接続できません。");
    }

    QTemporaryDir dir;
    std::unique_ptr<solvane::test::ScopedProxyServer> server;
    std::unique_ptr<TFormMain> form;
};

TEST_F(ServerRestartTest,
       TheActionAfterARestartWorksAndOneThatMeetsTheServerAwayLeavesNoScreenHalfBuilt) {
    if (!env) return;
    LogIn();
    if (HasFatalFailure()) return;

    Click("ButtonHomeSetup");
    auto* home = dynamic_cast<TFormHomeSetup*>(form->HostedScreen());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->ListHome->topLevelItemCount(), 1);

    // The server restarts while the list is shown: every open connection is cut, and the next
    // action opens a new one before it runs, so it works at once.
    server->proxy.Stop();
    server->proxy.Start();
    Click("ButtonUserSetup");
    EXPECT_EQ(rec.Count(), 0u) << (rec.Count() ? rec.Last().text.toStdString() : "");
    ASSERT_NE(dynamic_cast<TFormUserSetup*>(form->HostedScreen()), nullptr);

    // With the server away, opening a screen meets it: one E002, and the institution screen
    // stays as it was, whole, instead of an empty user screen.
    Click("ButtonHomeSetup");
    home = dynamic_cast<TFormHomeSetup*>(form->HostedScreen());
    ASSERT_NE(home, nullptr);
    server->proxy.Stop();
    const QString e002 = Away();
    Click("ButtonUserSetup");
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_EQ(form->HostedScreen(), home);
    EXPECT_EQ(form->ScreenKind(), cfkHomeSetup);
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("施設登録"));
    EXPECT_EQ(form->findChildren<TFormUserSetup*>().size(), 0u);
    EXPECT_EQ(home->ListHome->topLevelItemCount(), 1);

    // Back, the one after it works.
    server->proxy.Start();
    Click("ButtonUserSetup");
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    auto* users = dynamic_cast<TFormUserSetup*>(form->HostedScreen());
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(form->ScreenKind(), cfkUserSetup);
    EXPECT_TRUE(users->isVisible());

    // Again inside a screen: the server away, the new-institution action reports once and the
    // screen stays on its list; back, the same action opens the empty form.
    Click("ButtonHomeSetup");
    home = dynamic_cast<TFormHomeSetup*>(form->HostedScreen());
    ASSERT_NE(home, nullptr);
    server->proxy.Stop();
    rec.Clear();
    mtest::Push(home->BitBtnIns);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_TRUE(home->PanelList->isVisible());
    EXPECT_FALSE(home->PanelDetail->isVisible());
    server->proxy.Start();
    mtest::Push(home->BitBtnIns);
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_TRUE(home->PanelDetail->isVisible());
    mtest::Push(home->BitBtnBack);
    EXPECT_TRUE(home->PanelList->isVisible());
    EXPECT_EQ(home->ListHome->topLevelItemCount(), 1);

    // Logout works with the server away, and so does exit.
    server->proxy.Stop();
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    mtest::Push(form->BitBtnLogout);
    Pump();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_FALSE(form->LoggedIn());
    EXPECT_EQ(form->HostedScreen(), nullptr);
    mtest::Push(form->BitBtnExit);
    EXPECT_FALSE(form->isVisible());
}

// Every list screen with a record opened by its edit button (選択 on the karte): after a restart
// under the shown list the first try opens the record; with the server away the try reports once
// and leaves the list (and the karte its title), and once it is back the next try opens it.
TEST_F(ServerRestartTest, EveryListOpensItsRecordAfterARestartAndOnceTheServerIsBack) {
    if (!env) return;
    env->Exec("INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (1, 1)");
    env->Exec(
        "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, Title, ReadingText, "
        "LastDateTime, Used) VALUES (1, 1, 'ハシレメロス', '走れメロス', 'メロスは激怒した。', "
        "'20240101120000', true)");
    env->Exec("INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 1)");
    env->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (900, 1, '朝のメニュー', '', '', 1, true, "
        "false)");
    // admin trains too, so both sides' functions are on its screen.
    env->Exec("UPDATE mst_User SET TrainerFlg = true WHERE LoginID = 'admin'");
    RegisterContentScreens();
    LogIn();
    if (HasFatalFailure()) return;

    struct Case {
        const char* function;  // the main window's button
        const char* list;
        const char* row;  // text of the row to choose, in the list's first column
        const char* edit;
    };
    const Case cases[] = {
        {"ButtonHomeSetup", "ListHome", "H001", "BitBtnUpd"},
        {"ButtonAdminSetup", "ListUser", "", "BitBtnUserSelect"},
        {"ButtonUserSetup", "ListUser", "山田", "BitBtnUserSelect"},
        {"ButtonKarte", "ListUser", "山田", "BitBtnUserSelect"},
        {"ButtonReadingTextSetup", "ListReadingText", "2024/01/01", "BitBtnUpd"},
        {"ButtonTrainingSetup", "ListTraining", "朝のメニュー", "BitBtnSelect"},
    };
    const QString e002 = Away();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The screen and its list, the row chosen.
        auto openList = [&]() -> QWidget* {
            Click(c.function);
            QWidget* screen = form->HostedScreen();
            if (!screen) return nullptr;
            auto* list = screen->findChild<QTreeWidget*>(c.list);
            if (!list) return nullptr;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0).startsWith(QString::fromUtf8(c.row)))
                    mtest::PushRow(list, list->topLevelItem(i));
            return list->currentItem() ? screen : nullptr;
        };
        auto detailShown = [](QWidget* screen) {
            auto* detail = screen->findChild<QWidget*>("PanelDetail");
            return detail && detail->isVisible();
        };
        rec.Clear();
        QWidget* screen = openList();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();

        server->proxy.Stop();
        server->proxy.Start();
        Click(c.edit);
        EXPECT_EQ(rec.Count(), 0u) << (rec.Count() ? rec.Last().text.toStdString() : "");
        EXPECT_TRUE(detailShown(screen));

        screen = openList();
        ASSERT_NE(screen, nullptr);
        const QString title = form->LabelTitle->text();
        server->proxy.Stop();
        Click(c.edit);
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_EQ(rec.Last().text, e002);
        EXPECT_FALSE(detailShown(screen));
        EXPECT_EQ(form->LabelTitle->text(), title);

        server->proxy.Start();
        Click(c.edit);
        EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
        EXPECT_TRUE(detailShown(screen));
        if (form->ScreenKind() == cfkKarte) {
            EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("山田　花子 さんのカルテ"));
        }
    }
}

}  // namespace

namespace {

// While the server is away (stopped, not restarted): the login says the server failed and never
// that the password was wrong, opening a screen reports once however many statements fail, and
// logout is followed by no message at all.
TEST_F(ServerRestartTest, WithTheServerStoppedEachActionReportsOnceAndLoginNeverBlamesThePassword) {
    if (!env) return;
    form = std::make_unique<TFormMain>();
    form->show();
    Pump();
    SettleFingerReload();
    ASSERT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
    const QString e002 = Away();
    const QString password =
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD"));
    mtest::TypeInto(form->EditUserID, "admin");
    mtest::TypeInto(form->EditPassword, password);

    server->proxy.Stop();
    mtest::Push(form->BitBtnLogin);
    Pump();
    ASSERT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_FALSE(form->LoggedIn());

    server->proxy.Start();
    mtest::Push(form->BitBtnLogin);
    Pump();
    ASSERT_TRUE(form->LoggedIn()) << rec.Last().text.toStdString();
    EXPECT_EQ(rec.Count(), 1u);

    // ユーザー登録 with the server gone: one E002, and the screen is not shown.
    server->proxy.Stop();
    rec.Clear();
    Click("ButtonUserSetup");
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_EQ(form->findChildren<TFormUserSetup*>().size(), 0u);

    // Logout works and nothing follows it, the reload of the templates included.
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    // The reload the logout arms, fired here (a busy machine might fire its 10 ms first).
    const int delay = std::exchange(TFormMain::FingerReloadDelayMs, 3600 * 1000);
    mtest::Push(form->BitBtnLogout);
    TFormMain::FingerReloadDelayMs = delay;
    ASSERT_TRUE(form->TimerFinger->isActive());
    form->TimerFingerTimer();  // its interval, now
    Pump();
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();  // the question alone
    EXPECT_FALSE(form->LoggedIn());

    // Back again, the next action works.
    server->proxy.Start();
    rec.Clear();
    mtest::TypeInto(form->EditUserID, "admin");
    mtest::TypeInto(form->EditPassword, password);
    mtest::Push(form->BitBtnLogin);
    Pump();
    EXPECT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");
}

}  // namespace

namespace {

// The written-test dialog opened while the server is away: it says the full mark could not be
// read and judges no score against a stand-in; asked again (OK) once the server is back, it reads
// the test's own mark and takes a score up to it. The box names the server.
TEST_F(ServerRestartTest, TheWrittenTestDialogOpenedWithTheServerAwayReadsItsFullMarkAgainOnOk) {
    if (!env) return;
    LogIn();
    if (HasFatalFailure()) return;
    DataModuleDB->OpenWriteTests();
    const QString away = Away();

    server->proxy.Stop();
    rec.Clear();
    TDlgPaperTestResultSet dlg(nullptr, 1);
    ASSERT_GT(dlg.ComboWriteTest->count(), 0);
    dlg.show();
    Pump();
    ASSERT_EQ(rec.Count(), 1u);  // one box for the opening, however many reads failed
    rec.Clear();
    mtest::ChooseIn(dlg.ComboWriteTest, 0);  // MMSE, full mark 30
    Pump();
    ASSERT_EQ(rec.Count(), 1u);  // and one for the choice
    EXPECT_EQ(rec.Last().text, away);
    EXPECT_TRUE(dlg.LabelMarkUnread->isVisible());
    EXPECT_FALSE(dlg.PerfectMarkRead);
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        dlg.grab().save(QString(dir) + "/writetest-mark-unread.png");

    // Still away: OK reads again, fails, and judges nothing.
    mtest::TypeOver(dlg.EditResultMark, "25");
    rec.Clear();
    mtest::Push(dlg.BitBtnSet);
    Pump();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, away);
    EXPECT_EQ(dlg.Accepted, 0);
    EXPECT_TRUE(dlg.isVisible());

    // Back: OK reads the mark, the score is taken, the note goes.
    server->proxy.Start();
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    mtest::Push(dlg.BitBtnSet);
    Pump();
    for (const auto& b : rec.Boxes())
        EXPECT_FALSE(b.text.contains(QStringLiteral("点で入力してください")))
            << b.text.toStdString();
    ASSERT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_EQ(rec.Last().text, QString::fromStdString(Msg().MessageText("Q011")));
    EXPECT_EQ(dlg.Accepted, 1);
    EXPECT_EQ(dlg.PerfectMark, 30);
    EXPECT_FALSE(dlg.LabelMarkUnread->isVisible());
}

// A score above the mark that was read is still refused with the mark's own range.
TEST_F(ServerRestartTest, AReadFullMarkStillRefusesAScoreAboveIt) {
    if (!env) return;
    LogIn();
    if (HasFatalFailure()) return;
    DataModuleDB->OpenWriteTests();
    TDlgPaperTestResultSet dlg(nullptr, 1);
    dlg.show();
    Pump();
    mtest::ChooseIn(dlg.ComboWriteTest, 0);
    Pump();
    ASSERT_TRUE(dlg.PerfectMarkRead);
    EXPECT_FALSE(dlg.LabelMarkUnread->isVisible());
    mtest::TypeOver(dlg.EditResultMark, "31");
    rec.Clear();
    mtest::Push(dlg.BitBtnSet);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(rec.Last().text.contains(QStringLiteral("0～30点で入力してください")))
        << rec.Last().text.toStdString();
    EXPECT_EQ(dlg.Accepted, 0);
}

}  // namespace

namespace {

// 所属施設設定 opened while the server cannot be reached says over its list that the list could
// not be read and why, naming the server, instead of an empty choice; with the server there the
// list is the institutions and says nothing more.
TEST_F(ServerRestartTest, TheInstitutionChoiceSaysItsListCouldNotBeRead) {
    if (!env) return;
    LogIn();
    if (HasFatalFailure()) return;
    {
        TDlgInstitution dlg(form.get());
        EXPECT_FALSE(dlg.LabelListFault->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.ListBoxInstitution->count(), 1);
    }
    server->proxy.Stop();
    rec.Clear();
    TDlgInstitution dlg(form.get());
    dlg.show();
    Pump();
    EXPECT_EQ(dlg.ListBoxInstitution->count(), 0);
    ASSERT_TRUE(dlg.LabelListFault->isVisible());
    EXPECT_EQ(dlg.LabelListFault->text(),
              QStringLiteral("施設の一覧を読み込めませんでした。\n") +
                  QString::fromStdString(platform::ServerFaultText(
                      platform::ServerFault::Unreachable, env->Db().host())));
    EXPECT_FALSE(dlg.BitBtnSet->isEnabled());
    if (const char* grab = std::getenv("SOLVANE_GRAB_DIR"))
        dlg.grab().save(QString::fromLocal8Bit(grab) + "/institution-choice-unread.png");
    server->proxy.Start();
}

}  // namespace

namespace {

// The server goes away under the program as a shutdown takes it: the program's backends are
// ended (their next statement meets the server's own farewell) or only cut (the network gone),
// and the server stays away until it is started again. Each case fails a 登録, then the server
// comes back: the next 登録 stores what was typed and every later action works, with no
// restart of the program.
TEST_F(ServerRestartTest, AfterAFailedSaveTheNextActionConnectsAgainByItself) {
    if (!env) return;
    LogIn();
    if (HasFatalFailure()) return;
    const QString away = Away();
    const struct {
        const char* what;
        bool endedByTheServer;
    } cases[] = {{"a shutdown ends the backends", true}, {"the network cut", false}};
    int reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Click("ButtonHomeSetup");
        auto* home = dynamic_cast<TFormHomeSetup*>(form->HostedScreen());
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(home->ListHome->topLevelItemCount(), 1);
        mtest::PushRow(home->ListHome, home->ListHome->topLevelItem(0));
        solvane::test::PressAt(home->BitBtnUpd);
        ASSERT_TRUE(home->PanelDetail->isVisible());
        solvane::test::PressAt(home->EditName);
        home->EditName->end(false);
        solvane::test::TypeText(home->EditName, QStringLiteral("X"));
        const QString typed = home->EditName->text();
        ASSERT_TRUE(typed.endsWith(QLatin1Char('X'))) << typed.toStdString();

        if (c.endedByTheServer) {
            PGconn* admin = env->Db().adminConnect();
            EXPECT_NE(solvane::test::QueryScalar(
                          admin,
                          "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                          "application_name = 'ZENTManager' AND datname = current_database()"),
                      "0");
            PQfinish(admin);
        }
        server->proxy.Stop();
        rec.Clear();
        rec.QueueAnswer(platform::MsgResult::Yes);
        solvane::test::PressAt(home->BitBtnExec);
        ASSERT_EQ(rec.Count(), 2u) << rec.Last().text.toStdString();
        EXPECT_EQ(rec.Last().text, away);
        EXPECT_TRUE(home->PanelDetail->isVisible());
        EXPECT_EQ(home->EditName->text(), typed) << "the edits are kept";

        // Still away: the next action tries again and says so again.
        rec.Clear();
        rec.QueueAnswer(platform::MsgResult::Yes);
        solvane::test::PressAt(home->BitBtnExec);
        EXPECT_EQ(rec.Last().text, away);

        server->proxy.Start();
        rec.Clear();
        rec.QueueAnswer(platform::MsgResult::Yes);
        solvane::test::PressAt(home->BitBtnExec);
        ASSERT_EQ(rec.Count(), 2u) << rec.Last().text.toStdString();
        EXPECT_EQ(rec.Last().text, QString::fromStdString(Msg().MessageText("I011")));
        EXPECT_EQ(QString::fromStdString(
                      env->Scalar("SELECT Name FROM mst_Institution WHERE InstitutionID = 1")),
                  typed);
        rec.Clear();
        Click("ButtonUserSetup");
        EXPECT_EQ(rec.Count(), 0u) << (rec.Count() ? rec.Last().text.toStdString() : "");
        EXPECT_NE(dynamic_cast<TFormUserSetup*>(form->HostedScreen()), nullptr);
        ++reached;
    }
    EXPECT_EQ(reached, 2);
}

}  // namespace
