#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/_formfingersetup.h"
#include "client/components/Panel.h"
#include "finger_helpers.h"
#include "tests/support/PersonInput.h"
#include "tests/support/TestDb.h"

using client::TFormFingerSetup;
namespace sim = fingersdk::sim;

namespace {

// Keeps every status text the screen shows, in order.
class RecordingFingerSetup : public TFormFingerSetup {
public:
    using TFormFingerSetup::TFormFingerSetup;
    void WndProc(platform::WindowMessage& msg) override {
        TFormFingerSetup::WndProc(msg);
        const QString now = PanelMessage->Caption();
        if (Shown.isEmpty() || Shown.back() != now) Shown.push_back(now);
    }
    QStringList Shown;
};

class FingerSetup : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<solvane::test::FreshDatabase>("fgs");
        ASSERT_TRUE(db_->exec(
            "INSERT INTO mst_User (UserID, LoginID, FamilyName, Name, FamilyNameKana, AdminFlg, "
            "TrainerFlg, Deleted) VALUES "
            "(9101, 'p9101', '山田', '一郎', 'ｱ1', false, false, false),"
            "(9102, 'p9102', '鈴木', '花子', 'ｱ2', false, false, false),"
            "(9104, 'p9104', '消去', '済', 'ｱ3', false, false, true),"
            "(9201, 't9201', '田中', '三郎', 'ｲ1', false, true, false),"
            "(9202, 't9202', '高橋', '管理', 'ｲ2', true, false, false),"
            "(9203, 't9203', '伊藤', '兼任', 'ｲ3', true, true, false);"
            "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (9101, 1, '00')"));
        oldCwd_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        setenv("SOLVANE_PG_DBNAME", db_->name().c_str(), 1);
        module_ = std::make_unique<client::TDataModuleDB>();
        client::DataModuleDB = module_.get();
        auto* main = client::CDBMain::Instance();
        ASSERT_TRUE(main->Finger.Open());
        main->SetStaff(9201, 0, "t9201", "田中", "三郎", "", "");
        form_ = std::make_unique<RecordingFingerSetup>(nullptr);
        form_->resize(924, 628);
        form_->show();
        ASSERT_TRUE(fingerhelp::PumpUntil([&] { return form_->isVisible(); }));
    }
    void TearDown() override {
        form_.reset();
        sim::RemoveReader();
        sim::ClearPresented();
        sim::WaitForPnpEvents();
        client::DataModuleDB = nullptr;
        module_.reset();
        client::CDBMain::Release();
        unsetenv("SOLVANE_PG_DBNAME");
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        db_.reset();
    }

    QTreeWidgetItem* Row(int userId) {
        for (int i = 0; i < form_->ListViewUser->topLevelItemCount(); ++i) {
            auto* it = form_->ListViewUser->topLevelItem(i);
            if (it->data(0, Qt::UserRole).toInt() == userId) return it;
        }
        return nullptr;
    }
    void ClickRow(int userId) {
        auto* it = Row(userId);
        ASSERT_NE(it, nullptr) << userId;
        EXPECT_TRUE(solvane::test::Press(form_->ListViewUser->viewport(),
                                         form_->ListViewUser->visualItemRect(it).center()));
    }
    void ClickTab(int index) {
        QTabBar* bar = form_->PageControl1->tabBar();
        EXPECT_TRUE(solvane::test::Press(bar, bar->tabRect(index).center()));
    }
    void ClickStart() { EXPECT_TRUE(solvane::test::Press(form_->BitBtnStart)); }
    QString Message() { return form_->PanelMessage->Caption(); }
    // Waits until the screen has shown text since the last Forget().
    bool WaitMessage(const QString& text) {
        return fingerhelp::PumpUntil([&] { return form_->Shown.contains(text); });
    }
    void Forget() { form_->Shown.clear(); }
    void Attach() {
        ASSERT_TRUE(sim::AttachReader(work_.path().toStdString()));
        sim::WaitForPnpEvents();
        QCoreApplication::processEvents();
    }
    int StoredRows(int userId) {
        PGconn* c = db_->adminConnect();
        const int n = std::stoi(solvane::test::QueryScalar(
            c, "SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = " + std::to_string(userId) +
                   " AND No = 1 AND length(FingerPrintData) = " +
                   std::to_string(2 * FT_TEMPLATE_LENGTH)));
        PQfinish(c);
        return n;
    }
    // Presents one enrolment's readings and waits for the screen's verdict.
    // The verdict is the first final text shown after the presentation.
    QString EnrolWith(int finger) {
        Forget();
        for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(finger);
        const QStringList finals = {QStringLiteral("指紋登録完了"),
                                    QStringLiteral("指紋登録に失敗しました。"),
                                    QStringLiteral("指紋読み取りに失敗しました。")};
        QString verdict = QStringLiteral("(none)");
        fingerhelp::PumpUntil([&] {
            for (const QString& t : form_->Shown)
                if (finals.contains(t)) {
                    verdict = t;
                    return true;
                }
            return false;
        });
        return verdict;
    }

    QTemporaryDir work_;
    QString oldCwd_;
    std::unique_ptr<solvane::test::FreshDatabase> db_;
    std::unique_ptr<client::TDataModuleDB> module_;
    std::unique_ptr<RecordingFingerSetup> form_;
};

