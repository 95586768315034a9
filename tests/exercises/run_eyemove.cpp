// The eye-movement drill without widgets: speeds and patterns against their
// published values, and whole runs driven tick by tick through a fake view.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "exercises/core/EyeMove.h"
#include "exercises/run/EyeMoverun.h"

using namespace exercises;

namespace {

// The form is a plain field so that a test can resize it in the middle of a run; the circle stays
// 60 x 60.
struct FakeView : CEyeMoveRun::IView {
    QSize FormSize() const override { return form; }
    QSize CircleSize() const override { return {60, 60}; }
    void MoveCircle(QPoint p) override { moves.push_back(p); }

    QSize form{924, 628};
    std::vector<QPoint> moves;
};

// No event loop runs here, so the timer never fires by itself. The tests call Tick and read the
// timer just for its interval and whether it is active.
class EyeMoveRun : public ::testing::Test {
protected:
    void SetUp() override {
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }
    // Ticks until the end; the sum of the intervals waited.
    int PlayToEnd(int* ticks) {
        int ms = 0;
        *ticks = 0;
        // The limit of 1000 ticks makes a run that never ends fail the checks instead of hanging
        // the test.
        while (run.Running() && *ticks < 1000) {
            // The interval is read before Tick, because it is the wait that leads up to that tick,
            // and the tick may change or stop the timer.
            ms += timer.interval();
            ++*ticks;
            run.Tick();
        }
        return ms;
    }

    QTimer timer;
    FakeView view;
    CEyeMoveRun run{&view};
    int finished = 0;
};

}  // namespace

TEST(EyeMoveTable, SpeedsAndStepCounts) {
    const struct {
        int speed, ms;
        const char16_t* name;
    } speeds[] = {{1, 700, u"標準速"}, {2, 350, u"２倍速"}, {3, 250, u"３倍速"},
                  {0, 700, u"標準速"}, {4, 250, u"３倍速"}, {-1, 700, u"標準速"}};
    // The last three entries lie outside 1-3 and read as the nearest speed: 0 and -1 as 1, 4 as 3.
    for (const auto& s : speeds) {
        EXPECT_EQ(CEyeMoveGame::IntervalMs(s.speed), s.ms) << s.speed;
        EXPECT_EQ(CEyeMoveGame::SpeedName(s.speed), QString::fromUtf16(s.name)) << s.speed;
    }
    // Together the four patterns make 44 + 44 + 16 + 16 = 120 jumps, the total the whole run is
    // checked against below.
    EXPECT_EQ(CEyeMoveGame::StepCount(0), 44);
    EXPECT_EQ(CEyeMoveGame::StepCount(1), 44);
    EXPECT_EQ(CEyeMoveGame::StepCount(2), 16);
    EXPECT_EQ(CEyeMoveGame::StepCount(3), 16);
    // An unknown pattern has no steps.
    EXPECT_EQ(CEyeMoveGame::StepCount(4), 0);
}

