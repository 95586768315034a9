// The arithmetic drills' run, without widgets: a fake view records what the
// pages would show, the test drives the one-shot timer and the clock.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/run/CalcDrillrun.h"
#include "platform/Clock.h"

using namespace exercises;
using Phase = kit::CTimedSequencer::Phase;

namespace {

struct FakeView : CCalcDrillRun::IView {
    void ListQuestions(const std::vector<CalcQuestion>& questions) override {
        listed = static_cast<int>(questions.size());
    }
    void ShowQuestion(int index, const CalcQuestion&, const int values[3]) override {
        asked.push_back(index);
        for (int i = 0; i < 3; ++i) lastValues[i] = values[i];
    }
    void ShowJudgement(int index, const CalcQuestion& q, bool secondPass) override {
        judged.push_back(index);
        marks += q.State == CALC_RIGHT ? 'o' : 'x';
        if (secondPass) ++judgedInSecondPass;
    }
    void HideQuestion() override { ++pauses; }
    void AskSecondPass(int wrong) override { offered.push_back(wrong); }

    int listed = 0;
    std::vector<int> asked, judged, offered;
    std::string marks;
    int judgedInSecondPass = 0;
    int pauses = 0;
    int lastValues[3] = {};
};

class CalcDrillRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A steady walk through every value, so no draw waits on a repeat.
        client::CRandomGenerator::SetSource([k = 0](int n) mutable { return n > 0 ? k++ % n : 0; });
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    // Answers the open question after ms, right or wrong, and runs through
    // the second the judgement stays and the pause that follows.
    void Answer(bool right, uint32_t ms) {
        ASSERT_TRUE(run.Accepting());
        clock.advance(ms);
        const int answer = run.Current().Answer;
        ASSERT_TRUE(run.Answer(right ? answer : answer + 1));
        EXPECT_EQ(run.Phase(), Phase::Holding);
        EXPECT_EQ(timer.interval(), 1000);
        clock.advance(1000);  // the judgement's second is not counted
        run.Tick();
        if (run.Phase() == Phase::Blank) {
            EXPECT_EQ(timer.interval(), 250);
            clock.advance(250);
            run.Tick();
        }
    }

    platform::ScopedFakeClock clock{1000};
    QTimer timer;
    client::CRandomGenerator random;
    client::CTimeCount stopwatch;
    FakeView view;
    CCalcDrillRun run{&random, &stopwatch, &view};
    int finished = 0;
};

}  // namespace

TEST_F(CalcDrillRun, FirstPassAsksInOrderWithoutLimitAndCountsOnlyTheOpenTime) {
    run.Begin(6, 1, 10, false);  // mixed + - x
    EXPECT_EQ(view.listed, 10);
    std::string ops;
    for (const CalcQuestion& q : run.Questions()) ops += "+-x/"[q.Operator];
    EXPECT_EQ(ops, "+-x+-x+-x+");

    // The first cycle is open at once, judges nothing and has no time limit.
    ASSERT_EQ(view.asked, std::vector<int>{0});
    EXPECT_TRUE(view.judged.empty());
    EXPECT_EQ(run.Phase(), Phase::Asking);
    EXPECT_FALSE(timer.isActive());
    clock.advance(60000);
    EXPECT_TRUE(run.Accepting());
    stopwatch.Stop();
    stopwatch.Reset();
    stopwatch.Start();

    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(run.Progress(), q);
        Answer(q != 1 && q != 4 && q != 8, 500);
        if (q < 9) {
            EXPECT_EQ(view.asked.back(), q + 1);
        }
    }
    EXPECT_EQ(view.marks, "oxooxoooxo");
    EXPECT_EQ(view.pauses, 9);  // a pause before every question but the first
    EXPECT_EQ(run.Right(), 7);
    EXPECT_EQ(run.Wrong(), 3);
    EXPECT_EQ(view.offered, std::vector<int>{3});
    EXPECT_TRUE(run.AskingSecondPass());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(stopwatch.Stop(), 5000u);  // 10 x 500 ms, the judged and paused time left out

    EXPECT_TRUE(run.ChooseSecondPass(false));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run.SecondPass());
    EXPECT_FALSE(run.ChooseSecondPass(true));  // asked once only
}

