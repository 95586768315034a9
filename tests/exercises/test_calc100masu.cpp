// The hundred-cell calculation on the client, driven through its widgets.
#include <QLabel>

#include "ExerciseFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "client/components/_frameranking.h"
#include "exercises/_formplaycalc100masu.h"

using namespace exercisetest;
using Phase = exercises::kit::CTimedSequencer::Phase;

namespace {
using Calc100Masu = ExerciseTest;

// The answer button that holds the open cell's right answer.
int RightButton(TFormPlayCalc100Masu* p) {
    const int answer = p->Run.Game().Cells[static_cast<size_t>(p->Run.Asked() - 1)].Answer;
    for (int i = 0; i < 3; ++i)
        if (p->Run.Value(i) == answer) return i;
    return -1;
}
}  // namespace

TEST_F(Calc100Masu, FiftyCellsFortyRightFiveWrongFiveTimedOut) {
    auto* p = Open<TFormPlayCalc100Masu>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonKind[3], QPoint(5, 5));
    Click(p->FrameSpeedSelect->Select.Button(5), QPoint(5, 5));
    EXPECT_EQ(p->FrameSpeedSelect->Select.Button(1)->Caption(), QStringLiteral("15秒"));
    EXPECT_EQ(p->MasuSelect.Selected, 1);
    Grab(p, QStringLiteral("calc100masu-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Count, 50);
    for (int col = 0; col < 10; ++col) EXPECT_EQ(p->Run.Game().Operators[col], col % 3);

    // 250 ms, 250 ms blank, then the first cell.
    EXPECT_EQ(p->TimerWait->interval(), 250);
    p->TimerWaitTimer();
    EXPECT_EQ(p->TimerWait->interval(), 250);
    EXPECT_FALSE(p->Panel3Taku->isVisible());
    p->TimerWaitTimer();
    for (int k = 0; k < 50; ++k) {
        ASSERT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(k + 1));
        ASSERT_EQ(p->PanelMondai->Caption(), p->Run.Game().QuestionText(k));
        ASSERT_TRUE(p->Panel3Taku->isVisible());
        ASSERT_EQ(p->TimerWait->interval(), 1000);
        EXPECT_EQ(p->Run.Game().Current, k);
        const int right = RightButton(p);
        ASSERT_GE(right, 0);
        if (k == 12) Grab(p, QStringLiteral("calc100masu-play"));
        if (k < 40) {
            if (k == 3)
                Key(p, static_cast<Qt::Key>(Qt::Key_1 + right));
            else
                Click(p->LabelButtonAns[right]);
        } else if (k < 45) {
            Click(p->LabelButtonAns[(right + 1) % 3]);
        } else {
            p->TimerWaitTimer();  // the time limit
            EXPECT_FALSE(p->Panel3Taku->isVisible());
            p->TimerWaitTimer();
            continue;
        }
        EXPECT_TRUE(p->Run.Game().Cells[static_cast<size_t>(k)].Answered);
        EXPECT_FALSE(p->LabelButtonAns[0]->isEnabled());
        EXPECT_EQ(p->Run.Phase(), Phase::Holding);
        Click(p->LabelButtonAns[right]);  // counts nothing
        p->TimerWaitTimer();              // the choice stays for 250 ms
        p->TimerWaitTimer();              // 250 ms blank
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelSeikaiSuu->Caption(), QStringLiteral("40 / 50"));
    EXPECT_EQ(p->PanelMiss->Caption(), QStringLiteral("5"));
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("80点"));
    EXPECT_TRUE(p->ImageMasuKekka->isVisible());
    EXPECT_FALSE(p->PanelOutputNextRank->isVisible());
    Grab(p, QStringLiteral("calc100masu-result"));
}

TEST_F(Calc100Masu, MenuRunHasFiftyCellsAndHundredOnChoice) {
    LogInPatient();
    auto* p = Open<TFormPlayCalc100Masu>();
    PlayConditions c = Conditions(6, 2, 1, 3, 100);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    EXPECT_EQ(p->PanelDispLevelItem[0]->Caption(), QStringLiteral("種類１"));
    EXPECT_EQ(p->LabelDispLevel[0]->text(), QStringLiteral("引き算"));
    Grab(p, QStringLiteral("calc100masu-level"));
    Click(p->LabelButtonPlayStart2);
    EXPECT_EQ(p->Conditions.Count, 50);
    EXPECT_EQ(p->Run.Game().Count(), 50);
    for (int k = 0; k < 50; ++k) EXPECT_GE(p->Run.Game().Cells[static_cast<size_t>(k)].Answer, 1);
    // Let every cell time out at 5 s.
    p->TimerWaitTimer();
    p->TimerWaitTimer();
    EXPECT_EQ(p->TimerWait->interval(), 5000);
    while (p->Page == PAGE_PLAY) p->TimerWaitTimer();
    EXPECT_EQ(p->PanelSeikaiSuu->Caption(), QStringLiteral("0 / 50"));
    EXPECT_TRUE(p->PanelOutputNextRank->isVisible());
    Click(p->LabelButtonNextActionRank);
    EXPECT_FALSE(p->ImageMasuKekka->isVisible());
    EXPECT_TRUE(p->FrameRanking->isVisible());
    delete p;

    p = Open<TFormPlayCalc100Masu>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonMasu2, QPoint(5, 5));
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(p->Conditions.Count, 100);
    EXPECT_EQ(p->Run.Game().Count(), 100);
}
