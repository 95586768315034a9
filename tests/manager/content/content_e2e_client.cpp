// Through the shared database: a menu composed in the manager runs item by
// item on the client, and a reading text registered in the manager is copied
// by the client when it starts and offered to its reading exercise.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "client/Dbmain.h"
#include "client/_formmenurecommend.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayondokureibun.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/content/_formreadingtextsetup.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Cp932.h"
#include "tests/client/screens_fixture.h"
#include "tests/manager/ManagerEnv.h"
#include "tests/manager/Peoplefixture.h"

using namespace screenstest;

namespace {

class ContentRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        // The client's session makes the database; the manager connects to the same one.
        session = std::make_unique<ClientSession>(Mode::Server);
        const std::string dbname = qEnvironmentVariable("SOLVANE_PG_DBNAME").toStdString();
        mtest::WriteDataSource(dir.path().toStdString(), solvane::test::Env("PGHOST"),
                               solvane::test::Env("PGPORT"), dbname);
        dm = std::make_unique<manager::TDataModuleDB>();
        manager::DataModuleDB = dm.get();
        manager::gCommonFunc.AttachDatabase(&dm->Database);
        ASSERT_TRUE(dm->ConnectPq());
        dm->Database.Open();
    }
    void TearDown() override {
        manager::gCommonFunc.AttachDatabase(nullptr);
        dm.reset();
        manager::DataModuleDB = nullptr;
        manager::CDBMain::Release();
        session.reset();
    }

    void AddClick123(manager::TFormTrainingDetail& editor, int levelIndex) {
        ptest::OnNextModal([levelIndex](QWidget* w) {
            auto* dlg = static_cast<manager::TDlgTrainingDetail*>(w);
            dlg->ComboTraining->setCurrentIndex(dlg->ComboTraining->findData(1));
            dlg->ComboLevel->setCurrentIndex(levelIndex);
            QTest::mouseClick(dlg->BitBtnSet, Qt::LeftButton);
        });
        QTest::mouseClick(editor.ButtonAdd, Qt::LeftButton);
    }

    void Login() {
        session->ClickButton(QStringLiteral("LabelButtonManual"));
        session->Find<QLineEdit>(QStringLiteral("EditUserID"))->setText(QStringLiteral("p1"));
        session->Find<QLineEdit>(QStringLiteral("EditPassword"))->setText(QStringLiteral("pw1234"));
        session->ClickButton(QStringLiteral("LabelButtonLogin"));
    }

    QTemporaryDir dir;
    std::unique_ptr<ClientSession> session;
    std::unique_ptr<manager::TDataModuleDB> dm;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(ContentRoadTest, AMenuComposedInTheManagerRunsItemByItemOnTheClient) {
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    {
        manager::TFormTrainingDetail editor;
        editor.show();
        editor.LoadTrainingMenu(1, "", "");
        editor.EditName->setText(QStringLiteral("朝のクリック"));
        AddClick123(editor, 0);
        AddClick123(editor, 1);
        ASSERT_EQ(editor.ListTraining->topLevelItemCount(), 2);
        QTest::mouseClick(editor.BitBtnIns, Qt::LeftButton);
        ASSERT_FALSE(editor.GroupID.empty());
    }

    platform::ScopedFakeClock clock(100);
    session->Start();
    Login();
    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    auto* menu = session->Find<client::TFormMenuRecommend>(QStringLiteral("FormMenuRecommend"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MenuButtons[0]->Caption(), QStringLiteral("朝のクリック"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ListView1->topLevelItemCount(), 2);
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    for (int item = 0; item < 2; ++item) {
        client::TFormPlayClick123* play = session->Click123();
        ASSERT_NE(play, nullptr) << item;
        session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
        session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
        // Level 1 has 5 circles, level 2 has 10.
        EXPECT_EQ(play->Game().Count(), 5 * (item + 1));
        session->PlayClick123(clock, 7000);
        ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
        session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    }
    ASSERT_TRUE(run->PanelPageOutput->isVisible());
    EXPECT_EQ(session->Scalar("SELECT string_agg(Level::text, ',' ORDER BY HistoryNo) FROM "
                              "tbl_TrainingHistory WHERE UserID = 2 AND TrainingID = 1"),
              "1,2");
}

TEST_F(ContentRoadTest, AReadingTextRegisteredInTheManagerIsCopiedAtTheClientsNextStart) {
    ASSERT_TRUE(session->Exec("DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText"));
    {
        platform::ScopedFileDialogAnswers answers;
        const QString path = dir.filePath(QStringLiteral("melos.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(
            platform::ToCp932("メロスは激怒した。\n必ず、かの王を除かなければならぬ。\r")));
        f.close();
        answers.QueueAnswer(path);
        manager::TFormReadingTextSetup screen;
        screen.show();
        QTest::mouseClick(screen.BitBtnIns, Qt::LeftButton);
        screen.EditTitle->setText(QStringLiteral("走れメロス"));
        screen.EditTitleKana->setText(QStringLiteral("ハシレメロス"));
        screen.EditAuthor->setText(QStringLiteral("太宰治"));
        QTest::mouseClick(screen.ButtonReadingTextAdd, Qt::LeftButton);
        QTest::mouseClick(screen.BitBtnExec, Qt::LeftButton);
        ASSERT_EQ(screen.ListReadingText->topLevelItemCount(), 1);
    }

    // The client's start: its stores open, then the one-shot refresh runs.
    client::CDBMain::Release();
    ASSERT_EQ(client::CDBMain::Instance()->LoadAll(), 0);
    client::TFormMain* main = session->Start();
    main->TimerDBLoadTimer();  // the start's one-shot refresh
    client::CDBOndokuReibun& reibun = client::CDBMain::Instance()->Reibun;
    ASSERT_EQ(reibun.Count, 1);
    EXPECT_EQ(reibun.EntryTitle(0), "走れメロス");
    EXPECT_EQ(reibun.EntryAuthor(0), "太宰治");
    ASSERT_EQ(reibun.Select(0), 0);
    EXPECT_EQ(reibun.Text.size(), 2u);
    QFile copy(QStringLiteral("sysdata/reibun/1.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(),
              platform::ToCp932("メロスは激怒した。\r\n必ず、かの王を除かなければならぬ。\r\n"));
    EXPECT_EQ(client::CDBMain::Instance()->Dokusyo.Count, 0);

    // Its reading exercise lists it and opens it.
    const size_t shown = boxes.Count();
    session->ClickButton(QStringLiteral("LabelButtonGuest"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // 自由トレーニング
    session->ClickButton(QStringLiteral("LabelButtonPage3"));
    session->ClickButton(QStringLiteral("LabelButtonMenu3"));  // 文章の音読
    auto* play =
        session->Find<client::TFormPlayOndokuReibun>(QStringLiteral("FormPlayOndokuReibun"));
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->Page, client::PAGE_INPUT);
    EXPECT_EQ(play->TitleButtons[0]->Caption(), QStringLiteral(" 【太宰治】　走れメロス"));
    EXPECT_FALSE(play->TitleButtons[1]->isVisible());
    session->ClickButton(QStringLiteral("LabelButton1"));
    ASSERT_EQ(play->Page, client::PAGE_PLAY);
    EXPECT_EQ(play->LabelPageNo->Caption(), QStringLiteral("1 / 1 頁"));
    EXPECT_EQ(boxes.Count(), shown);
}

// The README's first steps after the patient: a reading text, a recommended
// menu and the patient's own menu, registered in the manager, make the
// client's reading exercises and its daily and recommended training usable.
TEST_F(ContentRoadTest, TheFirstStepsLeadToAPatientWhoReadsAndTrainsDaily) {
    ASSERT_TRUE(session->Exec("DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText"));
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    {  // 音読文章登録: 新規, 読み込み, 題名 and 作者, 登録
        platform::ScopedFileDialogAnswers answers;
        const QString path = dir.filePath(QStringLiteral("gauche.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(
            platform::ToCp932("ゴーシュは町の活動写真館でセロを弾く係りでした。\n")));
        f.close();
        answers.QueueAnswer(path);
        manager::TFormReadingTextSetup screen;
        screen.show();
        QTest::mouseClick(screen.BitBtnIns, Qt::LeftButton);
        screen.EditTitle->setText(QStringLiteral("セロ弾きのゴーシュ"));
        screen.EditTitleKana->setText(QStringLiteral("セロヒキノゴーシュ"));
        screen.EditAuthor->setText(QStringLiteral("宮沢賢治"));
        QTest::mouseClick(screen.ButtonReadingTextAdd, Qt::LeftButton);
        QTest::mouseClick(screen.BitBtnExec, Qt::LeftButton);
        ASSERT_EQ(screen.ListReadingText->topLevelItemCount(), 1);
    }
    for (int attribute : {1, 2}) {  // 推奨トレーニング管理, and the patient's 指導内容
        manager::TFormTrainingDetail editor;
        editor.show();
        editor.LoadTrainingMenu(attribute, "", attribute == 2 ? "2" : "");
        editor.EditName->setText(attribute == 2 ? QStringLiteral("花子さんの毎日")
                                                : QStringLiteral("朝のクリック"));
        AddClick123(editor, 0);
        QTest::mouseClick(editor.BitBtnIns, Qt::LeftButton);
        ASSERT_FALSE(editor.GroupID.empty()) << attribute;
    }
    EXPECT_EQ(session->Scalar("SELECT count(*) FROM mst_Patient WHERE PatientUserID = 2"), "1");

    // The client's next start copies the text.
    client::CDBMain::Release();
    ASSERT_EQ(client::CDBMain::Instance()->LoadAll(), 0);
    client::TFormMain* main = session->Start();
    main->TimerDBLoadTimer();
    Login();
    auto* every = session->Find<client::TLabelButton>(QStringLiteral("LabelButtonMenuEvery"));
    ASSERT_NE(every, nullptr);
    EXPECT_TRUE(every->isEnabled()) << "毎日トレーニング";
    EXPECT_TRUE(session->Find<client::TLabelButton>(QStringLiteral("LabelButtonMenuRecommend"))
                    ->isEnabled());

    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage3"));
    session->ClickButton(QStringLiteral("LabelButtonMenu3"));  // 文章の音読
    auto* play =
        session->Find<client::TFormPlayOndokuReibun>(QStringLiteral("FormPlayOndokuReibun"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->TitleButtons[0]->Caption(),
              QStringLiteral(" 【宮沢賢治】　セロ弾きのゴーシュ"));
    session->ClickButton(QStringLiteral("LabelButton1"));
    ASSERT_EQ(play->Page, client::PAGE_PLAY);

    // Back to the patient menu, and into the daily training.
    for (int i = 0; i < 12 && !every->isVisible(); ++i) {
        if (main->FrameCheck1->isVisible()) {
            Click(main->FrameCheck1->LabelButtonYes);
            Settle();
        } else {
            session->FunctionButton(false);
        }
    }
    ASSERT_TRUE(every->isVisible());
    session->ClickButton(QStringLiteral("LabelButtonMenuEvery"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ListView1->topLevelItemCount(), 1);
}

}  // namespace
