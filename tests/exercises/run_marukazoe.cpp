// Count the circles' run, without widgets: a fake view records what the
// pages would show, the test drives the one-shot timer.
#include <gtest/gtest.h>

#include <QSize>
#include <QTimer>
#include <string>

#include "client/content/Random.h"
#include "exercises/run/MaruKazoerun.h"

using namespace exercises;
using Phase = kit::CTimedSequencer::Phase;

namespace {

// The view only records. Judgements become a string of o and x, so the order of right and wrong
// answers can be compared in one go.
struct FakeView : CMaruKazoeRun::IView {
    QSize BoardSize() const override { return QSize(924, 558); }
    int ReferenceWidth() const override { return 100; }
    void ShowCircles(int number) override { shown.push_back(number); }
    void AskCount() override { ++asked; }
    void ShowJudgement(bool right, int) override { marks += right ? 'o' : 'x'; }
    void HideQuestion() override { ++pauses; }

    std::vector<int> shown;
    int asked = 0;
    std::string marks;
    int pauses = 0;
};

class MaruKazoeRun : public ::testing::Test {
protected:
    void SetUp() override {
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }

    QTimer timer;
    client::CRandomGenerator random;
    FakeView view;
    CMaruKazoeRun run{&random, &view};
    int finished = 0;
};

}  // namespace

TEST_F(MaruKazoeRun, ShowingTimeThenAnUnlimitedQuestionThenTheJudgementAndThePause) {
    run.Begin(3, 2, 10);
    for (int q = 1; q <= 10; ++q) {
        // ShowCircles receives the number of the question, counted from 1, and not how many
        // circles there are; that is in Game().Number.
        ASSERT_EQ(view.shown.back(), q);
        // The circles stay (3000 x level + 2000) / speed ms and judge nothing.
        EXPECT_EQ(run.Phase(), Phase::Lead);
        // For level 3 at speed 2 this is (9000 + 2000) / 2 = 5500 ms.
        EXPECT_EQ(timer.interval(), (3000 * 3 + 2000) / 2);
        // Even the correct count is refused while the circles are still showing.
        EXPECT_FALSE(run.Answer(run.Game().Number));
        const int n = run.Game().Number;
        EXPECT_GE(n, 7);  // level 3: 7 to 11 circles
        EXPECT_LE(n, 11);
        run.Tick();
        EXPECT_EQ(view.asked, q);
        EXPECT_TRUE(run.Accepting());
        EXPECT_FALSE(timer.isActive());  // no time limit for the answer
        // Questions 1-7 are answered correctly and 8-10 with one too many, which covers both
        // holding times: 1000 ms after a right answer, 1500 ms after a wrong one.
        const bool right = q <= 7;
        ASSERT_TRUE(run.Answer(right ? n : n + 1));
        EXPECT_EQ(run.Phase(), Phase::Holding);
        EXPECT_EQ(timer.interval(), right ? 1000 : 1500);
        EXPECT_FALSE(run.Answer(n));  // judged already
        run.Tick();
        // After the tenth question the tick that ends the holding time also ends the run, so there
        // is no blank and just nine pauses.
        if (q < 10) {
            EXPECT_EQ(run.Phase(), Phase::Blank);
            EXPECT_EQ(timer.interval(), 250);
            run.Tick();
        }
    }
    EXPECT_EQ(view.marks, "oooooooxxx");
    EXPECT_EQ(view.pauses, 9);
    EXPECT_EQ(run.Right(), 7);
    EXPECT_EQ(run.Asked(), 10);
    EXPECT_EQ(finished, 1);
}

TEST_F(MaruKazoeRun, AHostThatKeepsThePauseAsksTheNextQuestionAndACountOfZeroAsksOne) {
    int hostPauses = 0;
    // With this callback set, the pause goes to the host and the view's HideQuestion is not
    // called. The host then has to call AskNext to go on.
    run.OnPause = [&] { ++hostPauses; };
    run.Begin(1, 1, 0);
    // A count of 0 is raised to 1, so the run has a question to end on.
    EXPECT_EQ(run.Count(), 1);
    run.Tick();
    ASSERT_TRUE(run.Answer(run.Game().Number));
    run.Tick();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(hostPauses, 0);  // none after the last question

    run.Begin(1, 1, 2);
    run.Tick();
    run.Answer(0);
    run.Tick();
    EXPECT_EQ(hostPauses, 1);
    EXPECT_EQ(view.pauses, 0);
    run.AskNext();
    EXPECT_EQ(view.shown.back(), 2);
    run.Stop();
    EXPECT_FALSE(run.Accepting());
    run.Tick();  // a stopped run has nothing pending
    // One question was asked in each run. The second question of the second run was stopped while
    // its circles were showing and never reached AskCount.
    EXPECT_EQ(view.asked, 2);
}
