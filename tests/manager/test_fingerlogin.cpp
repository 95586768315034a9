// Staff login by a finger presented to the simulated reader, through the
// fingerprint library and the manager's own template database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_formmain.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "tests/manager/ManagerEnv.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/ReaderFolder.h"

using namespace manager;
namespace sim = fingersdk::sim;

namespace {

// The finger number is the only link between a database row and a presented finger: the simulator
// makes the template from it, AddPerson stores that as hex text, and the tests pass the same
// number to PresentFinger.
std::string TemplateHex(int finger) {
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    sim::MakeTemplate(finger, t.data());
    return TDataModuleDB::BinToHex(t.data(), t.size());
}

// Runs each test in a temporary current folder with its own manager environment and an attached
// simulated reader. The form is left for the tests to build, because rows and data source settings
// have to be in place before it starts.
class FingerLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a configured database SetUp ends here and env stays null. That is why each test
        // begins by checking env, and why TearDown touches the reader only when env exists.
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        old_ = QDir::currentPath();
        // This has to come before Init, since the template database is opened under the relative
        // path ./DB/ and would otherwise land in the caller's folder.
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        env = std::make_unique<mtest::ManagerEnv>();
        CDBMain::Instance()->Init();  // the manager's template database under ./DB/
        ASSERT_TRUE(QDir(work_.path()).mkpath("reader"));
        // Attached before any form exists, so the tests can expect the reader label as soon as the
        // form is shown.
        ASSERT_TRUE(sim::AttachReader(work_.filePath("reader").toStdString()));
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        // The form goes first, while the environment it works with still exists and before the
        // reader's removal could be reported to it.
        form.reset();
        if (env) {
            sim::ClearPresented();
            sim::RemoveReader();
            sim::WaitForPnpEvents();
        }
        env.reset();
        QDir::setCurrent(old_);
    }
    // Adds one user and one finger template for that user. Only the trainer and deleted flags and
    // the finger vary between people; the password is always "pw".
    void AddPerson(int id, const std::string& login, bool trainer, bool deleted, int finger) {
        env->Exec(
            "INSERT INTO mst_User (UserID, LoginID, Passwd, FamilyName, Name, Sex, TrainerFlg, "
            "Deleted) "
            "VALUES (" +
            std::to_string(id) + ", '" + login + "', '" + platform::HashPassword("pw") +
            "', '指', '" + login + "', 1, " + (trainer ? "true" : "false") + ", " +
            (deleted ? "true" : "false") + ")");
        env->Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (" +
                  std::to_string(id) + ", 1, '" + TemplateHex(finger) + "')");
    }

    QTemporaryDir work_;
    QString old_;
    std::unique_ptr<mtest::ManagerEnv> env;
    std::unique_ptr<TFormMain> form;
};

}  // namespace

TEST_F(FingerLoginTest, AStaffFingerLogsInPatientsAndDeletedStaffDoNot) {
    if (!env) return;
    // The finger numbers differ from the user IDs on purpose: finger 31 has to come out as user 5,
    // so the ID can only have come through the stored template.
    AddPerson(5, "trainer", true, false, 31);
    AddPerson(6, "patient", false, false, 32);
    AddPerson(7, "gone", true, true, 33);
    platform::ScopedMessageBoxRecorder rec;
    form = std::make_unique<TFormMain>();
    form->show();
    ASSERT_TRUE(env->Dm().Database.Connected());
    EXPECT_TRUE(form->LabelFingerConnect->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TimerFinger->isActive(); },
                                5000));  // rebuilt, capturing
    EXPECT_TRUE(QFile::exists("DB/ZENTFingerDBMgr.fpr"));

    // The patient's finger, then the deleted trainer's: refused without a word,
    // each time the reader waits for the next finger.
    sim::PresentFinger(32);
    sim::PresentFinger(33);
    // The accepted finger comes last. Login stops the capture, so presenting it earlier would
    // leave the refused ones unread and prove nothing about them.
    sim::PresentFinger(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LoggedIn(); }, 20000));
    EXPECT_EQ(env->Dm().UserID, "5");
    EXPECT_EQ(env->Dm().LoginID, "trainer");
    EXPECT_TRUE(env->Dm().TrainerFlg);
    EXPECT_EQ(form->ScreenKind(), 2);
    EXPECT_EQ(rec.Count(), 0u);
    // All three fingers were taken from the reader, so the two refusals really happened before the
    // login.
    EXPECT_EQ(sim::PresentedCount(), 0);

    // Logged in, no capture runs: a finger presented now stays unread.
    sim::PresentFinger(31);
    // An absence gives no signal to wait for, so events run for a fixed time and the finger must
    // still be counted afterwards.
    QTest::qWait(200);
    EXPECT_EQ(sim::PresentedCount(), 1);
}

