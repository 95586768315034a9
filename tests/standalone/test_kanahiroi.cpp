// Kana picking on the stand-alone trainer, driven through the host: a run to
// its result page and its record, the remembered choices.
#include <QDir>
#include <QLabel>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/exercises/_formplaykanahiroi.h"

using namespace holm;
using exercises::CKanaHiroiGame;

namespace {

// Saves a picture of the widget when SOLVANE_PNG_DIR is set, making the folder first if needed;
// without the variable it does nothing.
void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class KanaHiroiTest : public HostTest {
protected:
    // Tag 53 belongs to the training menu, so that menu is opened first unless it is already
    // shown. The result is null when another screen came up, which is why callers assert it.
    TFormPlayKanaHiroi* Open() {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(53);
        return Current<TFormPlayKanaHiroi>();
    }
    // Touches page character k.
    static void Touch(TFormPlayKanaHiroi* s, int k) {
        // The page is a grid of 8 columns and 7 rows, filled downwards from the top right.
        // Character 0 is touched in the middle of the top right cell; character 10 lies in the
        // second column from the right (10 / 7 = 1), fourth cell down (10 % 7 = 3).
        const int w = s->ImageBun->width(), h = s->ImageBun->height();
        const int cw = w / 8, ch = h / 7;
        Click(s->ImageBun, QPoint(w - (k / 7) * cw - cw / 2, (k % 7) * ch + ch / 2));
    }
};

}  // namespace

TEST_F(KanaHiroiTest, RunSavesItsRecordAndTheChoicesAreRemembered) {
    Start();
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host->PanelMainTitle->Caption(), QStringLiteral("【かなひろい】 トレーニング"));
    EXPECT_EQ(s->TextSelect.Selected, 1);
    EXPECT_EQ(s->RowSelect.Selected, 1);
    Click(s->LabelButtonBun[0]);
    Click(s->LabelButtonMoji[0]);                  // あ行
    Click(s->FrameSpeedSelect->Select.Button(4));  // level 4
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【かなひろい】 トレーニング　　[例文1, あ行, レベル4]"));
    // The countdown is stepped by hand, so the test does not wait for the real timer.
    for (int i = 0; i < 5; ++i) s->TimerCntDownTimer();
    // A reference into the screen's own run: it may be used only while this screen exists, so the
    // score is worked out before leaving it.
    const CKanaHiroiGame& g = s->Run.Game();
    ASSERT_GT(g.Length(), 0);
    ASSERT_GT(g.Count(), 0);
    EXPECT_EQ(s->Run.TicksPerPage(), 40) << "5 x (12 - 4)";
    // Every target of the first page, and one other character.
    int other = -1;
    for (int k = 0; k < 56 && k < g.Length(); ++k) {
        // Targets are touched at once, while the first character that is not one is only
        // remembered, to make exactly one wrong touch afterwards.
        if (g.Mark(k) & CKanaHiroiGame::Target)
            Touch(s, k);
        else if (other < 0)
            other = k;
    }
    ASSERT_GE(other, 0);
    Touch(s, other);
    Grab(host.get(), "holm-kanahiroi-play");
    // Page by page to the end; a press that is not taken ends the loop too.
    for (int page = 0; page < 50 && s->Run.Playing(); ++page) Click(s->LabelButtonNext);
    ASSERT_FALSE(s->Run.Playing());
    ASSERT_TRUE(s->PanelOutput->isVisible());
    // The wrong touch costs one hit: 9 hits out of 20 targets would give (9 - 1) * 100 / 20 = 40.
    // A first page without targets would give a negative value, hence the floor of 0.
    const int score = std::max(0, (g.Hits() - 1) * 100 / g.Count());
    EXPECT_EQ(s->PanelTensuu->Caption(), QStringLiteral("%1点").arg(score));
    EXPECT_EQ(s->PanelMiss->Caption(), QStringLiteral("1"));
    Grab(host.get(), "holm-kanahiroi-result");

    // Room for two records although one is expected, so a run saved twice would show in the
    // returned count.
    SeisekiRecord rec[2] = {};
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(19, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].Score, score);
    EXPECT_EQ(rec[0].ElapsedMs, 0u);
    EXPECT_EQ(rec[0].Kind, 0);
    EXPECT_EQ(rec[0].Level, 0);
    // Stored counting from 0, so level 4 is kept as 3; the results list below shows it as 4 again.
    EXPECT_EQ(rec[0].Speed, 3);

    // The run in the results browser.
    Click(s->LabelButtonQuit);
    QCoreApplication::sendPostedEvents();
    // Quitting has left the training, so one step back reaches the main menu, where tag 2 opens
    // the results.
    host->Command(HC_BACK);
    host->Command(2);
    auto* seiseki = Current<TFormSeiseki>();
    ASSERT_NE(seiseki, nullptr);
    Click(seiseki->LabelButtonTrainingName);
    Click(seiseki->LabelButtonMenu[13]);  // かなひろい
    ASSERT_EQ(seiseki->TrainingID, 19);
    ASSERT_EQ(seiseki->ListViewSeiseki->topLevelItemCount(), 1);
    EXPECT_EQ(seiseki->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColScore),
              QString::number(score));
    EXPECT_EQ(seiseki->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColSpeed),
              QStringLiteral("4"));
    host->Command(HC_BACK);
    s = Open();
    ASSERT_NE(s, nullptr);

    // Another text and row, then away and back: the choices stay.
    ASSERT_TRUE(s->PanelInput->isVisible());
    EXPECT_EQ(s->TextSelect.Selected, 1);
    Click(s->LabelButtonBun[4]);
    Click(s->LabelButtonMoji[2]);
    // No run is started with the new choices, so they have to be remembered by leaving the page
    // alone. The buttons count from 0 and the selections from 1: buttons 4 and 2 come back as 5
    // and 3.
    host->Command(HC_BACK);
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TextSelect.Selected, 5);
    EXPECT_EQ(s->RowSelect.Selected, 3);
    EXPECT_EQ(s->FrameSpeedSelect->Select.Selected, 4);
    EXPECT_EQ(PlayModeOf("KanaHiroi").ExtraInt(), 3);
}
