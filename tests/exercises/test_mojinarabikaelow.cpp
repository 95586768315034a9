// Word from letters, beginner's form on the client, driven through its widgets.
#include <QLabel>

#include "ExerciseFixture.h"
#include "MojiNarabikaeDriver.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/_formplaymojinarabikaelow.h"
#include "tests/support/Windowclick.h"

using namespace exercisetest;
using namespace mojitest;
using Phase = exercises::kit::CTimedSequencer::Phase;

namespace {

class MojiNarabikaeLow : public ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        auto& words = CDBMain::Instance()->MojiNarabikae.Words;
        saved = words;
        words[0] = {"さくら", "つくえ", "めがね"};
        words[2] = {"かきくけこ", "さしすせそ"};
    }
    void TearDown() override {
        CDBMain::Instance()->MojiNarabikae.Words = saved;
        ExerciseTest::TearDown();
    }
    decltype(CDBMain::Instance()->MojiNarabikae.Words) saved;
};

}  // namespace

TEST_F(MojiNarabikaeLow, RightWordsWrongWordsPassAndTheScore) {
    auto* p = Open<TFormPlayMojiNarabikaeLow>();
    p->StartTraining(nullptr, false);
    EXPECT_FALSE(p->FrameSpeedSelect->isVisible());
    EXPECT_EQ(p->LabelButtonLevel[0]->Caption(), QStringLiteral("３文字"));
    Click(p->LabelButtonLevel[2], QPoint(5, 5));
    Grab(p, QStringLiteral("mojinarabikaelow-input"));
    clock.advance(100);
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Level, 3);
    EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第1問"));
    // Five letters on slots 1-5 of seven; the row is centred on the page.
    EXPECT_FALSE(p->LabelButtonMoji[0]->isVisible());
    EXPECT_FALSE(p->LabelButtonMoji[6]->isVisible());
    EXPECT_EQ(p->LabelButtonMoji[1]->x() + p->LabelButtonMoji[5]->geometry().right() + 1, 924);
    EXPECT_TRUE(p->LabelButtonPass->isVisible());

    for (int q = 0; q < 10; ++q) {
        ASSERT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        ASSERT_TRUE(p->Run.Accepting());
        clock.advance(1000);
        if (q < 6) {
            if (q == 1) {
                ClickWord(p, p->Run, 2);
                Click(p->LabelButtonAgain);
                EXPECT_EQ(p->PanelAns[1]->Caption(), QString());
                EXPECT_TRUE(p->LabelButtonMoji[1]->isEnabled());
            }
            ClickWord(p, p->Run);
            if (q == 0) Grab(p, QStringLiteral("mojinarabikaelow-play"));
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("○ 正解です"));
            EXPECT_EQ(p->TimerWait->interval(), 2000);
            for (int s = 1; s <= 5; ++s)
                EXPECT_EQ(p->PanelAns[s]->Color(), TMojiNarabikaePages::RightColor) << s;
        } else {
            // Two of five placed, then "パス": the three empty panels are red.
            ClickWord(p, p->Run, 2);
            EXPECT_EQ(p->PanelAns[1]->Caption(), p->Run.Game().Word[0]);
            Click(p->LabelButtonPass);
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("× 間違いです"));
            EXPECT_EQ(p->TimerWait->interval(), 3000);
            EXPECT_EQ(p->PanelAns[1]->Color(), TMojiNarabikaePages::RightColor);
            for (int s = 3; s <= 5; ++s)
                EXPECT_EQ(p->PanelAns[s]->Color(), TMojiNarabikaePages::WrongColor) << s;
            if (q == 6) Grab(p, QStringLiteral("mojinarabikaelow-wrong"));
        }
        EXPECT_FALSE(p->LabelButtonPass->isVisible());
        EXPECT_FALSE(p->LabelButtonMoji[2]->isEnabled());
        // The word in its order on the letter buttons.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p->LabelButtonMoji[1 + i]->Caption(), p->Run.Game().Word[i]);
        // A press where パス stood counts nothing now.
        ASSERT_TRUE(solvane::test::ClickThroughWindow(p->LabelButtonPass));
        clock.advance(3000);
        NextQuestion(p, p->Run);
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->Result.ResultAnswer, 6);
    EXPECT_EQ(p->Result.ResultNotAnswer, 4);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("60点"));
    EXPECT_EQ(p->PanelOutTime->Caption(), QStringLiteral("10.0 秒")) << "answering time only";
    Grab(p, QStringLiteral("mojinarabikaelow-result"));
}

TEST_F(MojiNarabikaeLow, ThreeLettersUseTheMiddleSlotsAndLevelsOutsideReadAsNearest) {
    auto* p = Open<TFormPlayMojiNarabikaeLow>();
    PlayConditions c = Conditions(17, 0, 9, 0, 2);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    EXPECT_EQ(p->PanelDispLevelItem[0]->Caption(), QStringLiteral("文字数"));
    Click(p->LabelButtonPlayStart2);
    EXPECT_EQ(p->Conditions.Level, 5);
    delete p;

    p = Open<TFormPlayMojiNarabikaeLow>();
    c = Conditions(17, 0, 1, 0, 2);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    EXPECT_EQ(p->LabelDispLevel[0]->text(), QStringLiteral("３文字"));
    Click(p->LabelButtonPlayStart2);
    for (int s = 0; s < 7; ++s) EXPECT_EQ(p->LabelButtonMoji[s]->isVisible(), s >= 2 && s <= 4);
    EXPECT_EQ(p->LabelButtonMoji[2]->x() + p->LabelButtonMoji[4]->geometry().right() + 1, 924);
    ClickWord(p, p->Run);
    NextQuestion(p, p->Run);
    ClickWord(p, p->Run);
    NextQuestion(p, p->Run);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("100点"));
    EXPECT_FALSE(p->LabelButtonNextActionSelect->isVisible());
}
