// The appearance-order exercise on the stand-alone play base, driven through
// the host: a run plays to its result, lands in the results file and the browser.
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplayzukeijun.h"

using namespace holm;
using exercises::CZukeiJunGame;

namespace {

void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->window()->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class ZukeiJunTest : public HostTest {
protected:
    TFormPlayZukeiJun* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(23);
        return Current<TFormPlayZukeiJun>();
    }
    void Touch(TFormPlayZukeiJun* s, int cell) {
        Click(s->ImageMasu, CZukeiJunGame::CellRect(s->ImageMasu->size(), cell).center());
    }
};

}  // namespace

TEST_F(ZukeiJunTest, SevenOfTenRightSavesSeventyWithLevelAndSpeed) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    Click(s->FrameLevelSelect->Select.Button(4));
    Click(s->FrameSpeedSelect->Select.Button(4));
    Grab(s, "holm-zukeijun-input");
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【出現順序を覚える】 トレーニング　　[レベル4, 速度4]"));
    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q + 1));
        for (int guard = 0; guard < 100 && !s->Run.TakingAnswers(); ++guard) {
            if (q == 0 && guard == 1) {
                EXPECT_EQ(s->TimerWait->interval(), 375);  // 1500 / 4
                Grab(s, "holm-zukeijun-play");
            }
            s->TimerWaitTimer();
        }
        const CZukeiJunGame& g = s->Run.Game();
        for (int i = 0; i < 4; ++i) Touch(s, q < 7 || i > 0 ? g.Order(i) : (g.Order(i) + 1) % 9);
        EXPECT_EQ(s->PanelAns[0]->Color(), q < 7 ? 0x00FFFFu : 0x0000FFu);
        s->TimerWaitTimer();
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　間違い 3 問\n70 点"));
    Grab(s, "holm-zukeijun-result");
    SeisekiRecord rec[2] = {};
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(9, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].TrainingID, 9);
    EXPECT_EQ(rec[0].Score, 70);
    EXPECT_EQ(rec[0].Kind, 0);
    EXPECT_EQ(rec[0].Level, 3);
    EXPECT_EQ(rec[0].Speed, 3);
    EXPECT_EQ(rec[0].Extra, 0);
    EXPECT_EQ(rec[0].ElapsedMs, 0u);

    Click(s->FrameLevelNext->LabelButton4);
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameLevelSelect->Select.Selected, 4);
    EXPECT_EQ(s->FrameSpeedSelect->Select.Selected, 4);
    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(2);
    auto* browser = Current<TFormSeiseki>();
    ASSERT_NE(browser, nullptr);
    Click(browser->LabelButtonTrainingName);  // the list of trainings
    Click(browser->LabelButtonMenu[7]);       // 出現順序を覚える
    ASSERT_EQ(browser->ListViewSeiseki->topLevelItemCount(), 1);
    EXPECT_EQ(browser->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColScore),
              QStringLiteral("70"));
}
