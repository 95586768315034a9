// The enrolment dialog of the user screen with the simulated reader: enrol,
// failures of the save and the reader, deleting.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "manager/people/_dlgfingersetup.h"
#include "manager/shell/Dbmain.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/manager/Screenpress.h"
#include "tests/support/PersonInput.h"

using namespace manager;
using namespace ptest;
namespace sim = fingersdk::sim;

namespace {

// Runs the enrolment dialog against a simulated reader and a real database, then checks three
// results: the texts on the panel, the rows in mst_FingerPrint and what the local template
// database identifies. Captures finish through window messages, so a test presses Start, presents
// a finger and then waits with the event loop running. The dialog subclass records those messages
// and texts, since a text may be replaced before a test can look at it. The fixture gives person
// 10 a stored row and person 11 none.
const QString kDone = QStringLiteral("指紋登録完了");
const QString kSaveFailed = QStringLiteral("指紋登録に失敗しました。");
const QString kNotConnected = QStringLiteral("指紋認証機器が接続されていません。");

// Keeps every text the message panel shows, in order.
class RecordingDlg : public TDlgFingerSetup {
public:
    using TDlgFingerSetup::TDlgFingerSetup;
    // The base class handles the message first, so the text read afterwards is its result. A text
    // repeated by successive messages is kept once, and one set outside a message is noted only if
    // it still stands when the next message arrives.
    void WndProc(platform::WindowMessage& msg) override {
        TDlgFingerSetup::WndProc(msg);
        Ids.push_back(msg.id);
        const QString now = PanelMessage->text();
        if (Shown.isEmpty() || Shown.back() != now) Shown.push_back(now);
    }
    QStringList Shown;
    std::vector<unsigned> Ids;
    // Ids is not cleared, so this tells whether the message came at any time since the dialog was
    // made.
    bool Got(unsigned id) const { return std::find(Ids.begin(), Ids.end(), id) != Ids.end(); }
};

class FingerSetupTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        if (!env) return;
        old_ = QDir::currentPath();
        // Must come before Init, which places its template database relative to the current
        // directory.
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        CDBMain::Instance()->Init();  // template database under ./DB/
        ASSERT_TRUE(QDir(work_.path()).mkpath("reader"));
        AddPerson(10, "p10", "アオキ", 0);
        AddPerson(11, "p11", "イノウエ", 0);
        // This row is what enables Delete for person 10; a failed save must leave its '00'
        // untouched.
        env->Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (10, 1, '00')");
    }
    void TearDown() override {
        // The dialog goes before the reader is removed, so the removal finds no dialog to report
        // to.
        dlg.reset();
        if (env) {
            sim::ClearPresented();
            sim::RemoveReader();
            sim::WaitForPnpEvents();
        }
        PeopleTest::TearDown();
        // old_ is empty when SetUp returned early without a database, and then there is no
        // directory to go back to.
        if (!old_.isEmpty()) QDir::setCurrent(old_);
    }
    void Attach() {
        ASSERT_TRUE(sim::AttachReader(work_.filePath("reader").toStdString()));
        sim::WaitForPnpEvents();
        // Runs the messages the reader event queued for an open dialog, so its state is current on
        // return.
        QCoreApplication::processEvents();
    }
    void Open(int userId) {
        dlg = std::make_unique<RecordingDlg>(nullptr);
        dlg->UserID = userId;
        dlg->show();
        QCoreApplication::processEvents();
    }
    QString Text() const { return dlg->PanelMessage->text(); }
    bool WaitText(const QString& t) {
        // qWaitFor keeps the event loop running, which the capture messages need; it returns as
        // soon as the text matches, and after 20 seconds at the latest.
        return QTest::qWaitFor([&] { return Text() == t; }, 20000);
    }
    // Presents one full enrolment; fewer samples leave the capture unfinished, which the reader
    // removal test relies on.
    void PresentSamples(int finger) {
        for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(finger);
    }
    // Asks the local template database, not the SQL table, and returns the matching user ID as
    // text, or an empty string when nothing matches.
    std::string Identify(int finger) {
        std::vector<unsigned char> f(FT_FEATURES_LENGTH);
        sim::MakeFeatures(finger, 99, f.data());
        char name[80] = {};
        return CDBMain::Instance()->Identify(f, name) ? std::string(name) : std::string();
    }

    QTemporaryDir work_;
    QString old_;
    std::unique_ptr<RecordingDlg> dlg;
};

