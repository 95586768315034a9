// Word from letters without widgets: the level and shuffle tables, and the
// run of both forms with a fake view, the test driving the one-shot timer.
#include <gtest/gtest.h>

#include <QTimer>
#include <string>
#include <vector>

#include "client/content/Random.h"
#include "exercises/run/MojiNarabikaerun.h"
#include "platform/Clock.h"

using namespace exercises;
using Game = CMojiNarabikaeGame;
using Mode = CMojiNarabikaeRun::Mode;
using Phase = kit::CTimedSequencer::Phase;

namespace {

TEST(MojiNarabikaeTables, SlotTableAndTheCentredRow) {
    struct Row {
        int letters, first, laidOut;
        const char* name;
    };
    const Row rows[5] = {{3, 2, 7, "３文字"},
                         {4, 1, 6, "４文字"},
                         {5, 1, 7, "５文字"},
                         {6, 0, 6, "６文字"},
                         {7, 0, 7, "７文字"}};
    for (int level = 1; level <= 5; ++level) {
        const Row& r = rows[level - 1];
        EXPECT_EQ(Game::Letters(level), r.letters) << level;
        EXPECT_EQ(Game::FirstSlot(level), r.first) << level;
        EXPECT_EQ(Game::SlotsLaidOut(level), r.laidOut) << level;
        EXPECT_EQ(Game::LevelName(level), QString::fromUtf8(r.name)) << level;
        // The used slots stand in the middle of the page, whatever the row laid out.
        const int left = Game::SlotLeft(924, 100, 112, r.laidOut, r.first);
        const int right = Game::SlotLeft(924, 100, 112, r.laidOut, r.first + r.letters - 1) + 100;
        EXPECT_LE(std::abs((left + right) - 924), 1) << level;
    }
    // Outside the range: the nearest level.
    EXPECT_EQ(Game::Letters(0), 3);
    EXPECT_EQ(Game::Letters(9), 7);
    EXPECT_EQ(Game::LevelName(-3), QStringLiteral("３文字"));
    EXPECT_EQ(Game::ClampSpeed(0), 1);
    EXPECT_EQ(Game::ClampSpeed(11), 10);
}

TEST(MojiNarabikaeTables, ShufflesAreTheTablesAndNoneIsTheIdentity) {
    const std::vector<std::vector<std::vector<int>>> tables = {
        {{2, 1, 3}, {3, 2, 1}, {2, 3, 1}},
        {{2, 4, 1, 3}, {3, 2, 4, 1}, {3, 1, 4, 2}, {4, 2, 1, 3}},
        {{2, 4, 1, 5, 3}, {4, 2, 5, 1, 3}, {3, 5, 4, 2, 1}, {4, 1, 5, 3, 2}, {5, 1, 3, 4, 2}},
        {{4, 1, 6, 3, 2, 5},
         {3, 6, 4, 2, 1, 5},
         {5, 1, 3, 2, 6, 4},
         {6, 4, 2, 1, 5, 3},
         {2, 6, 4, 3, 1, 5},
         {5, 3, 1, 6, 2, 4}},
        {{4, 7, 6, 3, 2, 5, 1},
         {3, 6, 2, 7, 1, 5, 4},
         {5, 1, 3, 7, 6, 4, 2},
         {6, 4, 7, 2, 5, 3, 1},
         {2, 7, 4, 5, 1, 3, 6},
         {5, 7, 1, 6, 2, 4, 3},
         {7, 1, 6, 3, 5, 4, 2}}};
    for (int n = 3; n <= 7; ++n) {
        const auto& table = tables[static_cast<size_t>(n - 3)];
        ASSERT_EQ(Game::PermutationCount(n), static_cast<int>(table.size()));
        for (int p = 0; p < n; ++p) {
            bool identity = true;
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(Game::Permutation(n, p, i), table[p][i]) << n << "/" << p << "/" << i;
                identity = identity && table[p][i] == i + 1;
            }
            EXPECT_FALSE(identity) << n << "/" << p;
        }
    }
    EXPECT_EQ(Game::Permutation(3, 3, 0), 0);  // outside the table
    // So the shuffled word never reads as the word.
    Game g;
    for (int p = 0; p < 5; ++p) {
        g.SetQuestion(3, QStringLiteral("かきくけこ"), p);
        QString shown;
        for (int s = 0; s < 7; ++s) shown += g.ShuffledLetter(s);
        EXPECT_EQ(shown.size(), 5);
        EXPECT_NE(shown, QStringLiteral("かきくけこ"));
    }
}

