// The hundred-cell calculation on the stand-alone play base, driven through
// the host: a run plays to its result and lands in the results file.
#include <QLabel>
#include <QTimer>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplaycalc100masu.h"

using namespace holm;
using Phase = exercises::kit::CTimedSequencer::Phase;

namespace {

class Calc100MasuTest : public HostTest {
protected:
    TFormPlayCalc100Masu* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(13);
        return Current<TFormPlayCalc100Masu>();
    }

    // The one record of a training's results file.
    SeisekiRecord OnlyResult(uint16_t trainingId) {
        SeisekiRecord rec[2] = {};
        int total = 0;
        EXPECT_EQ(host->DBMain.User.ReadResults(trainingId, 0, 2, rec, &total), 1);
        EXPECT_EQ(total, 1);
        return rec[0];
    }

    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(Calc100MasuTest, RunCountsRightWrongAndTimedOut) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MasuSelect.Selected, 1);
    Click(s->LabelButtonKind[3]);  // 三則混合
    Click(s->FrameSpeedSelect->Select.Button(5));
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【１００マス計算】 トレーニング　[三則混合レベル1, 制限1秒]"));
    ASSERT_EQ(s->Count, 50);
    const int ops[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(s->Run.Game().Operators[c], ops[c]) << c;

    s->TimerWaitTimer();  // the blank before the first cell
    s->TimerWaitTimer();
    // 40 right (one by the keyboard), 5 wrong, 5 left to the time limit.
    for (int k = 0; k < 50; ++k) {
        ASSERT_EQ(s->Run.Phase(), Phase::Asking);
        ASSERT_TRUE(s->Playing);
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", k + 1));
        EXPECT_EQ(s->TimerWait->interval(), 1000);
        const int answer = s->Run.Game().Cells[static_cast<size_t>(k)].Answer;
        if (k >= 45) {
            s->TimerWaitTimer();  // the time limit
        } else {
            int pick = -1;
            for (int i = 0; i < 3; ++i)
                if ((s->LabelButtonAns[i]->Caption().toInt() == answer) == (k < 40)) pick = i;
            ASSERT_GE(pick, 0);
            if (k == 0)
                exercisetest::Key(s, static_cast<Qt::Key>(Qt::Key_1 + pick));
            else
                Click(s->LabelButtonAns[pick]);
            ASSERT_EQ(s->Run.Phase(), Phase::Holding);  // showing the choice
            s->TimerWaitTimer();
        }
        s->TimerWaitTimer();  // the blank, then the next cell or the result
    }
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->PanelSeikaiSuu->Caption(), QStringLiteral("40 / 50"));
    EXPECT_EQ(s->PanelMiss->Caption(), QStringLiteral("5"));
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("80点"));
    EXPECT_FALSE(s->Run.Game().Cells[47].Answered);

    SeisekiRecord r = OnlyResult(6);
    EXPECT_EQ(r.Score, 80);
    EXPECT_EQ(r.Kind, 3);
    EXPECT_EQ(r.Level, 0);
    EXPECT_EQ(r.Speed, 4);

    // 100 cells are remembered and recorded in the kind byte.
    Click(s->FrameLevelNext->LabelButton3);  // レベル選択
    ASSERT_TRUE(s->PanelInput->isVisible());
    Click(s->LabelButtonMasu2);
    Click(s->LabelButtonKind[1]);  // 引き算
    Click(s->LabelButtonStart);
    ASSERT_EQ(s->Count, 100);
    for (int k = 0; k < 100; ++k) {
        const exercises::MasuCell& cell = s->Run.Game().Cells[static_cast<size_t>(k)];
        EXPECT_GE(cell.Answer, 1);  // 6-11 minus 1-5
    }
    while (s->Playing || s->PanelPlay->isVisible()) s->TimerWaitTimer();
    SeisekiRecord rec[3] = {};
    int total = 0;
    host->DBMain.User.ReadResults(6, 0, 3, rec, &total);
    ASSERT_EQ(total, 2);
    EXPECT_EQ(rec[1].Kind, (2 - 1) * 4 + (2 - 1));
    EXPECT_EQ(rec[1].Score, 0);
    Click(s->FrameLevelNext->LabelButton4);
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MasuSelect.Selected, 2);
}