TEST_F(FingerSetup, ListsShowMarksAndRemarksAndOnlyAllowedRowsEnableStart) {
    EXPECT_EQ(form_->PageControl1->currentIndex(), 0);
    ASSERT_NE(Row(9101), nullptr);
    EXPECT_EQ(Row(9101)->text(0), QStringLiteral("山田 一郎"));
    EXPECT_EQ(Row(9101)->text(1), QStringLiteral("○"));
    EXPECT_EQ(Row(9102)->text(1), QStringLiteral("×"));
    EXPECT_EQ(Row(9104), nullptr) << "deleted";
    EXPECT_EQ(Row(9201), nullptr) << "staff on the users tab";
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    ClickRow(9102);
    EXPECT_TRUE(form_->BitBtnStart->isEnabled());

    ClickTab(1);
    ASSERT_EQ(form_->PageControl1->currentIndex(), 1);
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    EXPECT_EQ(Row(9102), nullptr);
    ASSERT_NE(Row(9201), nullptr);
    EXPECT_EQ(Row(9201)->text(2), QStringLiteral("ﾄﾚｰﾅｰ, 本人"));
    EXPECT_EQ(Row(9201)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(Row(9202)->text(2), QStringLiteral("管理者"));
    EXPECT_NE(Row(9202)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(Row(9203)->text(2), QStringLiteral("管理者, ﾄﾚｰﾅｰ"));
    ClickRow(9202);
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    ClickRow(9203);
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    ClickRow(9201);
    EXPECT_TRUE(form_->BitBtnStart->isEnabled());
    if (const char* out = std::getenv("SOLVANE_GRAB_DIR"))
        form_->grab().save(QString::fromLocal8Bit(out) + "/fingersetup-staff.png");

    // An administrator who is also a trainer operating the screen.
    client::CDBMain::Instance()->SetStaff(9203, 0, "t9203", "伊藤", "兼任", "", "");
    ClickTab(0);
    ClickTab(1);
    EXPECT_EQ(Row(9203)->text(2), QStringLiteral("管理者, ﾄﾚｰﾅｰ, 本人"));
    EXPECT_EQ(Row(9203)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(Row(9201)->text(2), QStringLiteral("ﾄﾚｰﾅｰ"));
    ClickRow(9201);
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    ClickRow(9203);
    EXPECT_TRUE(form_->BitBtnStart->isEnabled());
}

TEST_F(FingerSetup, EnrolmentShowsEveryReadingAndStoresTheTemplateTwice) {
    Attach();
    ASSERT_EQ(Row(9102)->text(1), QStringLiteral("×"));
    ClickRow(9102);
    ClickStart();
    ASSERT_TRUE(WaitMessage(QStringLiteral("指紋をセンサー上に置いてください。")));
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    EXPECT_FALSE(form_->ListViewUser->isEnabled());
    EXPECT_FALSE(form_->PageControl1->isEnabled());
    const int qualities[FT_ENROLMENT_SAMPLES] = {0, 2, 1, 4};
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) {
        sim::PresentFinger(41, qualities[i]);
        const QString expect = QStringLiteral("%1 回目　指紋読み取り完了（品質＝%2)")
                                   .arg(i + 1)
                                   .arg(TFormFingerSetup::QualityText(qualities[i]));
        ASSERT_TRUE(WaitMessage(expect)) << Message().toStdString();
        if (i == 2) {
            EXPECT_EQ(expect, QStringLiteral("3 回目　指紋読み取り完了（品質＝特徴点不足)"));
        }
    }
    ASSERT_TRUE(WaitMessage(QStringLiteral("指紋登録完了")));
    if (const char* out = std::getenv("SOLVANE_GRAB_DIR"))
        form_->grab().save(QString::fromLocal8Bit(out) + "/fingersetup-done.png");
    EXPECT_TRUE(form_->BitBtnStart->isEnabled());
    EXPECT_TRUE(form_->ListViewUser->isEnabled());
    EXPECT_EQ(StoredRows(9102), 1);
    EXPECT_EQ(Row(9102)->text(1), QStringLiteral("○")) << "the list shows the enrolment at once";

    // Straight away in the local database, and again after a second enrolment.
    char name[80] = {};
    int32_t unused = 0;
    const auto features = fingerhelp::Capture(false, 41);
    ASSERT_TRUE(client::CDBMain::Instance()->Finger.Identify(features.data(), &unused, name));
    EXPECT_STREQ(name, "9102");
    ClickStart();
    EXPECT_EQ(EnrolWith(41), QStringLiteral("指紋登録完了"));
    EXPECT_EQ(StoredRows(9102), 1);
}

TEST_F(FingerSetup, TrainerNeverStoresAnAdministratorsFinger) {
    ClickTab(1);
    // Start without a reader, then another row, then the reader comes.
    ClickRow(9201);
    ClickStart();
    ClickRow(9202);
    EXPECT_FALSE(form_->BitBtnStart->isEnabled());
    Attach();
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(51);
    QCoreApplication::processEvents();
    EXPECT_EQ(sim::PresentedCount(), FT_ENROLMENT_SAMPLES) << "no capture started by itself";
    sim::ClearPresented();

    // Start for oneself, then try to move to the administrator mid-capture.
    ClickRow(9201);
    ClickStart();
    ASSERT_TRUE(WaitMessage(QStringLiteral("指紋をセンサー上に置いてください。")));
    ClickRow(9202);
    ClickTab(0);
    EXPECT_EQ(form_->PageControl1->currentIndex(), 1);
    // Set in code, as no press gets it through mid-capture: even a change that did must not
    // move the store to the administrator.
    form_->ListViewUser->setCurrentItem(Row(9202));
    EXPECT_EQ(EnrolWith(51), QStringLiteral("指紋登録完了"));
    EXPECT_EQ(StoredRows(9201), 1);
    EXPECT_EQ(StoredRows(9202), 0);

    // A row that allows none can still not be stored for.
    ClickRow(9202);
    ClickStart();
    Forget();
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(52);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->Shown.isEmpty()) << "nothing ran";
    EXPECT_EQ(StoredRows(9202), 0);
    EXPECT_EQ(sim::PresentedCount(), FT_ENROLMENT_SAMPLES);
}

TEST_F(FingerSetup, FailuresShowTheirOwnTexts) {
    Attach();
    ClickRow(9102);
    ClickStart();
    Forget();
    sim::PresentFinger(61);
    sim::PresentFinger(61, 0, FT_CAPTURE_BAD_SAMPLE);
    ASSERT_TRUE(WaitMessage(QStringLiteral("指紋読み取りに失敗しました。")));
    EXPECT_TRUE(form_->BitBtnStart->isEnabled());
    EXPECT_TRUE(form_->ListViewUser->isEnabled());

    // The shared table refuses the row: never reported as stored.
    ASSERT_TRUE(db_->exec("ALTER TABLE mst_FingerPrint RENAME TO mst_fingerprint_away"));
    ClickStart();
    EXPECT_EQ(EnrolWith(61), QStringLiteral("指紋登録に失敗しました。"));
    ASSERT_TRUE(db_->exec("ALTER TABLE mst_fingerprint_away RENAME TO mst_FingerPrint"));
    EXPECT_EQ(StoredRows(9102), 0);
}

TEST_F(FingerSetup, ClosingDuringACaptureEndsIt) {
    Attach();
    ClickRow(9102);
    ClickStart();
    ASSERT_TRUE(WaitMessage(QStringLiteral("指紋をセンサー上に置いてください。")));
    sim::PresentFinger(71);
    form_.reset();
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) sim::PresentFinger(71);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredRows(9102), 0);
}

}  // namespace