namespace {

// The login panel says a reader is attached exactly while one is: at the start, after it is
// taken away or its folder named again, after its folder is deleted from the disk and made
// again, and across a login while the reader comes and goes.
TEST_F(FingerLoginTest, TheLoginPanelSaysAReaderIsAttachedOnlyWhileOneIs) {
    if (!env) return;
    platform::ScopedMessageBoxRecorder rec;
    form = std::make_unique<TFormMain>();
    form->show();
    // The one-shot start has to be over first, so that the steps below meet a form that has
    // settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TimerFinger->isActive(); }, 5000));
    const std::string folder = work_.filePath("reader").toStdString();
    const std::string other = work_.filePath("reader2").toStdString();
    auto logIn = [&] {
        mtest::TypeOver(form->EditUserID, QStringLiteral("admin"));
        mtest::TypeOver(form->EditPassword,
                        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
        mtest::Push(form->BitBtnLogin);
        ASSERT_TRUE(form->LoggedIn());
    };
    auto logOut = [&] {
        // Logging out asks for confirmation, so the answer must be queued before the button is
        // pushed.
        rec.QueueAnswer(platform::MsgResult::Yes);
        mtest::Push(form->BitBtnLogout);
        ASSERT_FALSE(form->LoggedIn());
    };
    // The steps build on one another and can't be reordered. Making the folder again, for example,
    // brings the reader back only because the reader still uses the folder deleted one step
    // earlier.
    const struct {
        const char* what;
        std::function<void()> act;
        bool attached;
    } steps[] = {
        {"attached at the start", [] {}, true},
        {"taken away", [] { sim::RemoveReader(); }, false},
        {"its folder named again", [&] { sim::UseFolder(folder); }, true},
        {"its folder deleted",
         [&] {
             // Events are processed in short slices during the unplugging, so the form keeps
             // running meanwhile.
             ASSERT_TRUE(solvane::test::UnplugReaderFolder(
                 folder, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }));
         },
         false},
        {"its folder made again", [&] { QDir().mkpath(QString::fromStdString(folder)); }, true},
        {"a folder named that is not there", [&] { sim::UseFolder(other); }, false},
        {"that folder made", [&] { QDir().mkpath(QString::fromStdString(other)); }, true},
        {"taken away while logged in",
         [&] {
             logIn();
             sim::RemoveReader();
             // Waiting here makes the removal arrive during the login. Logging out then brings
             // back the login panel, without which the label could not be visible whatever the
             // reader's state.
             sim::WaitForPnpEvents();
             logOut();
         },
         false},
        {"attached while logged in",
         [&] {
             logIn();
             sim::UseFolder(folder);
             sim::WaitForPnpEvents();
             logOut();
         },
         true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // A failed ASSERT inside a step leaves only that lambda, so the loop has to check for it
        // and stop the test itself.
        if (HasFatalFailure()) return;
        sim::WaitForPnpEvents();
        // Polled because the label may change only once the form has processed its events. The
        // message names the opposite of the expected state, as it is printed only on a mismatch.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->LabelFingerConnect->isVisible() == s.attached; }, 5000))
            << "the panel says " << (s.attached ? "none is" : "one is");
    }
}

}  // namespace

namespace {

// With the server away from the start no capture runs, and the panel still follows the reader.
TEST_F(FingerLoginTest, ThePanelFollowsTheReaderWhileTheServerIsAway) {
    if (!env) return;
    platform::ScopedMessageBoxRecorder rec;
    mtest::WriteDataSource(env->Dir(), env->Db().host(), "1", env->Db().name());
    // Both connections are dropped after the data source is rewritten, so the form can't go on
    // using one that was opened to the real server.
    env->Dm().Database.Close();
    env->Dm().DisconnectPq();
    form = std::make_unique<TFormMain>();
    form->show();
    // If the form had connected after all, the checks below would say nothing about a missing
    // server.
    ASSERT_FALSE(env->Dm().Database.Connected());
    EXPECT_TRUE(form->LabelFingerConnect->isVisible());
    sim::RemoveReader();
    sim::WaitForPnpEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->LabelFingerConnect->isVisible(); }, 5000))
        << "the panel says a reader is attached after it was taken away";
    // Naming the original folder, which still exists, attaches the reader again.
    sim::UseFolder(work_.filePath("reader").toStdString());
    sim::WaitForPnpEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LabelFingerConnect->isVisible(); }, 5000))
        << "the panel does not say the reader is attached";
}

}  // namespace
