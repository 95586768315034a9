// The eye-movement drill on the client, driven through its widgets and its
// timer: the four patterns to the closing words, a stray speed from a menu
// item, leaving during the run, and the saved rows on the real database.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ExerciseFixture.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayeyemove.h"
#include "tests/client/screens_fixture.h"

using exercises::CEyeMoveGame;

namespace {

using EyeMove = exercisetest::ExerciseTest;

// Runs the timer to the end; the number of its ticks.
int TickToEnd(client::TFormPlayEyeMove* p) {
    int ticks = 0;
    while (p->TimerWait->isActive() && ticks < 1000) {
        p->TimerWaitTimer();
        ++ticks;
    }
    return ticks;
}

}  // namespace

TEST_F(EyeMove, FourPatternsThenTheClosingWords) {
    auto* p = Open<client::TFormPlayEyeMove>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    EXPECT_EQ(p->Label1->text(), QStringLiteral("目の動きの練習をします。"));
    EXPECT_EQ(p->Label2->text(), QStringLiteral("速度を選択し、スタートしてください。"));
    EXPECT_EQ(
        p->Memo1->toPlainText(),
        QStringLiteral(" （注意）\n  コンタクトレンズを装着している方は、\n  はずして下さい。"));
    EXPECT_TRUE(p->Memo1->isReadOnly());
    EXPECT_EQ(p->LabelButtonLevel[0]->Caption(), QStringLiteral("標準速"));
    EXPECT_EQ(p->LabelButtonLevel[2]->Caption(), QStringLiteral("３倍速"));
    EXPECT_EQ(p->SpeedSelect.Selected, 2);  // the catalogue's default
    exercisetest::Grab(p, QStringLiteral("eyemove-input"));

    exercisetest::Click(p->LabelButtonLevel[0], QPoint(5, 5));
    exercisetest::Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, client::PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Speed, 1);
    EXPECT_TRUE(p->ImageMaru->isVisible());
    EXPECT_EQ(p->ImageMaru->pos(), QPoint(834, 30));  // pattern 0 starts at the top right
    EXPECT_EQ(p->TimerWait->interval(), 700);
    for (int i = 0; i < 30; ++i) p->TimerWaitTimer();
    exercisetest::Grab(p, QStringLiteral("eyemove-play"));
    const int ticks = 30 + TickToEnd(p);
    EXPECT_EQ(ticks, 123);  // 124 steps, the first at once: 123 x 700 ms = 86.1 s
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_FALSE(p->ImageMaru->isVisible());
    EXPECT_TRUE(p->LabelEnd->isVisible());
    EXPECT_EQ(p->LabelEnd->text(), QStringLiteral("目の動きの練習が終わりました。"));
    EXPECT_FALSE(p->PanelOutTensuu->isVisible());
    EXPECT_FALSE(p->PanelOutTime->isVisible());
    EXPECT_FALSE(p->FrameRanking->isVisible());
    EXPECT_TRUE(p->LabelButtonNextActionUp->isEnabled());  // a faster speed next
    exercisetest::Grab(p, QStringLiteral("eyemove-result"));
}

TEST_F(EyeMove, AMenuItemsStraySpeedReadsAsTheFastest) {
    auto* p = Open<client::TFormPlayEyeMove>();
    client::PlayConditions c = Conditions(20, 0, 0, 7, 0);
    p->StartTraining(&c, true);
    exercisetest::Click(p->LabelButtonExplainNext);
    ASSERT_EQ(p->Page, client::PAGE_LEVEL);
    EXPECT_EQ(p->Conditions.Speed, 3);
    // The level page shows the number, as for every exercise.
    EXPECT_EQ(p->PanelDispLevelItem[0]->Caption(), QStringLiteral("速度レベル"));
    EXPECT_EQ(p->LabelDispLevel[0]->text(), QStringLiteral("3"));
    // The item's conditions page warns as the free run's does.
    ASSERT_TRUE(p->MemoLevel->isVisible());
    EXPECT_EQ(p->MemoLevel->toPlainText(), p->Memo1->toPlainText());
    EXPECT_TRUE(p->MemoLevel->isReadOnly());
    EXPECT_FALSE(p->MemoLevel->geometry().intersects(p->PanelDispLevel[0]->geometry()));
    EXPECT_FALSE(p->MemoLevel->geometry().intersects(p->LabelButtonPlayStart2->geometry()));
    exercisetest::Grab(p, QStringLiteral("eyemove-level"));
    exercisetest::Click(p->LabelButtonPlayStart2);
    EXPECT_EQ(p->TimerWait->interval(), 250);
    EXPECT_EQ(TickToEnd(p), 123);
    EXPECT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_TRUE(p->LabelButtonNextActionExit->isVisible());
}

TEST_F(EyeMove, LeavingDuringTheRunStopsTheTimer) {
    auto* p = Open<client::TFormPlayEyeMove>();
    p->StartTraining(nullptr, false);
    exercisetest::Click(p->LabelButtonPlayStart);
    p->TimerWaitTimer();
    ASSERT_TRUE(p->TimerWait->isActive());
    p->ShowInputPage();   // the play page is left
    p->TimerWaitTimer();  // a tick that was already due
    EXPECT_FALSE(p->TimerWait->isActive());
    EXPECT_FALSE(p->ImageMaru->isVisible());
    EXPECT_FALSE(p->GetHasResult());
    // The form goes with its timer.
    exercisetest::Click(p->LabelButtonPlayStart);
    ASSERT_TRUE(p->TimerWait->isActive());
    delete p;
    exercisetest::Settle();
}

// On the real database: a run from the free-training menu and one as a training-menu item.
class EyeMoveRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        session = std::make_unique<screenstest::ClientSession>(screenstest::Mode::Server);
        client::LastMenuPage = 0;
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    }
    void TearDown() override { session.reset(); }

    client::TFormPlayEyeMove* Form() {
        return session->Find<client::TFormPlayEyeMove>(QStringLiteral("FormPlayEyeMove"));
    }

    std::unique_ptr<screenstest::ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(EyeMoveRoad, FreeMenuAndTrainingMenuRunsAreSaved) {
    if (!session) return;
    ASSERT_TRUE(session->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, '目の体操', '', '', 1, true, false);"
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 20, 0, 0, 0, 1, 0, 0, 1, 0, 0)"));
    platform::ScopedFakeClock clock(5000);
    session->Start();
    session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));

    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage4"));  // その他
    session->ClickButton(QStringLiteral("LabelButtonMenu5"));  // 目の動きの練習
    client::TFormPlayEyeMove* p = Form();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    exercisetest::Click(p->LabelButtonLevel[2], QPoint(5, 5));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    EXPECT_EQ(TickToEnd(p), 123);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_FALSE(p->FrameRanking->isVisible());
    EXPECT_EQ(session->Scalar("SELECT TrainingID || ',' || Speed || ',' || ResultMark || ',' || "
                              "ResultTime FROM tbl_TrainingHistory WHERE UserID = 2"),
              "20,3,0,0");
    session->FunctionButton(true);
    session->FunctionButton();

    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    ASSERT_NE(session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay")), nullptr);
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    p = Form();
    ASSERT_NE(p, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    EXPECT_EQ(p->TimerWait->interval(), 700);
    EXPECT_EQ(TickToEnd(p), 123);
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2 AND TrainingID = 20"), 2);
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2 AND Speed = 1"), 1);
    EXPECT_EQ(boxes.Count(), 0u);
}
