// The eye-movement drill on the stand-alone play base, driven through the
// host: the speed is remembered, the run ends on its words, nothing is saved.
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "HostFixture.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/exercises/_formplayeyemove.h"

using namespace holm;

namespace {

// Plays the eye-movement drill through the host, from the choice of speed to the closing words,
// calling the timer's handler directly instead of waiting for real time to pass. The test opens
// the form twice with Open(): first to choose a speed and play, then to see that the choice
// outlived the first visit. Between the two it looks for stored results.
class EyeMoveTest : public HostTest {
protected:
    TFormPlayEyeMove* Open() {
        // The play menu is asked for when another screen is current, so Open() works both right
        // after the start and after going back.
        if (CurrentKind() != SK_MENU_PLAY) host->Command(1);
        host->Command(54);
        return Current<TFormPlayEyeMove>();
    }
};

}  // namespace

TEST_F(EyeMoveTest, ASpeedIsRememberedAndNothingIsSaved) {
    Start();
    TFormPlayEyeMove* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SpeedSelect.Selected, 1);  // 標準速 until chosen
    Click(s->LabelButtonLevel[1]);
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【目の動きの練習】 トレーニング　　[２倍速]"));
    ASSERT_TRUE(s->Playing);
    EXPECT_TRUE(s->ImageMaru->isVisible());
    EXPECT_EQ(s->TimerWait->interval(), 350);
    int ticks = 0;
    // The handler stops the timer when the run is over; the limit of 1000 ends the loop if it does
    // not. The 123 ticks expected below stand for 123 × 350 ms, about 43 seconds of play.
    while (s->TimerWait->isActive() && ticks < 1000) {
        s->TimerWaitTimer();
        if (++ticks == 50 && !qEnvironmentVariable("SOLVANE_PNG_DIR").isEmpty())
            host->grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/holm-eyemove-play.png");
    }
    EXPECT_EQ(ticks, 123);
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_FALSE(s->Playing);
    EXPECT_FALSE(s->ImageMaru->isVisible());
    EXPECT_EQ(s->LabelEnd->text(), QStringLiteral("目の動きの練習が終わりました。"));
    if (!qEnvironmentVariable("SOLVANE_PNG_DIR").isEmpty())
        host->grab().save(qEnvironmentVariable("SOLVANE_PNG_DIR") + "/holm-eyemove-result.png");

    // Nothing is saved: no results file for TrainingID 20.
    int total = -1;
    host->DBMain.User.ReadResults(20, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
    for (const auto& e : std::filesystem::directory_iterator(host->DBMain.User.UserDirectory))
        EXPECT_EQ(e.path().filename().string().find("_0020"), std::string::npos) << e.path();

    Click(s->LabelButtonRetry);
    EXPECT_TRUE(s->Playing);
    host->Command(HC_BACK);
    QCoreApplication::sendPostedEvents();
    s = Open();
    ASSERT_NE(s, nullptr);
    // Selected counts from 1: the button at index 1 gives 2.
    EXPECT_EQ(s->SpeedSelect.Selected, 2);
}
