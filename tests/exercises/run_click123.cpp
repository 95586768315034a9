// Click 1-2-3's run, without widgets: the layout of a level, the judged
// touches and the clock that stops at the last circle.
#include <gtest/gtest.h>

#include <vector>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/run/Click123run.h"
#include "platform/Clock.h"

using namespace exercises;
using Touch = CClick123Game::Touch;

namespace {

// Left and Top give the corner of the square around the circle, so the radius is added on both
// axes to reach the centre.
QPoint Centre(const Click123Circle& c) { return QPoint(c.Left + c.Radius, c.Top + c.Radius); }

class Click123Run : public ::testing::Test {
protected:
    void SetUp() override {
        run.OnProgress = [this](int n) { progress.push_back(n); };
        run.OnFinished = [this] { ++finished; };
    }

    // Time moves only when a test advances it. The clock is declared ahead of the stopwatch and
    // the run, so it is in place before they are built.
    platform::ScopedFakeClock clock{1000};
    client::CRandomGenerator random;
    client::CTimeCount stopwatch;
    CClick123Run run{&random, &stopwatch};
    std::vector<int> progress;
    int finished = 0;
};

}  // namespace

TEST_F(Click123Run, TouchesInOrderAreTimedToTheLastCircle) {
    run.Begin(1, 924, 628, 100);
    ASSERT_EQ(run.Game().Count(), 5);  // level x 5
    EXPECT_TRUE(run.Running());
    // A copy, so the positions can still be aimed at after touches have erased circles from the
    // game.
    const auto circles = run.Game().Circles;
    clock.advance(700);
    EXPECT_EQ(run.Touch(Centre(circles[2])), Touch::Wrong);  // not due yet
    EXPECT_EQ(run.Touch(QPoint(1, 1)), Touch::None);
    EXPECT_TRUE(progress.empty());
    for (size_t i = 0; i < circles.size(); ++i) {
        clock.advance(300);
        Click123Circle erased;
        ASSERT_EQ(run.Touch(Centre(circles[i]), &erased), Touch::Hit) << i;
        EXPECT_EQ(erased.Left, circles[i].Left);
        // For the last circle this second touch comes after the run has ended, and it must still
        // judge nothing.
        EXPECT_EQ(run.Touch(Centre(circles[i])), Touch::None);  // already gone
    }
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run.Running());
    // The 700 ms before the first hit count too: 700 + 5 x 300 = 2200. The wrong touch and the
    // miss add nothing.
    EXPECT_EQ(run.ElapsedMs(), 700u + 5 * 300);
    clock.advance(5000);
    EXPECT_EQ(stopwatch.Stop(), 2200u);  // stopped at the last touch
}

TEST_F(Click123Run, LevelsOutsideOneToTenReadAsTheNearest) {
    run.Begin(0, 924, 628, 100);
    EXPECT_EQ(run.Level(), 1);
    EXPECT_EQ(run.Game().Count(), 5);
    // Begin is called again on a run still in progress and must lay out afresh: 12 reads as 10,
    // giving 10 x 5 = 50 circles.
    run.Begin(12, 924, 628, 100);
    EXPECT_EQ(run.Level(), 10);
    EXPECT_EQ(run.Game().Count(), 50);
    // A left run judges nothing.
    run.Stop();
    EXPECT_EQ(run.Touch(Centre(run.Game().Circles[0])), Touch::None);
    EXPECT_EQ(run.Game().Progress, 0);
    EXPECT_EQ(finished, 0);
}
