// Count to one hundred on the stand-alone trainer, through the host: the
// count to the end, nothing saved, the speed remembered.
#include <QLabel>
#include <QTimer>

#include "CountingFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/exercises/_formplay100kazoe.h"

using namespace holm;

TEST_F(CountingTest, Kazoe100CountsToTheEndAndSavesNothing) {
    Start();
    auto* s = Open<TFormPlay100Kazoe>(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 2);  // 普通 by default
    Click(s->LabelButtonLevel[2]);
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【１～１００数え】 トレーニング　　[速く]"));

    for (int n = 1; n <= 100; ++n) {
        ASSERT_EQ(s->LabelNumber->text(), QString::number(n));
        ASSERT_EQ(s->TimerWait->interval(), 900);
        s->TimerWaitTimer();
    }
    // Number 100's circle is on the board: last column, top row.
    const QRect last = s->Board().CircleRect(100);
    EXPECT_NE(s->ImagePlay->Canvas().pixelColor(last.center()),
              s->ImagePlay->Canvas().pixelColor(2, 2));
    EXPECT_EQ(s->Phase(), 1);
    EXPECT_EQ(s->TimerWait->interval(), 1000);
    EXPECT_TRUE(s->PanelPlay->isVisible());
    s->TimerWaitTimer();
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->Label3->isVisible());

    int total = 0;
    host->DBMain.User.ReadResults(3, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(boxes.Count(), 0u);

    // Back to the menu; the speed is remembered.
    host->Command(HC_BACK);
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    s = Open<TFormPlay100Kazoe>(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 3);
}
