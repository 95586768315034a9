// The appearance-order run, without widgets: the presentation's waits by
// speed, no cell repeated within four consecutive circles across the
// questions of a run, and the touches that make an answer.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "client/content/Random.h"
#include "exercises/run/ZukeiJunrun.h"

using namespace exercises;

namespace {

struct FakeView : CZukeiJunRun::IView {
    void ShowQuestion(int number) override { numbers.push_back(number); }
    void ShowCircle(int cell) override {
        if (cell >= 0) circles.push_back(cell);
    }
    void StartAnswers(int level) override { starts.push_back(level); }
    void ShowPressed(int cell) override { pressed = cell; }
    void ShowAnswer(int position, int cell) override { answers.push_back({position, cell}); }
    void ShowVerdict(bool right) override { verdicts.push_back(right); }
    std::vector<int> numbers, circles, starts;
    int pressed = -1;
    std::vector<std::pair<int, int>> answers;
    std::vector<bool> verdicts;
};

class ZukeiJunRun : public ::testing::Test {
protected:
    void SetUp() override {
        run.AttachTimer(&timer);
        run.OnNext = [this] { ++nexts; };
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    // Ticks the presentation to the answers; the waits asked for, in order.
    std::vector<int> Present() {
        std::vector<int> waits;
        for (int guard = 0; guard < 100 && timer.isActive(); ++guard) {
            waits.push_back(timer.interval());
            timer.stop();
            run.Tick();
        }
        return waits;
    }

    client::CRandomGenerator random;
    FakeView view;
    CZukeiJunRun run{&random, &view};
    QTimer timer;
    int nexts = 0;
};

}  // namespace

TEST_F(ZukeiJunRun, EachCircleStaysFifteenHundredOverSpeedWithSixHundredOverSpeedBetween) {
    struct Case {
        int speed, show, gap;
    };
    // Speeds 0 and 12 read as 1 and 10.
    for (const Case c : {Case{1, 1500, 600}, Case{2, 750, 300}, Case{10, 150, 60},
                         Case{0, 1500, 600}, Case{12, 150, 60}}) {
        view = FakeView{};
        run.Begin(3, c.speed);
        run.NextQuestion(1);
        EXPECT_EQ(Present(), std::vector<int>({500, c.show, c.gap, c.show, c.gap, c.show, c.gap}))
            << c.speed;
        EXPECT_EQ(view.circles.size(), 3u);
        EXPECT_EQ(view.starts, std::vector<int>({3}));
        EXPECT_TRUE(run.TakingAnswers());
    }
}

TEST_F(ZukeiJunRun, NoCellRepeatsWithinFourConsecutiveCirclesAcrossTheQuestions) {
    // A source that favours a few cells: without the history it repeats often.
    std::mt19937 rng(13);
    client::CRandomGenerator::SetSource(
        [&rng](int n) { return n > 0 ? static_cast<int>(rng() % 5u) % n : 0; });
    run.Begin(10, 10);
    for (int q = 1; q <= 30; ++q) {
        run.NextQuestion(q);
        Present();
    }
    ASSERT_EQ(view.circles.size(), 300u);
    for (size_t i = 1; i < view.circles.size(); ++i)
        for (size_t back = 1; back <= 3 && back <= i; ++back)
            EXPECT_NE(view.circles[i], view.circles[i - back]) << "circle " << i;
}

TEST_F(ZukeiJunRun, ReleasingOnAnotherCellGivesNoAnswerAndOneWrongPositionLosesTheQuestion) {
    run.Begin(3, 1);
    run.NextQuestion(1);
    run.Press(view.circles.empty() ? 0 : view.circles[0]);  // during the presentation
    EXPECT_EQ(view.pressed, -1);
    Present();
    const CZukeiJunGame& g = run.Game();
    const int first = g.Order(0);
    run.Press(first);
    EXPECT_EQ(view.pressed, first);
    run.Release((first + 1) % 9);
    EXPECT_EQ(view.pressed, -1);
    EXPECT_TRUE(view.answers.empty());
    run.Press(-1);  // outside the cells
    run.Release(-1);
    EXPECT_TRUE(view.answers.empty());

    run.Press(first);
    run.Release(first);
    ASSERT_TRUE(run.Clear());  // "やり直し" starts the answers again
    EXPECT_EQ(view.starts, std::vector<int>({3, 3}));
    EXPECT_EQ(g.Answered(), 0);

    const int wrongLast = (g.Order(2) + 1) % 9;
    for (int cell : {g.Order(0), g.Order(1), wrongLast}) {
        run.Press(cell);
        run.Release(cell);
    }
    EXPECT_EQ(view.verdicts, std::vector<bool>({false}));
    EXPECT_TRUE(g.Matches(0));
    EXPECT_TRUE(g.Matches(1));
    EXPECT_FALSE(g.Matches(2));
    EXPECT_FALSE(run.Clear());
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 2500);
    run.Tick();
    EXPECT_EQ(nexts, 1);

    run.NextQuestion(2);
    Present();
    for (int i = 0; i < 3; ++i) {
        run.Press(g.Order(i));
        run.Release(g.Order(i));
    }
    EXPECT_EQ(view.verdicts, std::vector<bool>({false, true}));
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(run.Right(), 1);
}
