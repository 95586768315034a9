// The card shuffle's run, without widgets: the one-shot timer chain is held
// by the test and fired step by step, the prompt timer is driven by Tick().
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "client/content/Random.h"
#include "exercises/run/NezumiDokorun.h"
#include "platform/OneShotTimer.h"

using namespace exercises;

namespace {

struct FakeView : CNezumiDokoRun::IView {
    void ShowQuestionStart(int number, int kind) override {
        numbers.push_back(number);
        lastKind = kind;
        answering = false;
    }
    void ShowBoard(const CNezumiDokoGame&) override { ++boards; }
    void ShowAnswerNumbers() override { answering = true; }
    void HidePrompt() override {
        prompt = -1;
        ++hides;
    }
    void ShowPrompt(int animal) override { prompt = animal; }
    void ShowChosen(int card, int animal) override { chosen.push_back({card, animal}); }
    void ShowVerdict(bool right) override { verdicts.push_back(right); }

    std::vector<int> numbers;
    int lastKind = 0;
    int boards = 0;
    bool answering = false;
    int prompt = -1;
    int hides = 0;
    std::vector<std::pair<int, int>> chosen;
    std::vector<bool> verdicts;
};

class NezumiDokoRun : public ::testing::Test {
protected:
    void SetUp() override {
        client::CRandomGenerator::SetSource([k = 0](int n) mutable { return n > 0 ? k++ % n : 0; });
        run.AttachTimer(&timer);
        run.OnJudged = [this](bool right) { judged.push_back(right); };
        run.OnQuestionOver = [this] { ++over; };
        const std::array<QRect, 4> homes = {QRect(178, 144, 160, 110), QRect(586, 144, 160, 110),
                                            QRect(586, 440, 160, 110), QRect(178, 440, 160, 110)};
        run.SetLayout(homes, QSize(100, 100),
                      {QRect(412, 296, 100, 100), QRect(412, 296, 100, 100)},
                      {QRect(348, 296, 100, 100), QRect(476, 296, 100, 100)});
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    // Fires the held step timers until the run waits for the user (or ends);
    // returns the delays the steps asked for, in order.
    std::vector<unsigned> Animate() {
        std::vector<unsigned> delays;
        for (int guard = 0; guard < 5000 && !timers.pending().empty(); ++guard) {
            delays.push_back(timers.pending().front().DelayMs);
            timers.fireNext();
            QCoreApplication::sendPostedEvents();
        }
        return delays;
    }

    int CardOf(int animal) const {
        for (int i = 0; i < 4; ++i)
            if (run.Game().CardAt(i).Content == animal) return i;
        return -1;
    }

    platform::ScopedManualOneShots timers;
    QTimer timer;
    client::CRandomGenerator random;
    FakeView view;
    CNezumiDokoRun run{&random, &view};
    std::vector<bool> judged;
    int over = 0;
};

}  // namespace

TEST_F(NezumiDokoRun, ShuffleFramesAndThePauseAfterEverySwap) {
    // Swaps, time of one swap and its frames at levels 1, 6 and 10.
    const struct {
        int level, swaps, swapMs, frames;
    } rows[] = {{1, 2, 920, 23}, {6, 15, 400, 10}, {10, 35, 200, 10}};
    for (const auto& row : rows) {
        run.Begin(1, row.level);
        run.NextQuestion(1);
        const std::vector<unsigned> d = Animate();
        ASSERT_TRUE(view.answering) << row.level;
        // Phases 0-3: 1 + 20 + 15 + 15 steps; then the shuffle, whose last
        // frame leads to the answers without a timer.
        ASSERT_EQ(d.size(), 1u + 20 + 15 + 15 + static_cast<size_t>(row.swaps * row.frames) - 1);
        EXPECT_EQ(d[0], 1000u);
        EXPECT_EQ(d[20], 500u);
        EXPECT_EQ(d[50], 500u);
        for (int k = 1; k <= row.swaps; ++k) {
            for (int r = 0; r < row.frames; ++r) {
                const size_t i = 51 + static_cast<size_t>((k - 1) * row.frames + r);
                if (i >= d.size()) break;
                const unsigned want =
                    r == row.frames - 1 ? static_cast<unsigned>((38 - k) * 3 + (12 - row.level) * 7)
                                        : static_cast<unsigned>(row.swapMs / row.frames);
                ASSERT_EQ(d[i], want) << "level " << row.level << " swap " << k << " frame " << r;
            }
        }
        run.Stop();
    }
}

TEST_F(NezumiDokoRun, MouseThenCatAreAskedAndOneWrongCardLosesTheQuestion) {
    run.Begin(2, 2);
    run.NextQuestion(1);
    EXPECT_EQ(view.lastKind, 2);
    EXPECT_EQ(run.Game().CardAt(0).Content, 1);
    EXPECT_EQ(run.Game().CardAt(2).Content, 2);
    EXPECT_FALSE(run.Choose(0)) << "no answer while the cards move";
    Animate();
    ASSERT_TRUE(view.answering);
    EXPECT_EQ(view.prompt, -1);
    EXPECT_EQ(timer.interval(), CNezumiDokoRun::FirstPromptMs);
    run.Tick();
    EXPECT_EQ(view.prompt, 0);

    const int mouse = CardOf(1);
    const int cat = CardOf(2);
    ASSERT_GE(mouse, 0);
    ASSERT_GE(cat, 0);
    ASSERT_TRUE(run.Choose(mouse));
    EXPECT_FALSE(run.Choose(mouse)) << "a card is chosen once";
    EXPECT_EQ(view.prompt, -1);
    EXPECT_EQ(timer.interval(), CNezumiDokoRun::NextPromptMs);
    run.Tick();
    EXPECT_EQ(view.prompt, 1);
    int wrong = 0;
    while (wrong == mouse || wrong == cat) ++wrong;
    ASSERT_TRUE(run.Choose(wrong));
    EXPECT_FALSE(timer.isActive());
    ASSERT_EQ(view.chosen.size(), 2u);
    EXPECT_EQ(view.chosen[0], std::make_pair(mouse, 0));
    EXPECT_EQ(view.chosen[1], std::make_pair(wrong, 1));

    // Turned back face up (15 + 15 steps), the verdict, its 2 s pause, the end.
    const std::vector<unsigned> d = Animate();
    ASSERT_EQ(d.size(), 30u);
    EXPECT_EQ(d[14], 30u);
    EXPECT_EQ(d[29], 2000u);
    EXPECT_EQ(judged, std::vector<bool>{false});
    EXPECT_EQ(run.Game().CardAt(mouse).Verdict, CNezumiDokoGame::Mark::Right);
    EXPECT_EQ(run.Game().CardAt(wrong).Verdict, CNezumiDokoGame::Mark::Wrong);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(run.Right(), 0);
    EXPECT_EQ(run.Judged(), 1);
}

TEST_F(NezumiDokoRun, WhatWasAskedStaysUpThroughTheTurnOverAndTheVerdict) {
    for (bool early : {false, true}) {
        run.Begin(1, 1);
        run.NextQuestion(1);
        Animate();
        ASSERT_TRUE(view.answering);
        if (!early) run.Tick();  // the prompt for the mouse
        const int hides = view.hides;
        ASSERT_TRUE(run.Choose(CardOf(1)));
        // A tap before the prompt came does not cancel it.
        if (early) {
            EXPECT_EQ(view.prompt, -1);
            ASSERT_TRUE(timer.isActive());
            run.Tick();
        }
        EXPECT_EQ(view.prompt, 0) << early;
        const std::vector<unsigned> d = Animate();
        ASSERT_EQ(d.size(), 30u);
        EXPECT_EQ(view.verdicts.back(), true);
        EXPECT_EQ(view.prompt, 0) << early;
        EXPECT_EQ(view.hides, hides) << early;
        run.Stop();
    }
}

TEST_F(NezumiDokoRun, StoppedRunLeavesNoTimerAndIgnoresALateStep) {
    run.Begin(1, 10);
    run.NextQuestion(1);
    for (int i = 0; i < 60; ++i) {
        timers.fireNext();
        QCoreApplication::sendPostedEvents();
    }
    const int step = run.Game().PhaseStep();
    const uint32_t id = run.TimerId();
    ASSERT_NE(id, 0u);
    // The step is already posted when the result page cancels the chain.
    ASSERT_TRUE(timers.fireNext());
    run.Stop();
    EXPECT_EQ(platform::PendingOneShots(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(run.Game().PhaseStep(), step);
    EXPECT_EQ(platform::PendingOneShots(), 0);
}

TEST_F(NezumiDokoRun, OutOfRangeKindAndLevelPlayTheNearest) {
    run.Begin(3, 15);
    EXPECT_EQ(run.Kind(), 2);
    EXPECT_EQ(run.Level(), 10);
    run.Begin(0, -1);
    EXPECT_EQ(run.Kind(), 1);
    EXPECT_EQ(run.Level(), 1);
}
