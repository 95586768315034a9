// The symbol-position exercise on the stand-alone play base, driven through
// the host: a run plays to its result and lands in the results file.
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplayzukeipos.h"

using namespace holm;
using exercises::CZukeiPosGame;

namespace {

class ZukeiPosTest : public HostTest {
protected:
    TFormPlayZukeiPos* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(22);
        return Current<TFormPlayZukeiPos>();
    }
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(ZukeiPosTest, SevenOfTenRightSavesSeventyWithLevelAndSpeed) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    Click(s->LevelSelect.Button(12));
    Click(s->SpeedSelect.Button(3));
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【出現場所を覚える】 トレーニング　　[レベル12, 速度3]"));
    EXPECT_EQ(s->TimerWait->interval(), (2500 * 12 + 4000) / (3 + 4));
    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q + 1));
        s->TimerWaitTimer();
        int cell = 0;
        while (s->Run.Game().Tag(cell) != s->Run.Game().Asked()) ++cell;
        Click(s->PanelMasu[static_cast<size_t>(q < 7 ? cell : (cell + 1) % 16)]);
        s->TimerWaitTimer();
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　間違い 3 問\n70 点"));
    SeisekiRecord rec[2] = {};
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(8, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].Score, 70);
    EXPECT_EQ(rec[0].Kind, 0);
    EXPECT_EQ(rec[0].Level, 11);
    EXPECT_EQ(rec[0].Speed, 2);
    EXPECT_EQ(rec[0].ElapsedMs, 0u);

    Click(s->FrameLevelNext->LabelButton4);
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 12);
    EXPECT_EQ(s->SpeedSelect.Selected, 3);
}