TEST_F(CalcDrillRun, SecondPassRepeatsEachWrongQuestionUntilRightAndScoresNothing) {
    run.Begin(1, 1, 4, false);
    Answer(true, 100);
    Answer(false, 100);  // question 2
    Answer(true, 100);
    Answer(false, 100);  // question 4
    ASSERT_EQ(view.offered, std::vector<int>{2});
    const uint32_t firstPass = stopwatch.Stop();
    EXPECT_EQ(firstPass, 400u);

    ASSERT_TRUE(run.ChooseSecondPass(true));
    EXPECT_TRUE(run.SecondPass());
    EXPECT_EQ(run.Progress(), 1);  // the right ones are skipped
    EXPECT_EQ(run.Phase(), Phase::Blank);
    run.Tick();
    EXPECT_EQ(view.asked.back(), 1);
    Answer(false, 3000);  // asked again
    EXPECT_EQ(run.Progress(), 1);
    EXPECT_EQ(view.asked.back(), 1);
    Answer(true, 500);
    EXPECT_EQ(run.Progress(), 3);
    Answer(true, 500);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view.judgedInSecondPass, 3);
    EXPECT_EQ(run.Right(), 2);  // the second pass does not score
    EXPECT_EQ(run.Questions()[1].State, CALC_RIGHT);
    EXPECT_EQ(stopwatch.Stop(), firstPass + 4000);  // its time counts
}

TEST_F(CalcDrillRun, AllRightAsksNoSecondPassAndLateAnswersCountNothing) {
    run.Begin(4, 1, 10, false);
    for (int q = 0; q < 10; ++q) {
        const CalcQuestion& c = run.Current();
        // Division at level 1: divisor 1-5, quotient 1-4.
        EXPECT_EQ(c.Operator, OP_DIV);
        EXPECT_GE(c.Right, 1);
        EXPECT_LE(c.Right, 5);
        EXPECT_GE(c.Answer, 1);
        EXPECT_LE(c.Answer, 4);
        ASSERT_TRUE(run.Answer(c.Answer));
        EXPECT_FALSE(run.Answer(c.Answer));  // the judgement is shown: too late
        run.Tick();
        if (run.Phase() == Phase::Blank) {
            EXPECT_FALSE(run.Answer(0));  // nothing is open during the pause
            run.Tick();
        }
    }
    EXPECT_TRUE(view.offered.empty());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run.Right(), 10);
    EXPECT_FALSE(run.ChooseSecondPass(true));
}

TEST_F(CalcDrillRun, ThreeChoiceButtonsFollowTheLayoutRows) {
    // Added to the right answer on buttons 1-3, rows 0-11.
    const int rows[12][3] = {{0, 10, 11}, {0, 1, 2},  {0, 10, 1}, {0, 11, 2},
                             {-1, 0, 1},  {1, 0, 2},  {1, 0, 10}, {1, 0, -1},
                             {10, -1, 0}, {11, 2, 0}, {2, 1, 0},  {10, 1, 0}};
    run.Begin(2, 11, 12, true);
    std::vector<int> layouts;
    for (int q = 0; q < 12; ++q) {
        const int answer = run.Current().Answer;
        const int row = run.Layout();
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 12);
        layouts.push_back(row);
        int right = -1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(run.Value(i), answer + rows[row][i]) << row;
            EXPECT_EQ(view.lastValues[i], run.Value(i));
            if (rows[row][i] == 0) right = i;
        }
        EXPECT_FALSE(run.AnswerButton(3));
        ASSERT_TRUE(run.AnswerButton(right));
        run.Tick();
        if (run.Phase() == Phase::Blank) run.Tick();
    }
    EXPECT_EQ(run.Right(), 12);
    // The layout drawer avoids its last twelve: every row once.
    std::sort(layouts.begin(), layouts.end());
    EXPECT_EQ(std::unique(layouts.begin(), layouts.end()), layouts.end());
}

TEST_F(CalcDrillRun, AHostThatKeepsThePauseAsksTheNextQuestionItself) {
    int hostPauses = 0;
    run.OnPause = [&] { ++hostPauses; };
    run.Begin(1, 1, 2, false);
    ASSERT_TRUE(run.Answer(run.Current().Answer));
    run.Tick();
    EXPECT_EQ(hostPauses, 1);
    EXPECT_EQ(view.pauses, 0);
    EXPECT_FALSE(run.Accepting());
    EXPECT_EQ(view.asked.size(), 1u);
    run.AskNext();
    EXPECT_EQ(view.asked.back(), 1);
    EXPECT_TRUE(run.Accepting());

    run.Stop();  // the run is left
    EXPECT_FALSE(run.Accepting());
    EXPECT_FALSE(run.Answer(run.Current().Answer));
    EXPECT_EQ(finished, 0);
}
