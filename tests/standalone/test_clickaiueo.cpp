// Kana-order clicking on the stand-alone play base, driven through the host:
// the course is timed, saved as TrainingID 16 and listed in the results.
#include <QLabel>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Clock.h"
#include "standalone/_formseiseki.h"
#include "standalone/exercises/_formplayclickaiueo.h"

using namespace holm;

namespace {

// Clicks through both kana courses under a fake clock, then checks the measured time, the saved
// records and the results browser. PlayCourse needs a started run, and finishing a row brings up
// the next until the run stops. Record reads the saved runs back in the order they were played, so
// its index follows the test's own sequence.
class ClickAiueoTest : public HostTest {
protected:
    TFormPlayClickAiueo* Open() {
        // Also called when the play menu is already showing, where the first command must be left
        // out.
        if (CurrentKind() != SK_MENU_PLAY) host->Command(1);
        host->Command(51);
        return Current<TFormPlayClickAiueo>();
    }

    // Clicks every row in order, ms passing in each.
    void PlayCourse(TFormPlayClickAiueo* s, uint32_t ms) {
        // The guard ends the loop if the course never finishes; the two courses need 10 and 17
        // passes.
        for (int guard = 0; guard < 30 && s->Run.Playing(); ++guard) {
            clock.advance(ms);
            // A copy, because the clicks can replace the game's items while the loop is still
            // walking through them.
            const auto items = s->Run.Game().Items;
            for (const exercises::AiueoItem& it : items)
                Click(s->ImageDraw, QPoint(it.Left + it.Radius, it.Top + it.Radius));
        }
    }

    SeisekiRecord Record(int index) {
        // Index must stay below 4. The zeroed array gives an empty record when the run asked for
        // is not there.
        SeisekiRecord rec[4] = {};
        int total = 0;
        host->DBMain.User.ReadResults(16, 0, 4, rec, &total);
        EXPECT_GT(total, index);
        return rec[index];
    }

    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(ClickAiueoTest, BothCoursesAreTimedSavedAndListed) {
    Start();
    TFormPlayClickAiueo* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【クリックあいうえお】 トレーニング"));
    EXPECT_EQ(s->LevelSelect.Selected, 1);  // the default
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【クリックあいうえお】 トレーニング　　[初級]"));
    ASSERT_TRUE(s->Playing);
    EXPECT_EQ(s->Run.Row(), 0);
    if (!qEnvironmentVariable("SOLVANE_PNG_DIR").isEmpty())
        host->grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/holm-clickaiueo-play.png");
    PlayCourse(s, 2500);
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_FALSE(s->Playing);
    // Ten rows at 2500 ms each.
    EXPECT_EQ(s->LabelResultTime->text(), QStringLiteral("時間　25.0 秒"));
    if (!qEnvironmentVariable("SOLVANE_PNG_DIR").isEmpty())
        host->grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/holm-clickaiueo-result.png");
    SeisekiRecord r = Record(0);
    EXPECT_EQ(r.TrainingID, 16);
    EXPECT_EQ(r.Score, 0);
    EXPECT_EQ(r.ElapsedMs, 25000u);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.Level, 0);
    EXPECT_EQ(r.Speed, 0);

    // Back to the choices, the advanced course; it is remembered after leaving.
    Click(s->LabelButtonSelect);
    ASSERT_TRUE(s->PanelInput->isVisible());
    Click(s->LabelButtonLevel2);
    Click(s->LabelButtonStart);
    // Row numbers run on from the first course, whose rows are 0 to 9.
    EXPECT_EQ(s->Run.Row(), 10);
    PlayCourse(s, 1000);
    EXPECT_EQ(Record(1).Level, 1);
    // Seventeen rows at 1000 ms each.
    EXPECT_EQ(Record(1).ElapsedMs, 17000u);
    Click(s->LabelButtonRetry);
    EXPECT_TRUE(s->Playing);
    // A retry keeps the advanced course and begins again at its first row.
    EXPECT_EQ(s->Run.Row(), 10);

    host->Command(HC_BACK);
    // The change of screen waits in the event queue; it has to be carried out before Open asks
    // which screen is current.
    QCoreApplication::sendPostedEvents();
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 2);

    // The results browser lists both runs of the training.
    host->Command(HC_BACK);
    host->Command(HC_BACK);
    ASSERT_EQ(CurrentKind(), SK_MENU_MAIN);
    host->Command(2);
    auto* results = Current<TFormSeiseki>();
    ASSERT_NE(results, nullptr);
    Click(results->LabelButtonTrainingName);
    Click(results->LabelButtonMenu[10]);
    EXPECT_EQ(results->TrainingID, 16);
    // The retried run was left unfinished, so it adds no third line.
    ASSERT_EQ(results->ListViewSeiseki->topLevelItemCount(), 2);
    // The newest run stands first, and the stored level 1 is shown as 2.
    EXPECT_EQ(results->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColLevel),
              QStringLiteral("2"));
}

TEST_F(ClickAiueoTest, TooSmallAPlayAreaSaysSoAndSavesNothing) {
    Start();
    TFormPlayClickAiueo* s = Open();
    ASSERT_NE(s, nullptr);
    // Shrunk after opening but before the start, which is when the lack of room is noticed.
    s->ImageDraw->resize(250, 250);
    Click(s->LabelButtonStart);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("エラー"));
    EXPECT_TRUE(s->PanelInput->isVisible());
    EXPECT_FALSE(s->Playing);
    // Begins at -1, so the 0 below must come from the call.
    int total = -1;
    host->DBMain.User.ReadResults(16, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
}