TEST(EyeMoveTable, TheFourPatternsAtTheDesignSize) {
    // 924 x 628 with a 60-pixel circle: Wr = 804, Hr = 508; right 834, bottom 538.
    const QSize form(924, 628), circle(60, 60);
    // The 120 taken off each side is the circle plus 30 pixels at both edges. Patterns 0 and 1
    // cross in 21 parts with the fraction dropped: step 2 of pattern 0 is 834 - 2 x 804 / 21 = 834
    // - 76 = 758, and step 1 of pattern 1 is 30 + 508 / 21 = 54. Step 22 starts the crossing
    // again. Patterns 2 and 3 go round the four corners, each in its own order, and repeat after
    // four steps.
    const struct {
        int pattern, step;
        QPoint at;
    } cases[] = {
        {0, 0, {834, 30}},  {0, 1, {796, 538}}, {0, 2, {758, 30}},   {0, 20, {69, 30}},
        {0, 21, {30, 538}}, {0, 22, {834, 30}}, {0, 43, {30, 538}},  {1, 0, {30, 30}},
        {1, 1, {834, 54}},  {1, 2, {30, 78}},   {1, 21, {834, 538}}, {1, 22, {30, 30}},
        {2, 0, {30, 30}},   {2, 1, {834, 30}},  {2, 2, {30, 538}},   {2, 3, {834, 538}},
        {2, 4, {30, 30}},   {3, 0, {30, 30}},   {3, 1, {834, 538}},  {3, 2, {30, 538}},
        {3, 3, {834, 30}},  {3, 15, {834, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEyeMoveGame::Position(c.pattern, c.step, form, circle), c.at)
            << c.pattern << '/' << c.step;
}

TEST(EyeMoveTable, TheCircleStaysThirtyInsideAnyForm) {
    for (const QSize form : {QSize(924, 628), QSize(1024, 768), QSize(640, 480), QSize(300, 200)})
        for (int pattern = 0; pattern < 4; ++pattern)
            for (int step = 0; step < CEyeMoveGame::StepCount(pattern); ++step) {
                // The smallest form, 300 x 200, still leaves 180 x 80 pixels of travel, so the
                // limits below can be met in both directions.
                const QPoint p = CEyeMoveGame::Position(pattern, step, form, QSize(60, 60));
                EXPECT_GE(p.x(), 30);
                EXPECT_GE(p.y(), 30);
                EXPECT_LE(p.x() + 60, form.width() - 30);
                EXPECT_LE(p.y() + 60, form.height() - 30);
            }
}

TEST_F(EyeMoveRun, OneHundredTwentyFourTicksAboutEightySixSecondsAtStandardSpeed) {
    // Begin makes the first jump itself without waiting. That is why 124 steps need 123 intervals.
    run.Begin(1);
    ASSERT_EQ(view.moves.size(), 1u) << "the first jump is at once";
    EXPECT_EQ(view.moves[0], QPoint(834, 30));
    EXPECT_EQ(timer.interval(), 700);
    EXPECT_TRUE(timer.isActive());
    int ticks = 0;
    const int ms = PlayToEnd(&ticks);
    EXPECT_EQ(ticks + 1, 124);  // 120 jumps and 4 rests, the first at once
    EXPECT_EQ(ms, 123 * 700);   // 86.1 s
    EXPECT_EQ(run.Jumps(), 120);
    // One rest follows each pattern, the last one included, so the run finishes on the tick of the
    // fourth rest and not on the last jump.
    EXPECT_EQ(run.Rests(), 4);
    EXPECT_EQ(view.moves.size(), 120u);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(timer.isActive());
    // Each pattern's rest moves nothing: the 45th step is followed by pattern 1's first jump.
    EXPECT_EQ(view.moves[43], QPoint(30, 538));
    // The moves list counts jumps and leaves out rests, so index 44 is the first step of pattern 1
    // although a rest lies in between.
    EXPECT_EQ(view.moves[44], QPoint(30, 30));
    EXPECT_EQ(view.moves.back(), QPoint(834, 30));
}

TEST_F(EyeMoveRun, FasterSpeedsAndAStraySpeed) {
    const struct { int speed, total; } runs[] = {{2, 123 * 350}, {3, 123 * 250}, {9, 123 * 250}};
    for (const auto& r : runs) {
        // The counter belongs to the fixture and would add up over the three runs.
        finished = 0;
        // The same object is started again after a finished run. The full 123 intervals show that
        // Begin goes back to the first pattern.
        run.Begin(r.speed);
        int ticks = 0;
        EXPECT_EQ(PlayToEnd(&ticks), r.total) << r.speed;
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(EyeMoveRun, PositionsFollowTheSizeAndStopEndsTheRun) {
    run.Begin(1);
    view.form = QSize(1024, 768);  // the form grew
    run.Tick();
    // The size is asked for again at the jump: 1024 - 120 = 904, one part is 904 / 21 = 43, so x
    // is 904 - 43 + 30 = 891 and y is 768 - 90 = 678.
    EXPECT_EQ(view.moves.back(), QPoint(1024 - 120 - (1024 - 120) / 21 + 30, 768 - 90));
    run.Stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(run.Running());
    run.Tick();  // a late tick does nothing
    // One move from Begin and one from the tick before Stop. A stopped run does not report itself
    // as finished.
    EXPECT_EQ(view.moves.size(), 2u);
    EXPECT_EQ(finished, 0);
}
