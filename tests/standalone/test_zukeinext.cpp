// The next-figure exercise on the stand-alone play base, driven through the
// host: a run plays to its result, lands in the results file and the browser.
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplayzukeinext.h"

using namespace holm;

namespace {

void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->window()->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class ZukeiNextTest : public HostTest {
protected:
    TFormPlayZukeiNext* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(32);
        return Current<TFormPlayZukeiNext>();
    }
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(ZukeiNextTest, SevenRightScoresSeventyWithTheTimeAndTheBrowserShowsIt) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 1);
    Click(s->LevelSelect.Button(6));
    Grab(s, "holm-zukeinext-input");
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【次の図形はどれ】 トレーニング　　[レベル6]"));
    for (int q = 0; q < 10; ++q) {
        ASSERT_TRUE(s->Run.Accepting()) << q;
        clock.advance(1500);
        const int answer = s->Run.Generator()->AnswerSlot;
        if (q == 0) Grab(s, "holm-zukeinext-play");
        Click(s->ImageAns[static_cast<size_t>(q < 7 ? answer : (answer + 1) % 5)]);
        clock.advance(5000);  // the verdict is not counted
        if (q < 9) s->TimerWaitTimer();
    }
    Click(s->LabelButtonKekka);
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(),
              QStringLiteral("正解 7 問　間違い 3 問\n70 点　時間 15.0 秒"));
    Grab(s, "holm-zukeinext-result");

    SeisekiRecord rec[2] = {};
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(11, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].TrainingID, 11);
    EXPECT_EQ(rec[0].Score, 70);
    EXPECT_EQ(rec[0].ElapsedMs, 15000u);
    EXPECT_EQ(rec[0].Kind, 0);
    EXPECT_EQ(rec[0].Level, 5);
    EXPECT_EQ(rec[0].Speed, 0);
    EXPECT_EQ(rec[0].Extra, 0);

    Click(s->FrameLevelNext->LabelButton4);  // やめる
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 6);
    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(9998);
    QCoreApplication::sendPostedEvents();
    host->Command(2);
    auto* browser = Current<TFormSeiseki>();
    ASSERT_NE(browser, nullptr);
    Click(browser->LabelButtonTrainingName);  // the list of trainings
    Click(browser->LabelButtonMenu[9]);       // 次の図形はどれ
    ASSERT_EQ(browser->ListViewSeiseki->topLevelItemCount(), 1);
    EXPECT_EQ(browser->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColScore),
              QStringLiteral("70"));
}
