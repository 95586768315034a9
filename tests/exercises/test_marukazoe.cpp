// Count the circles on the client, driven through its widgets with the
// random source and the timers in the test's hands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputdigit.h"
#include "exercises/_formplaymarukazoe.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

TEST_F(Counting, MaruKazoeRunOfTenWithSevenRight) {
    auto* p = Open<TFormPlayMaruKazoe>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    Click(p->FrameLevelSelect->Select.Button(1), QPoint(5, 5));
    Click(p->FrameSpeedSelect->Select.Button(1), QPoint(5, 5));
    EXPECT_EQ(p->FrameSpeedSelect->Select.Button(10)->Caption(), QStringLiteral("速度10"));
    Grab(p, QStringLiteral("marukazoe-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);

    for (int q = 1; q <= 10; ++q) {
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q));
        EXPECT_EQ(p->LabelComment->text(), QStringLiteral("丸の数を覚えてください。"));
        EXPECT_TRUE(p->ImagePlay->isVisible());
        EXPECT_FALSE(p->PanelAnser->isVisible());
        EXPECT_EQ(p->TimerWait->interval(), 5000);
        const int n = p->Game().Number;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 5);
        if (q == 1) Grab(p, QStringLiteral("marukazoe-play"));
        p->TimerWaitTimer();  // the showing time is over
        EXPECT_FALSE(p->ImagePlay->isVisible());
        EXPECT_TRUE(p->PanelAnser->isVisible());
        EXPECT_EQ(p->LabelComment->text(), QStringLiteral("丸の数はいくつありましたか？"));
        EXPECT_TRUE(p->EditKotae->isEnabled());

        if (q == 1) {
            // Letters and Enter on an empty edit change nothing.
            Key(p->EditKotae, Qt::Key_A);
            Key(p->EditKotae, Qt::Key_Return);
            EXPECT_TRUE(p->EditKotae->text().isEmpty());
            EXPECT_EQ(p->Phase(), 0);
            EXPECT_FALSE(p->LabelHantei->isVisible());
        }
        const bool right = q <= 7;
        // A leading zero still reads as the number.
        Type(p->EditKotae,
             (right ? QStringLiteral("0") : QString()) + QString::number(right ? n : n + 1));
        if (q == 2) Grab(p, QStringLiteral("marukazoe-answer"));
        Key(p->EditKotae, Qt::Key_Return);
        EXPECT_FALSE(p->EditKotae->isEnabled());
        EXPECT_FALSE(p->FrameInputDigit1->isVisible());
        if (right) {
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("○ 正解です。"));
            EXPECT_EQ(p->TimerWait->interval(), 1000);
        } else {
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("× 正解は %1 でした").arg(n));
            EXPECT_EQ(p->TimerWait->interval(), 1500);
        }
        p->TimerWaitTimer();  // the judgement has been shown
        if (q < 10) {
            EXPECT_FALSE(p->PanelPagePlay->isVisible());  // the pause before the next question
            p->TimerMondaiWaitTimer();
        }
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(p->Result.ResultAnswer, 7);
    EXPECT_EQ(p->Result.ResultNotAnswer, 3);
    Grab(p, QStringLiteral("marukazoe-result"));
}

TEST_F(Counting, MaruKazoeDigitPadTypesIntoTheAnswer) {
    auto* p = Open<TFormPlayMaruKazoe>();
    root->activateWindow();
    QApplication::setActiveWindow(root);
    PlayConditions c = Conditions(2, 0, 10, 10, 1);
    p->StartTraining(&c, false);
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(p->TimerWait->interval(), 3200);
    EXPECT_GE(p->Game().Number, 55);
    EXPECT_LE(p->Game().Number, 65);
    p->TimerWaitTimer();
    if (QApplication::focusWidget() != p->EditKotae)
        GTEST_SKIP() << "no keyboard focus on this platform";
    const QString digits = QString::number(p->Game().Number);
    for (QChar d : digits) Click(p->FrameInputDigit1->LabelButtonDigit[d.unicode() - '0']);
    Settle();
    EXPECT_EQ(p->EditKotae->text(), digits);
    Click(p->FrameInputDigit1->LabelButtonEnter);
    Settle();
    EXPECT_EQ(p->Phase(), 1);
    p->TimerWaitTimer();
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("100点"));
}
