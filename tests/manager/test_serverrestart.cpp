// The manager's main window with its real people screens while the database server goes away and
// comes back: the action that meets the lost server reports once and leaves every screen whole;
// the next one works; logout and exit always work.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "manager/people/Registerpeople.h"
#include "manager/people/_formhomesetup.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_formmain.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/support/ServerProxy.h"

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
        for (int kind : {cfkHomeSetup, cfkAdminSetup, cfkUserSetup, cfkKarte})
            RegisterChildForm(kind, nullptr);
        server.reset();
        PeopleTest::TearDown();
    }

    void Click(const char* name) {
        auto* b = form->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        Pump();
    }

    QTemporaryDir dir;
    std::unique_ptr<solvane::test::ScopedProxyServer> server;
    std::unique_ptr<TFormMain> form;
};

TEST_F(ServerRestartTest, TheActionAfterARestartReportsOnceTheNextWorksAndNoScreenIsLeftHalfBuilt) {
    if (!env) return;
    form = std::make_unique<TFormMain>();
    form->show();
    Pump();
    ASSERT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
    QTest::keyClicks(form->EditUserID, "admin");
    QTest::keyClicks(form->EditPassword,
                     QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
    form->BitBtnLogin->click();
    Pump();
    ASSERT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");

    Click("ButtonHomeSetup");
    auto* home = dynamic_cast<TFormHomeSetup*>(form->HostedScreen());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->ListHome->topLevelItemCount(), 1);

    // The server restarts: every open connection is cut.
    server->proxy.Stop();
    server->proxy.Start();

    // Opening the user screen meets the lost connection: one E002, and the institution screen
    // stays as it was, whole, instead of an empty user screen.
    const QString e002 = QString::fromStdString(Msg().MessageText("E002"));
    Click("ButtonUserSetup");
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_EQ(form->HostedScreen(), home);
    EXPECT_EQ(form->ScreenKind(), cfkHomeSetup);
    EXPECT_EQ(form->LabelTitle->text(), QStringLiteral("施設登録"));
    EXPECT_EQ(form->findChildren<TFormUserSetup*>().size(), 0u);
    EXPECT_EQ(home->ListHome->topLevelItemCount(), 1);

    // The one after it works.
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
    server->proxy.Start();
    rec.Clear();
    home->BitBtnIns->click();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_TRUE(home->PanelList->isVisible());
    EXPECT_FALSE(home->PanelDetail->isVisible());
    home->BitBtnIns->click();
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_TRUE(home->PanelDetail->isVisible());
    home->BitBtnBack->click();
    EXPECT_TRUE(home->PanelList->isVisible());
    EXPECT_EQ(home->ListHome->topLevelItemCount(), 1);

    // Logout works with the server away, and so does exit.
    server->proxy.Stop();
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    form->BitBtnLogout->click();
    Pump();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_FALSE(form->LoggedIn());
    EXPECT_EQ(form->HostedScreen(), nullptr);
    form->BitBtnExit->click();
    EXPECT_FALSE(form->isVisible());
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
    ASSERT_EQ(rec.Count(), 0u) << rec.Last().text.toStdString();
    const QString e002 = QString::fromStdString(Msg().MessageText("E002"));
    const QString password =
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD"));
    QTest::keyClicks(form->EditUserID, "admin");
    QTest::keyClicks(form->EditPassword, password);

    server->proxy.Stop();
    form->BitBtnLogin->click();
    Pump();
    ASSERT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();
    EXPECT_EQ(rec.Last().text, e002);
    EXPECT_FALSE(form->LoggedIn());

    server->proxy.Start();
    form->BitBtnLogin->click();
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
    form->BitBtnLogout->click();
    ASSERT_TRUE(form->TimerFinger->isActive());
    form->TimerFingerTimer();  // its interval, now
    Pump();
    EXPECT_EQ(rec.Count(), 1u) << rec.Last().text.toStdString();  // the question alone
    EXPECT_FALSE(form->LoggedIn());

    // Back again, the next action works.
    server->proxy.Start();
    rec.Clear();
    QTest::keyClicks(form->EditUserID, "admin");
    QTest::keyClicks(form->EditPassword, password);
    form->BitBtnLogin->click();
    Pump();
    EXPECT_TRUE(form->LoggedIn()) << (rec.Count() ? rec.Last().text.toStdString() : "");
}

}  // namespace