struct FakeView : CMojiNarabikaeRun::IView {
    void ShowNumber(int n) override { numbers.push_back(n); }
    void ShowLetters() override { ++letters; }
    void ShowPicked(int slot, int panel) override { picked.push_back({slot, panel}); }
    void HideAnswerButtons() override { ++buttonsHidden; }
    void ShowPresenting(int n) override { presenting = n; }
    void ShowBigLetter(const QString& l) override { big.push_back(l); }
    void ShowInput() override { ++inputs; }
    void ShowTyped() override { ++typed; }
    void ShowJudgement(bool right) override { verdicts.push_back(right); }
    void ShowBlank(bool b) override { blank = b; }

    std::vector<int> numbers;
    int letters = 0, buttonsHidden = 0, presenting = 0, inputs = 0, typed = 0;
    std::vector<std::pair<int, int>> picked;
    std::vector<QString> big;
    std::vector<bool> verdicts;
    bool blank = false;
};

class MojiRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A steady walk through the values: word 0 with permutation 1 first.
        client::CRandomGenerator::SetSource([k = 0](int n) mutable { return n > 0 ? k++ % n : 0; });
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    // Clicks the shuffled slots in the order that rebuilds the word.
    void ClickInOrder() {
        const Game& g = run.Game();
        for (int i = 0; i < g.Count; ++i)
            for (int s = g.First; s < g.First + g.Count; ++s)
                if (!run.SlotTaken(s) && g.ShuffledLetter(s) == g.Word[i]) {
                    ASSERT_TRUE(run.Pick(s));
                    break;
                }
    }

    platform::ScopedFakeClock clock{1000};
    QTimer timer;
    client::CRandomGenerator random;
    client::CTimeCount watch;
    FakeView view;
    CMojiNarabikaeRun run{&random, &view, &watch};
    std::vector<std::string> five{"かきくけこ", "さしすせそ", "たちつてと"};
    std::vector<std::string> three{"さくら", "つくえ"};
    int finished = 0;
};

}  // namespace

TEST_F(MojiRun, BeginnerRightWordWaits2000AndWrongWord3000) {
    run.Begin(Mode::Low, 1, 1, 2, &three);
    ASSERT_EQ(view.numbers, std::vector<int>{1});
    const Game& g = run.Game();
    EXPECT_EQ(g.First, 2);
    EXPECT_EQ(g.Count, 3);
    // Permutation (3 2 1) of さくら on slots 2-4.
    ASSERT_EQ(g.PermIndex, 1);
    EXPECT_EQ(g.ShuffledLetter(2), QStringLiteral("ら"));
    EXPECT_EQ(g.ShuffledLetter(3), QStringLiteral("く"));
    EXPECT_EQ(g.ShuffledLetter(4), QStringLiteral("さ"));
    EXPECT_EQ(g.ShuffledLetter(1), QString());
    EXPECT_TRUE(run.Accepting());
    EXPECT_FALSE(timer.isActive()) << "an open answer has no time limit";
    EXPECT_FALSE(run.Pick(1)) << "an unused slot";

    clock.advance(4000);
    ClickInOrder();
    EXPECT_FALSE(run.Pick(2));
    EXPECT_EQ(view.verdicts, std::vector<bool>{true});
    EXPECT_EQ(view.buttonsHidden, 1);
    EXPECT_EQ(run.Phase(), Phase::Holding);
    EXPECT_EQ(timer.interval(), 2000);
    EXPECT_EQ(run.Right(), 1);
    clock.advance(2000);  // the verdict's wait is not playing time
    run.Tick();
    EXPECT_TRUE(view.blank);
    EXPECT_EQ(timer.interval(), 250);
    run.Tick();
    EXPECT_FALSE(view.blank);
    ASSERT_EQ(view.numbers, (std::vector<int>{1, 2}));
    // The second question: another word, the next permutation.
    EXPECT_EQ(run.WordIndex(), 1);
    EXPECT_NE(run.Game().PermIndex, 1);

    clock.advance(1000);
    const int first = run.Game().First;
    // The right letters in the wrong order: the word is wrong.
    int order[3] = {first + 2, first + 1, first};
    for (int s : order) run.Pick(s);
    if (run.Game().AllRight()) GTEST_SKIP() << "this order happened to be right";
    EXPECT_EQ(view.verdicts, (std::vector<bool>{true, false}));
    EXPECT_EQ(timer.interval(), 3000);
    run.Tick();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run.Right(), 1);
    EXPECT_EQ(watch.Stop(), 5000u);
}

