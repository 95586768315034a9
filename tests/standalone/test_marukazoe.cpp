// Count the circles on the stand-alone trainer, through the host: a run
// scored, saved and its choices remembered.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "CountingFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplaymarukazoe.h"

using namespace holm;

TEST_F(CountingTest, MaruKazoeRunIsScoredAndSaved) {
    Start();
    auto* s = Open<TFormPlayMaruKazoe>(2);
    ASSERT_NE(s, nullptr);
    Click(s->FrameLevelSelect->Select.Button(3));
    Click(s->FrameSpeedSelect->Select.Button(2));
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【丸を数える】 トレーニング　　[レベル3, 速度2]"));
    EXPECT_EQ(s->TimerWait->interval(), (3000 * 3 + 2000) / 2);

    for (int q = 1; q <= 10; ++q) {
        ASSERT_EQ(s->Phase(), 0);
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q));
        const int n = s->Game().Number;
        EXPECT_GE(n, 7);
        EXPECT_LE(n, 11);
        EXPECT_EQ(static_cast<int>(s->Game().Squares.size()), n);
        s->TimerWaitTimer();  // the showing time is over
        ASSERT_TRUE(s->EditKotae->isEnabled());
        // Enter on an empty edit and letters do nothing.
        exercisetest::Key(s->EditKotae, Qt::Key_Return);
        exercisetest::Type(s->EditKotae, QStringLiteral("ab"));
        ASSERT_EQ(s->Phase(), 0);
        // Seven right (the first with a leading zero), three wrong.
        Type(s->EditKotae, q == 1 ? QStringLiteral("0") + QString::number(n)
                                  : QString::number(q <= 7 ? n : n + 1));
        ASSERT_EQ(s->Phase(), 1);
        EXPECT_EQ(s->LabelHantei->text(), q <= 7 ? QStringLiteral("○ 正解です。")
                                                 : QString::asprintf("× 正解は %d でした", n));
        s->TimerWaitTimer();              // the judgement has been shown
        if (q < 10) s->TimerWaitTimer();  // the pause before the next question
    }
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　間違い 3 問\n70 点"));

    const SeisekiRecord r = OnlyResult(2);
    EXPECT_EQ(r.Score, 70);
    EXPECT_EQ(r.ElapsedMs, 0u);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.Level, 2);
    EXPECT_EQ(r.Speed, 1);
    EXPECT_EQ(boxes.Count(), 0u);

    // やめる goes back to the menu; the choices are remembered.
    Click(s->FrameLevelNext->LabelButton4);
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    s = Open<TFormPlayMaruKazoe>(2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameLevelSelect->Select.Selected, 3);
    EXPECT_EQ(s->FrameSpeedSelect->Select.Selected, 2);
}
