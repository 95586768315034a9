// Count to one hundred on the client, driven through its widgets with the
// timer in the test's hands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "ExerciseFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/_formplay100kazoe.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

TEST_F(Counting, Kazoe100CountsToAHundredAtTheChosenPace) {
    auto* p = Open<TFormPlay100Kazoe>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonLevel[2], QPoint(5, 5));
    EXPECT_EQ(p->LevelSelect.Selected, 3);
    Grab(p, QStringLiteral("100kazoe-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Count, 100);
    for (int k = 1; k < 100; ++k) {
        ASSERT_EQ(p->LabelNumber->text(), QString::number(k));
        ASSERT_EQ(p->TimerWait->interval(), 900);
        if (k == 37) Grab(p, QStringLiteral("100kazoe-play"));
        p->TimerWaitTimer();
        ASSERT_FALSE(p->PanelNextAction->isVisible());  // free mode never pauses
    }
    EXPECT_EQ(p->LabelNumber->text(), QStringLiteral("100"));
    p->TimerWaitTimer();
    EXPECT_EQ(p->TimerWait->interval(), 1000);
    EXPECT_EQ(p->Page, PAGE_PLAY);
    LogInPatient();
    p->TimerWaitTimer();
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_TRUE(p->Label3->isVisible());
    EXPECT_FALSE(p->PanelOutTensuu->isVisible());
    EXPECT_FALSE(p->PanelOutTime->isVisible());
    p->FrameRanking->show();  // as the base does for a patient
    EXPECT_FALSE(p->FrameRanking->isVisible());
    Grab(p, QStringLiteral("100kazoe-result"));
}

TEST_F(Counting, Kazoe100MenuItemPausesAndStartsOver) {
    auto* p = Open<TFormPlay100Kazoe>();
    PlayConditions c = Conditions(3, 0, 1, 2, 100);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    Click(p->LabelButtonPlayStart2);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    ASSERT_EQ(p->Progress, 1);
    std::vector<int> pauses;
    bool restarted = false;
    for (int guard = 0; guard < 200 && p->Page == PAGE_PLAY && p->Progress < 100; ++guard) {
        p->TimerWaitTimer();
        if (p->PanelNextAction->isVisible()) {
            pauses.push_back(p->Progress);
            if (p->Progress == 40 && !restarted) {
                restarted = true;
                Grab(p, QStringLiteral("100kazoe-pause"));
                Click(p->LabelButtonNext[1]);  // 最初から
                EXPECT_EQ(p->Progress, 1);
                // Only the first circle is on the board again.
                const QRect second = p->Board().CircleRect(2);
                EXPECT_EQ(p->ImagePlay->Picture().pixelColor(second.center()),
                          QColor(0x00, 0x30, 0x00));
                pauses.clear();
            } else {
                Click(p->LabelButtonNext[0]);  // 続ける
            }
        }
    }
    EXPECT_EQ(pauses, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(p->Progress, 100);

    QPointer<TFormPlay100Kazoe> guard(p);
    root->ChildScreen.AttachScreen(root, p, true);
    p->StartPlay();
    for (int i = 0; i < 10; ++i) p->TimerWaitTimer();
    ASSERT_TRUE(p->PanelNextAction->isVisible());
    Click(p->LabelButtonNext[2]);  // やめる
    Settle();
    EXPECT_TRUE(guard.isNull());
}
