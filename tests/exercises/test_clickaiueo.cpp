// Kana-order clicking on the client, driven through its widgets: the two
// courses to the result, the mends, and runs from the free-training menu and a
// training menu on the real database.
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "client/_formmenuplay.h"
#include "client/_formmenurecommend.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Labeltate.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayclickaiueo.h"
#include "tests/client/screens_fixture.h"

using exercises::AiueoItem;
using exercises::CClickAiueoGame;

namespace {

QPoint Centre(const AiueoItem& it) { return {it.Left + it.Radius, it.Top + it.Radius}; }

// Clicks every row of the running course in order, msPerRow passing in each.
void PlayCourse(client::TFormPlayClickAiueo* p, platform::ScopedFakeClock& clock, uint32_t msPerRow,
                const std::function<void(int row)>& beforeRow = {}) {
    for (int guard = 0; guard < 30 && p->Run.Playing(); ++guard) {
        if (beforeRow) beforeRow(p->Run.Row());
        clock.advance(msPerRow);
        const auto items = p->Run.Game().Items;
        for (const AiueoItem& it : items) exercisetest::Click(p->ImageDraw, Centre(it));
    }
}

using ClickAiueo = exercisetest::ExerciseTest;

}  // namespace

TEST_F(ClickAiueo, BeginnerCourseFromTheConditionsToTheTime) {
    auto* p = Open<client::TFormPlayClickAiueo>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    EXPECT_EQ(p->Label1->text(), QStringLiteral("種類を選択し、スタートしてください。"));
    EXPECT_EQ(p->LabelButtonLevel1->Caption(), QStringLiteral("【初級】　あ～ん"));
    EXPECT_EQ(p->LabelButtonLevel2->Caption(), QStringLiteral("【上級】　が～ぴょ"));
    EXPECT_EQ(p->LevelSelect.Selected, 1);
    exercisetest::Grab(p, QStringLiteral("clickaiueo-input"));
    exercisetest::Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, client::PAGE_PLAY);
    EXPECT_TRUE(p->Playing);
    EXPECT_EQ(p->Run.Row(), 0);
    EXPECT_TRUE(p->ImageDraw->isVisible());
    EXPECT_EQ(p->LabelTateComment->Caption(),
              QStringLiteral("順番に声を出して読みながら＃クリックしてください"));
    exercisetest::Grab(p, QStringLiteral("clickaiueo-play-row0"));

    // Out of order: nothing is erased.
    const auto items = p->Run.Game().Items;
    exercisetest::Click(p->ImageDraw, Centre(items[2]));
    EXPECT_EQ(p->Run.Game().Next, 0);
    exercisetest::Click(p->ImageDraw, Centre(items[0]));
    EXPECT_EQ(p->Run.Game().Next, 1);
    exercisetest::Grab(p, QStringLiteral("clickaiueo-play-erased"));
    for (size_t i = 1; i < items.size(); ++i) exercisetest::Click(p->ImageDraw, Centre(items[i]));
    ASSERT_EQ(p->Run.Row(), 1);

    std::vector<int> rows;
    PlayCourse(p, clock, 4000, [&rows](int row) { rows.push_back(row); });
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_FALSE(p->Playing);
    EXPECT_EQ(p->PanelOutTime->Caption(), QStringLiteral("36.0 秒"));
    EXPECT_FALSE(p->PanelOutTensuu->isVisible());  // no score
    EXPECT_EQ(p->GetResult().ResultMark, 0.0);
    EXPECT_EQ(p->GetResult().ResultTime, 36000);
    exercisetest::Grab(p, QStringLiteral("clickaiueo-result"));
}

TEST_F(ClickAiueo, AdvancedCourseOfAMenuItemWithAStrayLevel) {
    // A menu row's level 7 reads as the advanced course.
    auto* p = Open<client::TFormPlayClickAiueo>();
    client::PlayConditions c = Conditions(16, 0, 7, 0, 0);
    p->StartTraining(&c, true);
    exercisetest::Click(p->LabelButtonExplainNext);
    ASSERT_EQ(p->Page, client::PAGE_LEVEL);
    EXPECT_EQ(p->Conditions.Level, 2);
    exercisetest::Click(p->LabelButtonPlayStart2);
    ASSERT_EQ(p->Run.Row(), 10);
    std::vector<int> rows;
    PlayCourse(p, clock, 1000, [&](int row) {
        rows.push_back(row);
        if (row == 15) exercisetest::Grab(p, QStringLiteral("clickaiueo-play-kya"));
    });
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows.front(), 10);
    EXPECT_EQ(rows.back(), 26);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().Conditions.Level, 2);
    EXPECT_EQ(p->GetResult().ResultTime, 17000);
    EXPECT_TRUE(p->LabelButtonNextActionExit->isVisible());
}

TEST_F(ClickAiueo, AScreenTooSmallSaysSoAndReturnsToTheConditions) {
    exercisetest::Settle();
    platform::ScopedMessageBoxRecorder boxes;
    auto* p = Open<client::TFormPlayClickAiueo>();
    p->StartTraining(nullptr, false);
    p->ImageDraw->resize(300, 300);
    exercisetest::Click(p->LabelButtonPlayStart);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("エラー"));
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("画面が小さすぎる")));
    EXPECT_EQ(p->Page, client::PAGE_INPUT);
    EXPECT_FALSE(p->Playing);
    EXPECT_FALSE(p->GetHasResult());
}

// On the real database: the free-training menu and a training menu save the run.
class ClickAiueoRoad : public ::testing::Test {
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

    void LogIn() {
        session->Start();
        session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    }
    client::TFormPlayClickAiueo* Form() {
        return session->Find<client::TFormPlayClickAiueo>(QStringLiteral("FormPlayClickAiueo"));
    }
    std::string Row(const char* where) {
        return session->Scalar(
            std::string("SELECT TrainingID || ',' || Level || ',' || ResultMark || ',' || "
                        "ResultTime FROM tbl_TrainingHistory WHERE UserID = 2 AND ") +
            where);
    }

    std::unique_ptr<screenstest::ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(ClickAiueoRoad, FreeMenuAndTrainingMenuRunsAreSaved) {
    if (!session) return;
    ASSERT_TRUE(session->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'あいうえお', '', '', 1, true, false);"
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 16, 0, 0, 2, 0, 0, 0, 1, 0, 0)"));
    platform::ScopedFakeClock clock(5000);
    LogIn();
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage3"));  // 音読・教養
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // クリックあいうえお
    client::TFormPlayClickAiueo* p = Form();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    PlayCourse(p, clock, 3000);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(Row("Level = 1"), "16,1,0,30000");
    EXPECT_TRUE(p->FrameRanking->isVisible());
    session->FunctionButton(true);  // back to the menu
    session->FunctionButton();      // back to the patient menu

    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    p = Form();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Page, client::PAGE_EXPLAIN);
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    ASSERT_EQ(p->Run.Row(), 10);
    PlayCourse(p, clock, 2000);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(Row("Level = 2"), "16,2,0,34000");
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2"), 2);
    EXPECT_EQ(boxes.Count(), 0u);
}
