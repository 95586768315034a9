// The simulated reader as a person uses it, through its folder alone: the folder made is the
// reader plugged in, a fingerprint image copied into it is a finger on the sensor (read once),
// the folder removed is the reader unplugged. Run by its own test entry, which names the folder
// in SOLVANE_FINGER_READER_DIR as scripts/run does.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "client/_formfingersetup.h"
#include "client/_formlogin.h"
#include "client/components/Panel.h"
#include "finger_helpers.h"
#include "screens_fixture.h"
#include "tests/support/PersonInput.h"
#include "tests/support/ReaderFolder.h"

using namespace screenstest;
namespace sim = fingersdk::sim;

namespace {

QString Sample(const char* name) {
    return QStringLiteral(SOLVANE_RESOURCES_DIR "/fingerprints/") + QString::fromLatin1(name);
}

class FingerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("SOLVANE_FINGER_READER_DIR");
        if (folder_.isEmpty()) GTEST_SKIP() << "run by its own entry, which names the folder";
        SOLVANE_REQUIRE_PG_OR_SKIP();
        std::filesystem::remove_all(folder_.toStdString());  // unplugged when the client starts
        session = std::make_unique<ClientSession>(Mode::Server);
        client::RegisterFingerSetupScreen();
        ASSERT_TRUE(client::CDBMain::Instance()->Finger.Open());
        session->AddPatient(9401, "p9401", "", "山田", "花子", "ヤマダ");
        session->AddPatient(9402, "p9402", "", "加藤", "一郎", "カトウ");
    }
    void TearDown() override {
        session.reset();
        // The reader's own watch may still look into the folder after the client is gone.
        if (!folder_.isEmpty()) {
            EXPECT_TRUE(solvane::test::UnplugReaderFolder(folder_.toStdString()));
        }
    }

    client::TFormLogin* Login() {
        return session->Find<client::TFormLogin>(QStringLiteral("FormLogin"));
    }
    bool ReaderShown() { return Login()->LabelFingerConnect->isVisible(); }

    // Copies an image in, as a person does, once a capture waits for it; true once the reader
    // has taken it.
    bool Touch(const char* sample) {
        const uint64_t asked = sim::FingerAsks();
        if (!fingerhelp::PumpUntil([&] { return sim::FingerAsks() > asked; })) return false;
        const QString target = folder_ + QStringLiteral("/finger.pgm");
        if (!QFile::copy(Sample(sample), target)) return false;
        return fingerhelp::PumpUntil([&] { return !QFile::exists(target); });
    }

    // 指紋登録: the patient's row, 開始, the same image four times.
    QString Enrol(int userId, const char* sample) {
        auto* form = session->Find<client::TFormFingerSetup>(QStringLiteral("FormFingerSetup"));
        EXPECT_NE(form, nullptr);
        if (!form) return {};
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < form->ListViewUser->topLevelItemCount(); ++i)
            if (form->ListViewUser->topLevelItem(i)->data(0, Qt::UserRole).toInt() == userId)
                row = form->ListViewUser->topLevelItem(i);
        EXPECT_NE(row, nullptr);
        if (!row) return {};
        EXPECT_TRUE(solvane::test::Press(form->ListViewUser->viewport(),
                                         form->ListViewUser->visualItemRect(row).center()));
        EXPECT_TRUE(solvane::test::Press(form->BitBtnStart));
        EXPECT_TRUE(fingerhelp::PumpUntil([&] {
            return form->PanelMessage->Caption() ==
                   QStringLiteral("指紋をセンサー上に置いてください。");
        }));
        for (int i = 1; i <= FT_ENROLMENT_SAMPLES; ++i) {
            EXPECT_TRUE(Touch(sample)) << i;
            EXPECT_TRUE(fingerhelp::PumpUntil([&] {
                return form->PanelMessage->Caption().startsWith(QString::number(i) +
                                                                QStringLiteral(" 回目")) ||
                       form->PanelMessage->Caption() == QStringLiteral("指紋登録完了") ||
                       form->PanelMessage->Caption() == QStringLiteral("指紋登録に失敗しました。");
            })) << i;
        }
        fingerhelp::PumpUntil([&] { return form->BitBtnStart->isEnabled(); });
        return form->PanelMessage->Caption();
    }

    QString folder_;
    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(FingerFolder, AttachEnrolTwoLogInRefuseAnotherAndDetach) {
    client::CDBMain* m = client::CDBMain::Instance();
    session->Start();
    ASSERT_NE(Login(), nullptr);
    Settle();
    EXPECT_FALSE(ReaderShown());
    // The login screen listens for the reader once its first capture was tried.
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return !Login()->TimerFinger->isActive(); }));

    ASSERT_TRUE(QDir().mkpath(folder_));  // plugged in
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return ReaderShown(); }));

    // A trainer enrols both patients, each with an image of their own.
    session->LogInManually(
        QStringLiteral("admin"),
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
    session->ClickButton(QStringLiteral("LabelButtonFinger"));
    EXPECT_EQ(Enrol(9401, "finger-a.pgm"), QStringLiteral("指紋登録完了"));
    EXPECT_EQ(Enrol(9402, "finger-b.pgm"), QStringLiteral("指紋登録完了"));
    EXPECT_EQ(session->Count("mst_FingerPrint", "UserID IN (9401, 9402)"), 2);
    session->FunctionButton();  // 戻る
    session->FunctionButton();  // 終了: back at the login screen
    ASSERT_TRUE(Login()->isVisible());
    EXPECT_TRUE(ReaderShown());

    // An image nobody enrolled is read and refused without a word.
    ASSERT_TRUE(Touch("finger-c.pgm"));
    Settle();
    EXPECT_FALSE(m->IsPatientSet());
    EXPECT_TRUE(Login()->isVisible());

    // Each enrolled image logs in its own patient.
    struct Case {
        const char* sample;
        int32_t patient;
    } const cases[] = {{"finger-a.pgm", 9401}, {"finger-b.pgm", 9402}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        ASSERT_TRUE(Touch(c.sample));
        ASSERT_TRUE(fingerhelp::PumpUntil([&] { return m->IsPatientSet(); }));
        EXPECT_EQ(m->Patient.UserID, c.patient);
        Settle();
        ASSERT_NE(session->Find(QStringLiteral("FormMenuUser")), nullptr);
        session->FunctionButton();  // 終了: logout
        ASSERT_TRUE(Login()->isVisible());
    }

    ASSERT_TRUE(solvane::test::UnplugReaderFolder(folder_.toStdString(), [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }));  // unplugged
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return !ReaderShown(); }));
    ASSERT_TRUE(QDir().mkpath(folder_));  // and plugged in again
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return ReaderShown(); }));
    ASSERT_TRUE(Touch("finger-b.pgm"));
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return m->IsPatientSet(); }));
    EXPECT_EQ(m->Patient.UserID, 9402);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A reader plugged in while the login screen has not yet begun to listen (its first capture
// waits on its timer and the template load) raises its event to nobody; the screen still shows
// the reader once its capture begins.
TEST_F(FingerFolder, AReaderPluggedInBeforeTheFirstCaptureIsShown) {
    session->Start();
    ASSERT_NE(Login(), nullptr);
    Login()->TimerFinger->stop();  // its first capture, not yet begun
    EXPECT_FALSE(ReaderShown());
    ASSERT_TRUE(QDir().mkpath(folder_));
    ASSERT_TRUE(fingerhelp::PumpUntil([] { return sim::IsAttached(); }));
    Settle();
    Login()->TimerFingerTimer();
    EXPECT_TRUE(ReaderShown());
}

// The same image for a second patient is refused in a box naming its holder and stored nowhere;
// it still logs in its owner.
TEST_F(FingerFolder, TheSameImageForASecondPatientIsRefusedNamingTheHolder) {
    client::CDBMain* m = client::CDBMain::Instance();
    ASSERT_TRUE(QDir().mkpath(folder_));
    session->Start();
    ASSERT_NE(Login(), nullptr);
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return ReaderShown(); }));
    session->LogInManually(
        QStringLiteral("admin"),
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
    session->ClickButton(QStringLiteral("LabelButtonFinger"));
    EXPECT_EQ(Enrol(9401, "finger-a.pgm"), QStringLiteral("指紋登録完了"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Enrol(9402, "finger-a.pgm"), QStringLiteral("指紋登録に失敗しました。"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("この指紋は、すでに 山田 花子 さんの指紋として登録されています。\n"
                             "同じ指紋を二人の指紋として登録することはできません。\n"
                             "登録する人の指で、もう一度登録してください。"));
    EXPECT_EQ(session->Count("mst_FingerPrint", "UserID = 9402"), 0);
    session->FunctionButton();  // 戻る
    session->FunctionButton();  // 終了: back at the login screen
    ASSERT_TRUE(Login()->isVisible());
    ASSERT_TRUE(Touch("finger-a.pgm"));
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return m->IsPatientSet(); }));
    EXPECT_EQ(m->Patient.UserID, 9401);
}

}  // namespace
