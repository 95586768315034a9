// Count to one hundred's run, without widgets: a fake view records what the
// pages would show, the test drives the one-shot timer.
#include <gtest/gtest.h>

#include <QSize>
#include <QTimer>
#include <vector>

#include "exercises/run/Kazoe100run.h"

using namespace exercises;

namespace {

struct FakeView : C100KazoeRun::IView {
    QSize BoardSize() const override { return QSize(664, 548); }
    void ClearBoard() override {
        ++cleared;
        // The list holds the numbers of the current run, while the cleared counter keeps adding up
        // over several runs.
        shown.clear();
    }
    void ShowNumber(int k) override { shown.push_back(k); }
    // Notes the number on the board when the pause began, or 0 if the board is empty.
    void ShowPause() override { pausedAfter.push_back(shown.empty() ? 0 : shown.back()); }

    int cleared = 0;
    std::vector<int> shown;
    std::vector<int> pausedAfter;
};

class Kazoe100Run : public ::testing::Test {
protected:
    void SetUp() override {
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }

    // Lets the timer run out until the run pauses or ends.
    void RunOn() {
        // A pause and the end both stop the timer, so its state ends the loop. The guard of 200 is
        // well above the hundred numbers and the closing tick, and keeps a run that never stops
        // from hanging the test.
        for (int guard = 0; guard < 200 && timer.isActive(); ++guard) run.Tick();
    }

    QTimer timer;
    FakeView view;
    C100KazoeRun run{&view};
    int finished = 0;
};

}  // namespace

TEST_F(Kazoe100Run, EachSpeedsPaceThenASecondOnAHundred) {
    const struct { int speed, intervalMs; } speeds[] = {{1, 2300}, {2, 1500}, {3, 900}};
    for (const auto& s : speeds) {
        finished = 0;
        run.Begin(s.speed, 0);  // free mode: level 0 never pauses
        // Works as a count of runs because the speeds are tried in the order 1, 2, 3 and each
        // Begin clears the board once.
        EXPECT_EQ(view.cleared, s.speed);
        for (int k = 1; k <= 100; ++k) {
            // Begin shows 1 at once, so the check comes before the tick: tick k brings up k + 1.
            ASSERT_EQ(run.Progress(), k);
            ASSERT_EQ(view.shown.back(), k);
            ASSERT_TRUE(timer.isActive());
            ASSERT_EQ(timer.interval(), s.intervalMs) << "speed " << s.speed;
            EXPECT_EQ(run.Phase(), 0);
            run.Tick();
        }
        EXPECT_TRUE(view.pausedAfter.empty());
        EXPECT_EQ(view.shown.size(), 100u);
        // The hundredth tick adds no number. It switches to the closing phase, which holds the
        // full board for one second until the next tick finishes the run.
        EXPECT_EQ(run.Phase(), 1);
        EXPECT_EQ(timer.interval(), 1000);
        EXPECT_EQ(finished, 0);
        run.Tick();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(timer.isActive());
        EXPECT_EQ(run.Progress(), 100);
    }
}

TEST_F(Kazoe100Run, AMenuItemsLevelPausesAfterItsStepButNeverAfterTheLast) {
    const struct {
        int level;
        // The steps are 10, 20 and 50. 100 is a multiple of all three but is missing from the
        // lists, because the end takes the place of that pause.
        std::vector<int> pauses;
    } levels[] = {{1, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
                  {2, {20, 40, 60, 80}},
                  {3, {50}},
                  {4, {}},
                  {0, {}}};
    for (const auto& l : levels) {
        view.pausedAfter.clear();
        finished = 0;
        run.Begin(2, l.level);
        // Level 1 needs the most rounds, nine pauses and the final stretch, so 20 is enough for
        // all levels.
        for (int guard = 0; guard < 20 && finished == 0; ++guard) {
            RunOn();
            if (run.Paused()) {
                EXPECT_FALSE(timer.isActive());  // the bar waits for the user
                run.Tick();                      // a stray timeout goes nowhere
                EXPECT_EQ(run.Progress(), view.pausedAfter.back());
                ASSERT_TRUE(run.Continue());
                // Continue shows the next number itself without waiting for a tick.
                EXPECT_EQ(run.Progress(), view.pausedAfter.back() + 1);
            }
        }
        EXPECT_EQ(view.pausedAfter, l.pauses) << "level " << l.level;
        EXPECT_EQ(finished, 1) << "level " << l.level;
        EXPECT_FALSE(run.Continue());
    }
}

TEST_F(Kazoe100Run, StartingOverCountsFromOneAndAStoppedRunShowsNoMore) {
    run.Begin(3, 1);
    for (int pause = 10; pause <= 40; pause += 10) {
        RunOn();
        ASSERT_TRUE(run.Paused());
        ASSERT_EQ(run.Progress(), pause);
        // The fourth pause is left standing, so the Begin below has to start over from a paused
        // run.
        if (pause < 40) run.Continue();
    }
    run.Begin(3, 1);  // 最初から
    EXPECT_EQ(view.cleared, 2);
    EXPECT_EQ(view.shown, std::vector<int>{1});
    EXPECT_FALSE(run.Paused());
    EXPECT_EQ(timer.interval(), 900);

    // Speeds a menu item could carry outside 1-3 read as the nearest.
    run.Begin(7, 0);
    EXPECT_EQ(timer.interval(), 900);
    run.Begin(0, 0);
    EXPECT_EQ(timer.interval(), 2300);

    run.Stop();
    EXPECT_FALSE(timer.isActive());
    run.Tick();
    // The 1 comes from the last Begin; the tick after Stop has added nothing.
    EXPECT_EQ(view.shown, std::vector<int>{1});
    EXPECT_FALSE(run.Continue());
    EXPECT_EQ(finished, 0);
}