TEST_F(FingerSetupTest, EnrolReplacesTheOpenedPersonsRowWithUpperCaseHex) {
    if (!env) return;
    Attach();
    Open(10);
    EXPECT_TRUE(dlg->BitBtnDelete->isEnabled());  // the '00' row
    EXPECT_TRUE(dlg->BitBtnStart->isEnabled());
    EXPECT_TRUE(solvane::test::Press(dlg->BitBtnStart));
    EXPECT_FALSE(dlg->BitBtnStart->isEnabled());
    dlg->UserID = 11;  // a later change of the member does not redirect the capture
    PresentSamples(41);
    ASSERT_TRUE(WaitText(kDone)) << Text().toStdString();

    EXPECT_TRUE(dlg->Shown.contains(QStringLiteral("指紋をセンサー上に置いてください。")));
    EXPECT_TRUE(dlg->Shown.contains(QStringLiteral("1 回目　指紋読み取り完了（品質＝高品質)")));
    EXPECT_TRUE(dlg->BitBtnStart->isEnabled());
    EXPECT_TRUE(dlg->BitBtnDelete->isEnabled());
    // The same pixel is plain grey 0x808080 when a capture starts, so another colour shows that an
    // image was painted.
    EXPECT_NE(dlg->Canvas().pixel(64, 80), QColor(0x808080).rgb());  // a sensor image was drawn

    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 10"), "1");
    EXPECT_EQ(S("SELECT No FROM mst_FingerPrint WHERE UserID = 10"), "1");
    const std::string hex = S("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = 10");
    // Two hex digits stand for each template byte.
    EXPECT_EQ(hex.size(), 2u * FT_TEMPLATE_LENGTH);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex.substr(0, 40);
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 11"), "0");
    EXPECT_EQ(Identify(41), "10");  // in the local template database at once
    EXPECT_EQ(rec.Count(), 0u);
}

// The same finger for a second person is refused, naming who holds it, and is stored nowhere:
// it still logs in its owner alone.
TEST_F(FingerSetupTest, AFingerAnotherPersonHoldsIsRefusedNamingThem) {
    if (!env) return;
    Attach();
    Open(10);
    EXPECT_TRUE(solvane::test::Press(dlg->BitBtnStart));
    PresentSamples(41);
    ASSERT_TRUE(WaitText(kDone)) << Text().toStdString();
    dlg.reset();
    Open(11);
    EXPECT_TRUE(solvane::test::Press(dlg->BitBtnStart));
    // The samples themselves are read as usual; the refusal comes when the finished template is to
    // be saved.
    PresentSamples(41);
    ASSERT_TRUE(WaitText(kSaveFailed)) << Text().toStdString();
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text.toStdString(),
              "この指紋は、すでに 山田 花子 さん（ログインID p10）の指紋として登録されています。\n"
              "同じ指紋を二人の指紋として登録することはできません。登録する人の指で、もう一度登録"
              "してください。");
    EXPECT_TRUE(dlg->BitBtnStart->isEnabled());
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 11"), "0");
    EXPECT_EQ(Identify(41), "10");
    // Another finger for the second person is taken.
    EXPECT_TRUE(solvane::test::Press(dlg->BitBtnStart));
    PresentSamples(42);
    ASSERT_TRUE(WaitText(kDone)) << Text().toStdString();
    EXPECT_EQ(Identify(42), "11");
    EXPECT_EQ(Identify(41), "10");
}

