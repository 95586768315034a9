// Staff login by a finger presented to the simulated reader, through the
// fingerprint library and the manager's own template database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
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

using namespace manager;
namespace sim = fingersdk::sim;

namespace {

std::string TemplateHex(int finger) {
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    sim::MakeTemplate(finger, t.data());
    return TDataModuleDB::BinToHex(t.data(), t.size());
}

class FingerLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        old_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        env = std::make_unique<mtest::ManagerEnv>();
        CDBMain::Instance()->Init();  // the manager's template database under ./DB/
        ASSERT_TRUE(QDir(work_.path()).mkpath("reader"));
        ASSERT_TRUE(sim::AttachReader(work_.filePath("reader").toStdString()));
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        form.reset();
        if (env) {
            sim::ClearPresented();
            sim::RemoveReader();
            sim::WaitForPnpEvents();
        }
        env.reset();
        QDir::setCurrent(old_);
    }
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
    sim::PresentFinger(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LoggedIn(); }, 20000));
    EXPECT_EQ(env->Dm().UserID, "5");
    EXPECT_EQ(env->Dm().LoginID, "trainer");
    EXPECT_TRUE(env->Dm().TrainerFlg);
    EXPECT_EQ(form->ScreenKind(), 2);
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(sim::PresentedCount(), 0);

    // Logged in, no capture runs: a finger presented now stays unread.
    sim::PresentFinger(31);
    QTest::qWait(200);
    EXPECT_EQ(sim::PresentedCount(), 1);
}
