// What a login leaves behind: keys typed on a menu, and closing the window with someone logged in.
#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include "client/_formlogin.h"
#include "client/_formmenuuser.h"
#include "screens_fixture.h"

using namespace screenstest;

namespace {

// Keys go where the platform sends them: the focus object of the active window (the window
// itself when none of its fields has the focus).
QWidget* KeysGoTo() {
    QWidget* focus = QApplication::focusWidget();
    // With no active window this is null too, so both key helpers check for null before they send
    // anything.
    return focus ? focus : QApplication::activeWindow();
}

// A failed ASSERT in a helper returns from the helper alone and the test runs on, so one lost key
// can show up as several later failures.
void TypeKeys(const QString& text) {
    ASSERT_NE(KeysGoTo(), nullptr) << "no window is active";
    ASSERT_TRUE(solvane::test::TypeKeys(KeysGoTo(), text));
    Settle();
}

// The target is looked up afresh for each Return, since the keys before it may have moved the
// focus to another field or opened another screen.
void TypeReturn() {
    ASSERT_NE(KeysGoTo(), nullptr) << "no window is active";
    ASSERT_TRUE(solvane::test::Key(KeysGoTo(), Qt::Key_Return));
    Settle();
}

// Each test calls StartSession itself instead of getting a client from SetUp, so a single test can
// run several clients one after another, each with its own mode and settings.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { SOLVANE_REQUIRE_PG_OR_SKIP(); }

    void StartSession(Mode mode = Mode::Server, const std::string& iniExtra = "") {
        session = std::make_unique<ClientSession>(mode);
        session->LinkStaffToInstitution(1);
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
        if (!iniExtra.empty()) {
            // The settings are appended before Start, so they are in place when the client comes
            // up. Binary mode keeps the \r\n of the cases exactly as written.
            FILE* ini = fopen("ZENTClient.ini", "ab");
            fputs(iniExtra.c_str(), ini);
            fclose(ini);
        }
        client::TFormMain* main = session->Start();
        main->activateWindow();
        // Activation arrives asynchronously. Without this wait KeysGoTo could still find no
        // window, and the first typed key would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    // ID, Return, password, Return: the login as typed on a keyboard.
    void TypeLogin(const QString& id, const QString& password) {
        session->ClickButton(QStringLiteral("LabelButtonManual"));
        TypeKeys(id);
        TypeReturn();
        TypeKeys(password);
        TypeReturn();
    }

    void StartGuidedTraining() {
        TypeLogin(QStringLiteral("admin"),
                  QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
        session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
        session->ClickButton(QStringLiteral("BtnUserName01"));
        session->ClickButton(QStringLiteral("BtnEnter"));
    }

    client::TFormLogin* Login() const {
        return session->Main()->findChild<client::TFormLogin*>(QStringLiteral("FormLogin"));
    }

    std::unique_ptr<ClientSession> session;
    // Lives as long as the fixture, not the session, so its count runs on through all cases of a
    // loop. Tests therefore compare with a count taken just before the step they check.
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(SessionTest, ReturnOnAMenuNeverRunsTheLoginAgain) {
    enum class Road { Patient, Staff, Guided };
    struct Case {
        Road road;
        const char* menu;
    };
    // Patient and Guided end on the same form, so the road is kept beside the menu name: it
    // decides which login is used and which staff and teaching state is expected.
    const Case cases[] = {{Road::Patient, "FormMenuUser"},
                          {Road::Staff, "FormMenuAdmin"},
                          {Road::Guided, "FormMenuUser"}};
    const QString adminPassword =
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu + std::string(c.road == Road::Guided ? " (guided)" : ""));
        StartSession();
        if (c.road == Road::Patient)
            TypeLogin(QStringLiteral("p1"), QStringLiteral("pw1234"));
        else if (c.road == Road::Staff)
            TypeLogin(QStringLiteral("admin"), adminPassword);
        else
            StartGuidedTraining();
        // A QPointer turns null when its widget is deleted, so a menu destroyed by the keys below
        // is noticed without touching freed memory.
        QPointer<QWidget> menu = session->Find(QString::fromLatin1(c.menu));
        ASSERT_FALSE(menu.isNull());
        ASSERT_TRUE(menu->isVisible());
        client::CDBMain* m = client::CDBMain::Instance();
        // Patient and teaching state are noted before the stray keys. A second login that happened
        // to land on the same kind of menu would still show as a change here.
        const int32_t patient = m->Patient.UserID;
        const bool teaching = m->Teach.Running;
        EXPECT_EQ(teaching, c.road == Road::Guided);
        // The login succeeded: its fields hold nothing that could log in again.
        EXPECT_TRUE(Login()->EditUserID->text().isEmpty());
        EXPECT_TRUE(Login()->EditPassword->text().isEmpty());
        const size_t shown = boxes.Count();

        TypeReturn();
        TypeKeys(QStringLiteral("1"));  // as after a three-choice question
        TypeReturn();

        ASSERT_FALSE(menu.isNull()) << "the menu was replaced";
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(boxes.Count(), shown);  // no "ログインに失敗しました。"
        EXPECT_EQ(m->Patient.UserID, patient);
        EXPECT_EQ(m->Teach.Running, teaching);
        // Staff stays set during guided training as well, so only the patient's own login expects
        // false.
        EXPECT_TRUE(m->IsStaffSet() == (c.road != Road::Patient));
        // Needed before the next StartSession: assigning a new make_unique result builds the new
        // session first and destroys the old one afterwards, so two would exist at once.
        session.reset();
    }
}

TEST_F(SessionTest, ClosingTheWindowLogsThePatientOut) {
    StartSession();
    TypeLogin(QStringLiteral("p1"), QStringLiteral("pw1234"));
    ASSERT_TRUE(session->Find(QStringLiteral("FormMenuUser"))->isVisible());
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));  // a screen below the menu
    // Checked before closing, so that the "0" below can only come from the logout and not from a
    // login that was never recorded.
    ASSERT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "1");

    session->Main()->close();
    Settle();
    EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "0");
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
}

