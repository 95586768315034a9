// The next-figure run, without widgets: the frames a candidate is drawn
// with, the waits after a right and a wrong answer, and the last question.
#include <gtest/gtest.h>

#include <QTimer>
#include <set>
#include <utility>
#include <vector>

#include "client/content/Random.h"
#include "exercises/run/ZukeiNextrun.h"

using namespace exercises;

namespace {

struct FakeView : CZukeiNextRun::IView {
    void ShowQuestion(int number) override { numbers.push_back(number); }
    void PaintCandidate(int slot, uint32_t frame) override { painted.push_back({slot, frame}); }
    void ShowVerdict(bool right, int answerSlot, bool last) override {
        verdicts.push_back({right, last});
        shownAnswer = answerSlot;
    }
    std::vector<int> numbers;
    std::vector<std::pair<int, uint32_t>> painted;
    std::vector<std::pair<bool, bool>> verdicts;
    int shownAnswer = -1;
};

class ZukeiNextRun : public ::testing::Test {
protected:
    void SetUp() override {
        // 1, 2, 3, ...: at level 3 the answer is sector 1 in slot 2.
        client::CRandomGenerator::SetSource([k = 1](int n) mutable { return n > 0 ? k++ % n : 0; });
        run.AttachTimer(&timer);
        run.OnNext = [this] { ++nexts; };
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    client::CRandomGenerator random;
    FakeView view;
    client::CTimeCount watch;
    CZukeiNextRun run{&random, &view, &watch};
    QTimer timer;
    int nexts = 0;
};

}  // namespace

TEST_F(ZukeiNextRun, WrongWaitsFiveSecondsRightTwoAndTheLastWaitsForTheUser) {
    run.Begin(3, 2);
    run.NextQuestion(1);
    const CZukeiNextBase* g = run.Generator();
    ASSERT_EQ(g->AnswerCode, 1);
    ASSERT_EQ(g->AnswerSlot, 2);
    EXPECT_EQ(std::vector<int>({g->QuestionCode(0), g->QuestionCode(1), g->QuestionCode(2)}),
              std::vector<int>({4, 5, 0}));
    EXPECT_EQ(std::set<int>(g->Candidates.begin(), g->Candidates.end()).size(), 5u);

    // Pressed grey-white, released grey again.
    view.painted.clear();
    run.Press(4, true);
    run.Press(4, false);
    EXPECT_EQ(view.painted, (std::vector<std::pair<int, uint32_t>>{{4, 0xAAAAAA}, {4, 0x666666}}));

    view.painted.clear();
    ASSERT_TRUE(run.Answer(4));
    EXPECT_FALSE(run.Answer(2)) << "one answer per question";
    EXPECT_EQ(view.painted, (std::vector<std::pair<int, uint32_t>>{{2, 0x00FFFF}, {4, 0x0000FF}}));
    EXPECT_EQ(view.shownAnswer, 2);
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 5000);
    run.Press(4, true);  // no touches after the answer
    EXPECT_EQ(view.painted.size(), 2u);
    run.Tick();
    EXPECT_EQ(nexts, 1);
    EXPECT_FALSE(run.Next()) << "the wait already went on";

    run.NextQuestion(2);
    ASSERT_TRUE(run.Answer(run.Generator()->AnswerSlot));
    EXPECT_EQ(timer.interval(), 2000);
    EXPECT_EQ(view.verdicts, (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}}));
    run.Tick();
    EXPECT_EQ(nexts, 1) << "the last question waits for 結果を見る";
    EXPECT_TRUE(run.Next());
    EXPECT_EQ(nexts, 2);
    EXPECT_EQ(run.Right(), 1);
}

TEST_F(ZukeiNextRun, LevelOutsideOneToEightPlaysTheNearest) {
    for (const auto& [asked, played] : {std::pair{0, 1}, std::pair{9, 8}, std::pair{7, 7}}) {
        run.Begin(asked, 10);
        run.NextQuestion(1);
        EXPECT_EQ(run.Level(), played) << asked;
        EXPECT_EQ(run.Generator()->Candidates[static_cast<size_t>(run.Generator()->AnswerSlot)],
                  run.Generator()->AnswerCode);
    }
}
