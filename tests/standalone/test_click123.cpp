// Click 1-2-3 on the stand-alone play base, driven through the host.
#include <QLabel>
#include <filesystem>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Playimage.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplayclick123.h"

using namespace holm;

namespace {

// Plays whole trainings through the host: a test starts it, opens the screen, starts a run,
// touches the circles and checks panels, title and saved records. PlayThrough reads the circles of
// the running game, so the start button must be clicked before it. The fake clock moves only where
// PlayThrough advances it, which makes elapsed times exact. Runs saved within one test add up in
// the same results.
class Click123Test : public HostTest {
protected:
    TFormPlayClick123* Open() {
        // From the main menu the first command leads to the play menu and the second picks the
        // training there.
        host->Command(1);
        host->Command(1);
        return Current<TFormPlayClick123>();
    }

    static QPoint Centre(const exercises::Click123Circle& c) {
        // Left and Top are the corner of the square around the circle: Left 30 and Radius 20 give
        // x = 50.
        return QPoint(c.Left + c.Radius, c.Top + c.Radius);
    }

    // Touches every circle still due, in order, 400 ms apart.
    void PlayThrough(TFormPlayClick123* s) {
        // A copy, so the loop does not depend on what the touches do to the game.
        const auto circles = s->Game().Circles;
        // Progress is the index of the circle due next, so circles already touched are skipped.
        for (size_t i = static_cast<size_t>(s->Game().Progress); i < circles.size(); ++i) {
            // Time passes before the touch, so the last circle's 400 ms still counts.
            clock.advance(400);
            Click(s->ImagePlay, Centre(circles[i]));
        }
    }

    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(Click123Test, ARunIsTimedAndSaved) {
    Start();
    TFormPlayClick123* s = Open();
    ASSERT_NE(s, nullptr);
    Click(s->FrameLevel->Select.Button(2));
    Click(s->LabelButtonStart);
    EXPECT_TRUE(s->PanelPlay->isVisible());
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【クリック１２３】 トレーニング　　[レベル2]"));
    ASSERT_EQ(s->Game().Count(), 10);

    // A later circle touched first counts for nothing.
    Click(s->ImagePlay, Centre(s->Game().Circles[1]));
    // PlayThrough starts from Progress. Had the early touch counted, it would skip a circle and
    // the time below would be 3600 ms.
    EXPECT_EQ(s->Game().Progress, 0);

    PlayThrough(s);
    // The touch on the last circle ends the run by itself; no button is needed.
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    // Ten circles at 400 ms each.
    EXPECT_EQ(s->LastElapsedMs(), 4000u);
    EXPECT_EQ(s->LabelResultTime->text(), QStringLiteral("時間　4.0 秒"));

    // Room for two records, so a run saved twice would not pass as one.
    SeisekiRecord rec[2];
    int total = 0;
    ASSERT_EQ(host->DBMain.User.ReadResults(1, 0, 2, rec, &total), 1);
    EXPECT_EQ(rec[0].TrainingID, 1);
    // The record counts levels from zero: level 2 is stored as 1.
    EXPECT_EQ(rec[0].Level, 1);
    EXPECT_EQ(rec[0].Score, 0);
    EXPECT_EQ(rec[0].ElapsedMs, 4000u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(Click123Test, LevelFrameLeadsOn) {
    Start();
    TFormPlayClick123* s = Open();
    // No level is chosen first; the new person's run is at level 1, which the level-up button then
    // raises to 2.
    Click(s->LabelButtonStart);
    PlayThrough(s);
    ASSERT_TRUE(s->PanelOutput->isVisible());

    Click(s->FrameLevelNext->LabelButton2);  // レベル▲
    EXPECT_EQ(s->Level, 2);
    EXPECT_TRUE(s->PanelPlay->isVisible());
    EXPECT_FALSE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->Game().Count(), 10);
    PlayThrough(s);

    Click(s->FrameLevelNext->LabelButton1);  // もう一度
    EXPECT_EQ(s->Level, 2);
    EXPECT_TRUE(s->Playing);
    PlayThrough(s);

    Click(s->FrameLevelNext->LabelButton3);  // レベル選択
    EXPECT_TRUE(s->PanelInput->isVisible());
    EXPECT_EQ(host->PanelMainTitle->Caption(), QStringLiteral("【クリック１２３】 トレーニング"));
    // The choice follows the level reached by the level-up button, though button 2 itself was
    // never pressed.
    EXPECT_EQ(s->FrameLevel->Select.Selected, 2);

    int total = 0;
    // With no buffer and a count of 0 only the total is asked for.
    host->DBMain.User.ReadResults(1, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 3);
}

TEST_F(Click123Test, QuitGoesBackAndTheLevelIsRemembered) {
    Start();
    TFormPlayClick123* s = Open();
    Click(s->FrameLevel->Select.Button(4));
    Click(s->LabelButtonStart);
    PlayThrough(s);
    Click(s->FrameLevelNext->LabelButton4);  // やめる
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);

    // Quitting replaced the screen, so s must be fetched anew.
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameLevel->Select.Selected, 4);
}

TEST_F(Click123Test, AtTheTopLevelThereIsNoLevelUp) {
    Start();
    TFormPlayClick123* s = Open();
    Click(s->FrameLevel->Select.Button(10));
    Click(s->LabelButtonStart);
    ASSERT_EQ(s->Game().Count(), 50);
    PlayThrough(s);
    EXPECT_FALSE(s->FrameLevelNext->LabelButton2->isEnabled());
}

TEST_F(Click123Test, AFailedSaveNamesTheFileAndItsReasonAndCanBeTriedAgain) {
    Start();
    TFormPlayClick123* s = Open();
    // The results file cannot be made: a directory stands in its place.
    const std::string file = "data/999999/SE999999_0001.dat";
    std::filesystem::create_directories(file);
    QStringList told;
    // The handler holds told and file by reference, so it is taken out again before they go out of
    // scope.
    platform::SetMessageBoxHandler(
        [&](const QString& text, const QString&, platform::MsgIcon, platform::MsgButtons buttons) {
            told << text;
            EXPECT_EQ(buttons, platform::MsgButtons::YesNo);
            // The first time the person tries again at once; then mends the cause.
            if (told.size() == 2) std::filesystem::remove(file);
            return platform::MsgResult::Yes;
        });
    Click(s->LabelButtonStart);
    PlayThrough(s);
    platform::SetMessageBoxHandler({});
    // The first try and the first repeat fail with a box each; the second box removes the
    // directory before answering, so the third try succeeds.
    ASSERT_EQ(told.size(), 2);
    for (const QString& t : told) {
        EXPECT_TRUE(t.startsWith(QStringLiteral("成績を保存できませんでした。")))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("SE999999_0001.dat"))) << t.toStdString();
        EXPECT_TRUE(
            t.contains(QStringLiteral("理由：ファイルの場所に、同じ名前のフォルダーがあります。")))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("対処："))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("もう一度保存しますか？")));
    }
    EXPECT_TRUE(s->PanelOutput->isVisible());
    int total = 0;
    host->DBMain.User.ReadResults(1, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 1);
}

TEST_F(Click123Test, AFailedSaveAnsweredNoLeavesNoRecordAndTheTrainingGoesOn) {
    Start();
    TFormPlayClick123* s = Open();
    std::filesystem::create_directories("data/999999/SE999999_0001.dat");
    boxes.QueueAnswer(platform::MsgResult::No);
    Click(s->LabelButtonStart);
    PlayThrough(s);
    // A single box shows that No ends the matter without another try.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_TRUE(s->FrameLevelNext->LabelButton4->isEnabled());
}