TEST_F(MojiRun, BeginnerPassJudgesWhatIsPlacedAndAgainStartsOver) {
    run.Begin(Mode::Low, 3, 1, 10, &five);
    const Game& g = run.Game();
    ASSERT_EQ(g.Count, 5);
    ASSERT_TRUE(run.Pick(g.First));
    ASSERT_TRUE(run.Again());
    EXPECT_EQ(run.Answered(), 0);
    EXPECT_FALSE(run.SlotTaken(g.First));
    EXPECT_EQ(g.Answer(g.First), QString());
    EXPECT_EQ(view.letters, 2);

    ClickInOrder();  // would be right, but is stopped after two letters below
    run.Begin(Mode::Low, 3, 1, 10, &five);
    const Game& h = run.Game();
    for (int i = 0; i < 2; ++i)
        for (int s = h.First; s < h.First + 5; ++s)
            if (!run.SlotTaken(s) && h.ShuffledLetter(s) == h.Word[i]) {
                run.Pick(s);
                break;
            }
    ASSERT_EQ(run.Answered(), 2);
    ASSERT_TRUE(run.Pass());
    EXPECT_FALSE(run.Pass());
    EXPECT_FALSE(view.verdicts.back());
    EXPECT_TRUE(h.AnswerRight(h.First));
    EXPECT_TRUE(h.AnswerRight(h.First + 1));
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(h.Answer(h.First + i), QString());
        EXPECT_FALSE(h.AnswerRight(h.First + i)) << "an empty panel is red";
    }
    EXPECT_EQ(run.Right(), 0);
}

TEST_F(MojiRun, AdvancedShowsEachLetterThenTakesTheTypedWord) {
    run.Begin(Mode::High, 3, 10, 2, &five);
    EXPECT_EQ(view.presenting, 5);
    EXPECT_EQ(run.Phase(), Phase::Lead);
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_FALSE(run.Enter(QStringLiteral("かきくけこ"))) << "not before the input";
    const Game& g = run.Game();
    for (int i = 0; i < 5; ++i) {
        run.Tick();
        ASSERT_EQ(view.big.back(), g.ShuffledLetter(g.First + i)) << i;
        EXPECT_EQ(timer.interval(), 150) << "1500 / Speed 10";
        run.Tick();
        EXPECT_EQ(view.big.back(), QString());
        EXPECT_EQ(timer.interval(), 100);
    }
    EXPECT_EQ(view.inputs, 0);
    clock.advance(50000);
    run.Tick();
    EXPECT_EQ(view.inputs, 1);
    EXPECT_TRUE(run.Accepting());
    clock.advance(3000);
    ASSERT_TRUE(run.Enter(QStringLiteral("かきく")));
    EXPECT_EQ(view.typed, 1);
    EXPECT_EQ(g.Answer(g.First + 2), QStringLiteral("く"));
    EXPECT_EQ(g.Answer(g.First + 3), QString());
    EXPECT_FALSE(view.verdicts.back());
    EXPECT_EQ(timer.interval(), 3000);
    EXPECT_EQ(watch.Stop(), 3000u) << "the watch starts with the input of the first word";

    run.Tick();
    run.Tick();
    EXPECT_EQ(view.numbers.back(), 2);
    for (int i = 0; i < 11; ++i) run.Tick();
    clock.advance(2000);
    ASSERT_TRUE(run.Enter(QString::fromStdString(five[static_cast<size_t>(run.WordIndex())])));
    EXPECT_TRUE(view.verdicts.back());
    EXPECT_EQ(timer.interval(), 2000);
    EXPECT_EQ(watch.Stop(), 5000u) << "resumed for the second word";
    run.Tick();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run.Right(), 1);
}

TEST_F(MojiRun, SpeedOneShowsEachLetter1500AndAStoppedRunDoesNothing) {
    run.Begin(Mode::High, 1, 1, 10, &three);
    run.Tick();
    EXPECT_EQ(timer.interval(), 1500);
    run.Stop();
    EXPECT_FALSE(timer.isActive());
    run.Tick();
    EXPECT_EQ(view.big.size(), 1u);
    EXPECT_EQ(finished, 0);
}