TEST_F(FingerSetupTest, AFailedSaveShowsTheFailureAndKeepsTheOldRow) {
    if (!env) return;
    // The exception aborts the insert inside the server, so the save fails after the capture has
    // succeeded.
    env->Exec(
        "CREATE FUNCTION refuse_fp() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'refused'; END$$;"
        "CREATE TRIGGER refuse_fp BEFORE INSERT ON mst_FingerPrint "
        "FOR EACH ROW EXECUTE FUNCTION refuse_fp()");
    Attach();
    Open(10);
    mtest::Push(dlg->BitBtnStart);
    PresentSamples(42);
    // Start was disabled by the press, so its return marks the end of the whole attempt, whether
    // the save worked or not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->BitBtnStart->isEnabled(); }, 20000));
    EXPECT_EQ(Text(), kSaveFailed);
    EXPECT_FALSE(dlg->Shown.contains(kDone));
    ASSERT_EQ(rec.Count(), 1u);  // the data module's error box
    EXPECT_EQ(rec.Last().text.toStdString(), Msg().MessageText("E002"));
    EXPECT_EQ(S("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = 10"),
              "00");  // rolled back whole
}

TEST_F(FingerSetupTest, WithoutAReaderStartWaitsAndAReaderComingBackRestartsTheCapture) {
    if (!env) return;
    Open(11);
    EXPECT_FALSE(dlg->BitBtnDelete->isEnabled());
    mtest::Push(dlg->BitBtnStart);
    EXPECT_EQ(Text(), kNotConnected);
    // The press stays pending: the test does not press Start again, and attaching the reader alone
    // begins the capture.
    EXPECT_FALSE(dlg->BitBtnStart->isEnabled());

    Attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text() != kNotConnected; }, 5000));
    // One sample only, so the reader is removed while the enrolment is still incomplete.
    sim::PresentFinger(43);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return dlg->Shown.contains(QStringLiteral("1 回目　指紋読み取り完了（品質＝高品質)"));
        },
        20000));

    // Gone mid-capture: the not-connected text, and back again a fresh capture.
    sim::RemoveReader();
    sim::WaitForPnpEvents();
    // Both the detach and the capture's failure handled: still waiting for the reader.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The two messages are awaited together because a check after just one could pass
            // before the other changes the text.
            return dlg->Got(TDlgFingerSetup::WM_FINGER_DETACHED) &&
                   dlg->Got(TDlgFingerSetup::WM_FINGER_ENROLLED);
        },
        20000));
    EXPECT_EQ(Text(), kNotConnected);
    EXPECT_FALSE(dlg->BitBtnStart->isEnabled());
    Attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text() != kNotConnected; }, 5000));
    EXPECT_EQ(dlg->Canvas().pixel(64, 80), QColor(0x808080).rgb());  // greyed for the new capture
    // A full set is presented again, as the capture starts afresh after the reader returns.
    PresentSamples(43);
    ASSERT_TRUE(WaitText(kDone)) << Text().toStdString();
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 11"), "1");
}

TEST_F(FingerSetupTest, DeleteAsksAndOnlyYesRemovesTheRows) {
    if (!env) return;
    Open(10);
    ASSERT_TRUE(dlg->BitBtnDelete->isEnabled());
    // The answer is queued before the press because the question is asked while the press is being
    // handled.
    rec.QueueAnswer(No());
    mtest::Push(dlg->BitBtnDelete);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text.toStdString(), Msg().MessageText("Q051"));
    EXPECT_TRUE(dlg->BitBtnDelete->isEnabled());
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 10"), "1");

    rec.QueueAnswer(Yes());
    mtest::Push(dlg->BitBtnDelete);
    // With the last row gone there is nothing left to delete, so the button goes off.
    EXPECT_FALSE(dlg->BitBtnDelete->isEnabled());
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 10"), "0");

    // Esc presses the close button.
    dlg->activateWindow();
    // The key is sent only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    EXPECT_TRUE(solvane::test::Key(dlg.get(), Qt::Key_Escape));
    EXPECT_FALSE(dlg->isVisible());
    // Closing only hides the dialog, so the same object can be shown again to try the button
    // itself.
    dlg->show();
    mtest::Push(dlg->BitBtnClose);
    EXPECT_FALSE(dlg->isVisible());
}

}  // namespace