// The keyboard button of the guided-training comment panel on a tablet.
TEST_F(SessionTest, TouchKeyboardButtonShowsForAProgramAndNamesOneThatCannotStart) {
    // One directory gets a runnable "onboard", the other stays empty. As PATH they stand for a
    // machine with and without the default keyboard.
    QTemporaryDir withDefault, without;
    {
        // The inner block ends the QFile's life, which flushes and closes the script before any
        // case looks for it.
        QFile fake(withDefault.filePath(QStringLiteral("onboard")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\nexit 0\n");
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    struct Case {
        const char* ini;  // the settings file's keyboard section
        QString path;     // where programs are looked up
        bool shown;
        const char* name;  // the program a failed start names
    };
    // A configured program shows the button even if it does not exist, and the click then names
    // it. With no setting, the button depends on "onboard" being found: shown with withDefault,
    // hidden with without.
    const Case cases[] = {
        {"[TouchKeyboard]\r\nProgram=/nonexistent/kbd\r\n", without.path(), true,
         "/nonexistent/kbd"},
        {"[TouchKeyboard]\r\nProgram=no-such-keyboard\r\n", without.path(), true,
         "no-such-keyboard"},
        {"", withDefault.path(), true, nullptr},
        {"", without.path(), false, nullptr},
    };
    const QByteArray oldPath = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        StartSession(Mode::Tablet, c.ini);
        StartGuidedTraining();
        // Changed only after login and patient selection, so the earlier steps run with the normal
        // PATH. It must precede the comment panel, whose button is checked against it.
        qputenv("PATH", c.path.toLocal8Bit());
        session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
        // With no run counted, ending the training skips the comment panel and goes straight back
        // to the user selection, so the button could not be checked.
        client::CDBMain::Instance()->Teach.CountUp();  // as if a run had been saved there
        session->FunctionButton();                     // back to the patient menu
        session->FunctionButton();                     // 指導終了: the comment panel
        auto* panel = session->Find(QStringLiteral("PanelTeachComment"));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        QWidget* key = session->Find(QStringLiteral("SpbtnKey"));
        EXPECT_EQ(key->isVisible(), c.shown);
        // A null name marks the cases without a failing start. There only the button's visibility
        // is checked and it is not clicked.
        if (c.name) {
            const size_t before = boxes.Count();
            session->ClickButton(QStringLiteral("SpbtnKey"));
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Last().text,
                      QStringLiteral("タッチキーボード「%1」を起動できませんでした。")
                          .arg(QString::fromLatin1(c.name)));
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("キーボード表示エラー番号"));
            EXPECT_TRUE(panel->isVisible());
        }
        // Put back before the session is torn down, so the next case starts and logs in with the
        // original PATH.
        qputenv("PATH", oldPath);
        session.reset();
    }
}

}  // namespace
