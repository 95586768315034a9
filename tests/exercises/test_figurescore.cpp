// Game cores of the figure and position memory exercises, without any screen.
// Tables are written here as the exercises' rules give them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <deque>
#include <random>
#include <set>
#include <vector>

#include "client/content/Random.h"
#include "exercises/core/NezumiDoko.h"
#include "exercises/core/NezumiDokoAnimator.h"
#include "exercises/core/OnajiZukei.h"
#include "exercises/core/ZukeiJun.h"
#include "exercises/core/ZukeiNext.h"
#include "exercises/core/ZukeiPos.h"
#include "platform/OneShotTimer.h"

using namespace exercises;

namespace {

std::function<int(int)> Uniform(std::mt19937& rng) {
    return
        [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
}

// Design places of the four cards (clockwise from top left) and the animals.
void DesignLayout(CNezumiDokoGame& g, double scale = 1.0) {
    auto r = [scale](int x, int y, int w, int h) {
        return QRect(int(x * scale), int(y * scale), int(w * scale), int(h * scale));
    };
    g.SetLayout({r(178, 144, 160, 110), r(586, 144, 160, 110), r(586, 440, 160, 110),
                 r(178, 440, 160, 110)},
                QSize(int(100 * scale), int(100 * scale)),
                {r(412, 296, 100, 100), r(412, 296, 100, 100)},
                {r(348, 296, 100, 100), r(476, 296, 100, 100)});
}

struct StepLog {
    std::vector<int> delays;
    CNezumiDokoGame::Event last = CNezumiDokoGame::Event::None;
};

// Runs steps until the game stops scheduling (an event that waits for the user or ends).
StepLog RunUntilEvent(CNezumiDokoGame& g, const std::function<int(int)>& drawSlot) {
    StepLog log;
    for (int guard = 0; guard < 10000; ++guard) {
        const auto out = g.Step(drawSlot);
        log.delays.push_back(out.DelayMs);
        if (out.Happened != CNezumiDokoGame::Event::None) {
            log.last = out.Happened;
            return log;
        }
    }
    ADD_FAILURE() << "no event";
    return log;
}

bool IsColour(QRgb px, QColor c) { return QColor(px).rgb() == c.rgb(); }

}  // namespace

// --- card shuffle ------------------------------------------------------------

TEST(NezumiDokoCore, LevelTableAndOutOfRangeLevels) {
    const int swaps[10] = {2, 4, 6, 8, 10, 15, 20, 25, 30, 35};
    const int swapMs[10] = {920, 840, 760, 680, 600, 400, 350, 300, 250, 200};
    const int frames[10] = {23, 21, 19, 17, 15, 10, 10, 10, 10, 10};
    for (int level = 1; level <= 10; ++level) {
        const NezumiLevel row = CNezumiDokoGame::LevelRow(level);
        EXPECT_EQ(row.Swaps, swaps[level - 1]) << level;
        EXPECT_EQ(row.SwapMs, swapMs[level - 1]) << level;
        EXPECT_EQ(row.SwapSteps, frames[level - 1]) << level;
    }
    EXPECT_EQ(CNezumiDokoGame::LevelRow(0).Swaps, 2);
    EXPECT_EQ(CNezumiDokoGame::LevelRow(11).Swaps, 35);
    EXPECT_EQ(CNezumiDokoGame::ClampKind(3), 2);
    EXPECT_EQ(CNezumiDokoGame::ClampKind(0), 1);
}

TEST(NezumiDokoCore, SlotAndPermutationTables) {
    const int slotTable[16] = {1, 0, 0, 0, 2, 3, 2, 2, 4, 4, 5, 4, 6, 6, 6, 7};
    for (int s = 0; s < 16; ++s) EXPECT_EQ(CNezumiDokoGame::SlotPermutation(s), slotTable[s]) << s;
    const std::array<int, 4> perms[8] = {{2, 0, 1, 3}, {2, 1, 3, 0}, {0, 3, 1, 2}, {1, 3, 2, 0},
                                         {3, 1, 0, 2}, {1, 2, 0, 3}, {3, 0, 2, 1}, {0, 2, 3, 1}};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(CNezumiDokoGame::Permutation(p), perms[p]) << p;
        // a rotation of three cards while one stays
        int fixed = 0;
        for (int j = 0; j < 4; ++j) fixed += perms[p][static_cast<size_t>(j)] == j;
        EXPECT_EQ(fixed, 1) << p;
    }
}

TEST(NezumiDokoCore, PhasesRunWithTheirStepsDelaysAndPauses) {
    CNezumiDokoGame g;
    DesignLayout(g);
    g.NewQuestion(1, 1);
    EXPECT_EQ(g.CardAt(0).Content, 1);
    EXPECT_EQ(g.CardAt(2).Content, 0);
    EXPECT_TRUE(g.AnimalVisible(0));
    EXPECT_FALSE(g.AnimalVisible(1));
    const auto slot0 = [](int) { return 1; };  // slot 1: permutation 0

    StepLog log = RunUntilEvent(g, slot0);
    EXPECT_EQ(log.last, CNezumiDokoGame::Event::AnswersStart);
    std::vector<int> expect = {1000};                   // phase 0
    for (int i = 0; i < 19; ++i) expect.push_back(40);  // phase 1
    expect.push_back(500);
    for (int i = 0; i < 14; ++i) expect.push_back(30);  // phase 2
    expect.push_back(30);
    for (int i = 0; i < 14; ++i) expect.push_back(30);  // phase 3
    expect.push_back(500);
    for (int swap = 1; swap <= 2; ++swap) {  // phase 4, level 1
        for (int f = 0; f < 22; ++f) expect.push_back(920 / 23);
        expect.push_back(swap == 2 ? 0 : (38 - swap) * 3 + (12 - 1) * 7);
    }
    EXPECT_EQ(log.delays, expect);
    // The mouse glided onto card 0 and the cards lie face down at home.
    EXPECT_FALSE(g.AnimalVisible(0));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.CardAt(c).Shown, CNezumiDokoGame::Look::Back);
        EXPECT_EQ(g.CardAt(c).Bounds, g.CardAt(c).Home);
    }
    // Permutation 0 twice: card 0 <- 2 <- 1 <- 0, so the mouse ends under card 2.
    EXPECT_EQ(g.CardAt(2).Content, 1);
    EXPECT_TRUE(g.AwaitingAnswer());
    // A stray step while answers are awaited changes nothing.
    EXPECT_EQ(g.Step(slot0).DelayMs, 0);
    EXPECT_TRUE(g.AwaitingAnswer());

    EXPECT_EQ(g.Choose(2), CNezumiDokoGame::Choice::Complete);
    log = RunUntilEvent(g, slot0);
    EXPECT_EQ(log.last, CNezumiDokoGame::Event::Verdict);
    expect.assign(15, 30);  // phase 5 and the 30 ms before the widening
    for (int i = 0; i < 14; ++i) expect.push_back(30);
    expect.push_back(2000);  // the verdict stays on screen
    EXPECT_EQ(log.delays, expect);
    EXPECT_TRUE(g.AllRight());
    EXPECT_EQ(g.CardAt(2).Verdict, CNezumiDokoGame::Mark::Right);
    EXPECT_EQ(g.CardAt(2).Shown, CNezumiDokoGame::Look::FaceWithContent);
    log = RunUntilEvent(g, slot0);
    EXPECT_EQ(log.last, CNezumiDokoGame::Event::QuestionOver);
    EXPECT_EQ(log.delays, std::vector<int>{0});
    // After the end a late step does nothing.
    EXPECT_EQ(g.Step(slot0).Happened, CNezumiDokoGame::Event::None);
}

TEST(NezumiDokoCore, PauseAfterEachSwapAndFrameTimeAtEveryLevel) {
    for (int level : {1, 5, 6, 10}) {
        CNezumiDokoGame g;
        DesignLayout(g);
        g.NewQuestion(2, level);
        std::mt19937 rng(level);
        // phases 0-3 take 1 + 20 + 15 + 15 steps
        for (int i = 0; i < 51; ++i) g.Step(Uniform(rng));
        ASSERT_EQ(g.Phase(), 4);
        const NezumiLevel row = CNezumiDokoGame::LevelRow(level);
        for (int k = 1; k <= row.Swaps; ++k) {
            for (int r = 0; r < row.SwapSteps; ++r) {
                const int d = g.Step(Uniform(rng)).DelayMs;
                if (r < row.SwapSteps - 1) {
                    EXPECT_EQ(d, row.SwapMs / row.SwapSteps) << level << " " << k;
                } else if (k < row.Swaps) {
                    EXPECT_EQ(d, (38 - k) * 3 + (12 - level) * 7) << level << " " << k;
                }
            }
        }
        EXPECT_TRUE(g.AwaitingAnswer());
    }
    // Level 10: 20 ms frames, pause 14 ms plus (38 - k) x 3.
    EXPECT_EQ(CNezumiDokoGame::SwapPauseMs(1, 10), 125);
    EXPECT_EQ(CNezumiDokoGame::SwapPauseMs(34, 10), 26);
    EXPECT_EQ(CNezumiDokoGame::SwapPauseMs(1, 1), 188);
}

TEST(NezumiDokoCore, SwapMovesContentsAndImagesByThePermutation) {
    CNezumiDokoGame g;
    DesignLayout(g);
    g.NewQuestion(2, 3);  // mouse on card 0, cat on card 2
    for (int i = 0; i < 51; ++i) g.Step(nullptr);
    const auto slot4 = [](int n) {
        EXPECT_EQ(n, 16);
        return 4;  // permutation 2: {0, 3, 1, 2}
    };
    g.Step(slot4);  // first frame of the first swap
    EXPECT_EQ(g.ShuffleIndex(), 2);
    EXPECT_EQ(g.CardAt(0).Content, 1);  // from card 0
    EXPECT_EQ(g.CardAt(3).Content, 2);  // from card 2
    EXPECT_EQ(g.CardAt(1).Content, 0);
    // Card image 3 starts near card 2's home and travels to its own.
    const QRect from = g.CardAt(2).Home, own = g.CardAt(3).Home;
    EXPECT_EQ(g.CardAt(3).Bounds.left(), from.left() + (own.left() - from.left()) * 1 / 19);
    for (int r = 1; r < 19; ++r) g.Step(slot4);
    EXPECT_EQ(g.CardAt(3).Bounds, own);
}

TEST(NezumiDokoCore, AnswersInOrderAndNoPartialCredit) {
    CNezumiDokoGame g;
    DesignLayout(g);
    g.NewQuestion(2, 1);
    EXPECT_EQ(g.Choose(0), CNezumiDokoGame::Choice::Ignored);  // during the animation
    RunUntilEvent(g, [](int) { return 1; });
    // Permutation 0 twice: mouse 0 -> 1 -> 2, cat 2 -> 0 -> 1.
    ASSERT_EQ(g.CardAt(2).Content, 1);
    ASSERT_EQ(g.CardAt(1).Content, 2);
    EXPECT_EQ(g.AskedChar(), 1);
    EXPECT_EQ(g.Choose(-1), CNezumiDokoGame::Choice::Ignored);
    EXPECT_EQ(g.Choose(2), CNezumiDokoGame::Choice::AskNext);  // the mouse, right
    EXPECT_EQ(g.Choose(2), CNezumiDokoGame::Choice::Ignored);  // the same card again
    EXPECT_EQ(g.AskedChar(), 2);
    EXPECT_EQ(g.Choose(3), CNezumiDokoGame::Choice::Complete);  // the cat, wrong
    EXPECT_EQ(g.CardAt(3).Answer, 2);
    RunUntilEvent(g, nullptr);
    EXPECT_FALSE(g.AllRight());
    EXPECT_EQ(g.CardAt(2).Verdict, CNezumiDokoGame::Mark::Right);
    EXPECT_EQ(g.CardAt(3).Verdict, CNezumiDokoGame::Mark::Wrong);
    EXPECT_EQ(g.CardAt(1).Verdict, CNezumiDokoGame::Mark::None);
}

TEST(NezumiDokoCore, ResizeDuringAQuestionKeepsTheCardsContents) {
    CNezumiDokoGame g;
    DesignLayout(g);
    g.NewQuestion(2, 2);
    for (int i = 0; i < 60; ++i) g.Step([](int) { return 5; });
    std::array<int, 4> before{};
    for (int c = 0; c < 4; ++c) before[static_cast<size_t>(c)] = g.CardAt(c).Content;
    DesignLayout(g, 1.25);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.CardAt(c).Content, before[static_cast<size_t>(c)]);
        EXPECT_EQ(g.CardAt(c).Home.width(), 200);
    }
    RunUntilEvent(g, [](int) { return 5; });
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.CardAt(c).Bounds, g.CardAt(c).Home);
}

TEST(NezumiDokoCore, CardPictureShowsAnimalAndVerdict) {
    NezumiPictures pictures;
    CNezumiDokoGame::Card card;
    card.Home = QRect(0, 0, 160, 110);
    card.Shown = CNezumiDokoGame::Look::Back;
    card.Content = 1;
    const QImage back = RenderNezumiCard(card, QSize(100, 100), pictures);
    card.Shown = CNezumiDokoGame::Look::FaceWithContent;
    const QImage face = RenderNezumiCard(card, QSize(100, 100), pictures);
    EXPECT_NE(back, face);
    card.Verdict = CNezumiDokoGame::Mark::Wrong;
    const QImage cross = RenderNezumiCard(card, QSize(100, 100), pictures);
    // The cross's diagonals run through the square of side 96 from 7 below the top.
    EXPECT_TRUE(IsColour(cross.pixel(32 + 3, 7 + 3), Qt::red));
    EXPECT_FALSE(IsColour(face.pixel(32 + 3, 7 + 3), Qt::red));
}

TEST(NezumiDokoCore, TimerChainRunsOnlyThePendingTimersStep) {
    platform::ScopedManualOneShots timers;
    CNezumiDokoGame g;
    DesignLayout(g);
    g.NewQuestion(1, 10);
    std::vector<int> delays;
    {
        CNezumiDokoAnimator a(
            g, [](int) { return 0; },
            [&](const CNezumiDokoGame::Outcome& out) { delays.push_back(out.DelayMs); });
        a.RunNow();  // phase 0 at once, then 1000 ms
        ASSERT_EQ(timers.pending().size(), 1u);
        EXPECT_EQ(timers.pending()[0].DelayMs, 1000u);
        EXPECT_EQ(timers.pending()[0].MessageId, platform::WM_USER_BASE + 100);
        const uint32_t first = a.TimerId();
        EXPECT_EQ(timers.pending()[0].Id, first);
        ASSERT_TRUE(timers.fireNext());
        QCoreApplication::processEvents();
        EXPECT_EQ(g.Phase(), 1);
        EXPECT_EQ(g.PhaseStep(), 1);
        ASSERT_EQ(timers.pending().size(), 1u);
        EXPECT_EQ(timers.pending()[0].DelayMs, 40u);

        // A step of an earlier timer that arrives late is ignored.
        platform::PostMessageTo(&a, CNezumiDokoAnimator::WM_ANIMATION_STEP, first);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.PhaseStep(), 1);

        // Cancelled (the result page is shown): the posted step changes nothing.
        const uint32_t pending = a.TimerId();
        a.Cancel();
        EXPECT_TRUE(timers.pending().empty());
        platform::PostMessageTo(&a, CNezumiDokoAnimator::WM_ANIMATION_STEP, pending);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.PhaseStep(), 1);
        a.RunNow();
        EXPECT_EQ(g.PhaseStep(), 2);
        EXPECT_EQ(timers.pending().size(), 1u);
    }
    // Closing the screen during the animation leaves no timer.
    EXPECT_EQ(platform::PendingOneShots(), 0);
    EXPECT_EQ(delays, std::vector<int>({1000, 40, 40}));
}

// --- same figure ---------------------------------------------------------------

TEST(OnajiZukeiCore, LevelTable) {
    const int table[20][7] = {
        {1, 4, 1, 1, 1, 1, 3},   {1, 6, 1, 1, 1, 1, 3},   {1, 8, 1, 3, 3, 1, 3},
        {2, 3, 3, 4, 2, 1, 3},   {1, 16, 1, 7, 3, 2, 3},  {1, 16, 1, 7, 3, 1, 5},
        {2, 4, 4, 7, 3, 1, 5},   {2, 5, 5, 12, 2, 5, 5},  {1, 16, 2, 15, 3, 5, 5},
        {2, 5, 5, 12, 2, 3, 5},  {1, 16, 2, 15, 3, 3, 5}, {2, 5, 5, 12, 2, 1, 5},
        {1, 16, 2, 15, 3, 1, 5}, {2, 6, 6, 17, 3, 5, 5},  {1, 16, 3, 23, 3, 7, 5},
        {2, 6, 6, 17, 3, 3, 5},  {1, 16, 3, 23, 3, 5, 5}, {2, 6, 6, 17, 3, 1, 5},
        {1, 16, 3, 23, 3, 3, 5}, {1, 16, 3, 23, 3, 1, 5},
    };
    for (int level = 1; level <= 20; ++level) {
        const OnajiLevel r = COnajiZukeiGame::LevelRow(level);
        const int* t = table[level - 1];
        EXPECT_EQ(std::vector<int>(
                      {r.Type, r.Across, r.Down, r.Base, r.Extra, r.Differing, r.Candidates}),
                  std::vector<int>(t, t + 7))
            << level;
    }
    EXPECT_EQ(COnajiZukeiGame::LevelRow(0).Across, 4);
    EXPECT_EQ(COnajiZukeiGame::LevelRow(25).Down, 3);
}

TEST(OnajiZukeiCore, CandidatesDifferFromTheModelAsTheLevelSays) {
    std::mt19937 rng(3);
    for (int level = 1; level <= 20; ++level) {
        COnajiZukeiGame g;
        g.Begin(level);
        const OnajiLevel row = g.Row;
        for (int q = 0; q < 15; ++q) {
            const COnajiZukeiGame::Figure before = g.Previous;
            g.NewQuestion(Uniform(rng), Uniform(rng));
            EXPECT_NE(g.Model, before) << level;  // two consecutive models differ
            int filled = 0;
            for (int i = 0; i < 48; ++i) filled += g.Model[static_cast<size_t>(i)] == 1;
            EXPECT_GE(filled, row.Base);
            EXPECT_LT(filled, row.Base + std::max(row.Extra, 1));
            ASSERT_TRUE(g.InUse(g.RightSlot));
            EXPECT_EQ(g.Candidates[static_cast<size_t>(g.RightSlot)], g.Model);
            std::set<COnajiZukeiGame::Figure> shown;
            for (int s = g.FirstSlot; s < g.EndSlot; ++s) {
                const auto& f = g.Candidates[static_cast<size_t>(s)];
                // the figure as the question palette paints it: filled = 1 or 2
                COnajiZukeiGame::Figure look{};
                int changed = 0, lit = 0;
                for (int i = 0; i < 48; ++i) {
                    look[static_cast<size_t>(i)] =
                        f[static_cast<size_t>(i)] == 1 || f[static_cast<size_t>(i)] == 2;
                    changed += f[static_cast<size_t>(i)] >= 2;
                    lit += look[static_cast<size_t>(i)];
                    if (i >= g.CellCount()) {
                        EXPECT_EQ(f[static_cast<size_t>(i)], 0);
                    }
                }
                shown.insert(look);
                if (s == g.RightSlot) continue;
                if (level <= 2) {
                    EXPECT_EQ(lit, 1) << level;
                } else {
                    EXPECT_EQ(changed, row.Differing) << level;
                }
            }
            // every candidate looks different from every other
            EXPECT_EQ(static_cast<int>(shown.size()), row.Candidates) << level;
        }
    }
    EXPECT_EQ(COnajiZukeiGame::LevelRow(15).Differing, 7);
    for (int level : {12, 13, 18, 20}) EXPECT_EQ(COnajiZukeiGame::LevelRow(level).Differing, 1);
}

TEST(OnajiZukeiCore, BrokenRandomSourceStillEndsAndChangesTheModel) {
    COnajiZukeiGame g;
    g.Begin(9);
    const auto zero = [](int) { return 0; };
    g.NewQuestion(zero, zero);
    const auto first = g.Model;
    g.NewQuestion(zero, zero);
    EXPECT_NE(g.Model, first);
}

TEST(OnajiZukeiCore, KeysLabelsAndSweep) {
    COnajiZukeiGame g;
    g.Begin(1);  // three candidates in the middle slots
    EXPECT_EQ(g.SlotForKey(1), 1);
    EXPECT_EQ(g.SlotForKey(3), 3);
    EXPECT_EQ(g.SlotForKey(4), -1);
    EXPECT_EQ(g.SlotForKey(5), -1);
    EXPECT_EQ(g.SlotLabel(1), QStringLiteral("１"));
    EXPECT_EQ(g.SlotLabel(3), QStringLiteral("３"));
    EXPECT_EQ(g.SlotLabel(0), QString());
    EXPECT_EQ(QStringLiteral("正解は %1 でした。").arg(g.SlotLabel(2)),
              QStringLiteral("正解は ２ でした。"));
    g.Begin(6);
    EXPECT_EQ(g.SlotForKey(5), 4);
    EXPECT_EQ(g.SlotLabel(4), QStringLiteral("５"));
    EXPECT_EQ(COnajiZukeiGame::SweepPosition(QPoint(382, 100), QPoint(62, 400), 8),
              QPoint(62, 400));
    EXPECT_EQ(COnajiZukeiGame::SweepPosition(QPoint(382, 100), QPoint(62, 400), 4),
              QPoint(222, 250));
}

TEST(OnajiZukeiCore, DiscSectorsRunCounterClockwiseFromTheRight) {
    COnajiZukeiGame g;
    g.Begin(1);  // disc of four sectors, one ring
    COnajiZukeiGame::Figure f{};
    f[0] = 1;  // sector 0: from 0 to 90 degrees, the upper right quarter
    const QImage img =
        g.RenderFigure(160, f, COnajiZukeiGame::Palette::Question, COnajiZukeiGame::StyleModel);
    EXPECT_TRUE(IsColour(img.pixel(110, 50), QColor(0, 255, 255)));  // aqua
    EXPECT_TRUE(IsColour(img.pixel(110, 110), Qt::black));
    EXPECT_TRUE(IsColour(img.pixel(50, 50), Qt::black));
    // A difference shown in red where the model was filled and this one is empty.
    f[0] = 3;
    const QImage diff =
        g.RenderFigure(160, f, COnajiZukeiGame::Palette::Difference, COnajiZukeiGame::StyleWrong);
    EXPECT_TRUE(IsColour(diff.pixel(110, 50), Qt::red));
    EXPECT_TRUE(IsColour(diff.pixel(2, 80), Qt::red));  // frame of the chosen wrong one
}

TEST(OnajiZukeiCore, GridCellsByRowAndColumn) {
    COnajiZukeiGame g;
    g.Begin(4);  // 3 x 3 grid
    COnajiZukeiGame::Figure f{};
    f[1 * 3 + 2] = 1;  // row 1, column 2
    const QImage img =
        g.RenderFigure(160, f, COnajiZukeiGame::Palette::Question, COnajiZukeiGame::StyleRight);
    // margin 20, cell 40: row 1 column 2 is (100..140, 60..100)
    EXPECT_TRUE(IsColour(img.pixel(120, 80), QColor(0, 255, 255)));
    EXPECT_TRUE(IsColour(img.pixel(80, 80), Qt::black));
    EXPECT_TRUE(IsColour(img.pixel(2, 80), Qt::yellow));
}

// --- next figure ---------------------------------------------------------------

TEST(ZukeiNextCore, QuestionCodesStepTowardsTheAnswer) {
    struct Case {
        int level;
        int answer;
        int direction;
        std::array<int, 3> codes;
    };
    const Case cases[] = {
        {1, 7, 1, {4, 5, 6}},
        {2, 1, -1, {4, 3, 2}},
        {3, 1, 1, {4, 5, 0}},
        {4, 1, -1, {4, 3, 2}},
        {4, 5, -1, {2, 1, 0}},
        {5, 4, 1, {1, 2, 3}},
        {6, 7, -1, {10, 9, 8}},
        // arrows: each direction wraps on its own (code = second * 4 + first)
        {7, 0, 1, {1 * 4 + 1, 2 * 4 + 2, 3 * 4 + 3}},
        {7, 2 * 4 + 3, -1, {1 * 4 + 2, 0 * 4 + 1, 3 * 4 + 0}},
        // four shapes: the turn wraps, the arrangement stays
        {8, 5 * 4 + 1, 1, {5 * 4 + 2, 5 * 4 + 3, 5 * 4 + 0}},
        {8, 2 * 4 + 2, -1, {2 * 4 + 1, 2 * 4 + 0, 2 * 4 + 3}},
    };
    for (const Case& c : cases) {
        auto gen = MakeZukeiNextGenerator(c.level);
        gen->AnswerCode = c.answer;
        gen->Direction = c.direction;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(gen->QuestionCode(k), c.codes[static_cast<size_t>(k)])
                << c.level << " k" << k;
    }
}

TEST(ZukeiNextCore, LevelThreeAnswerOneShowsFourFiveZero) {
    auto gen = MakeZukeiNextGenerator(3);
    int call = 0;
    gen->Random = [&call](int n) { return call++ == 0 ? 1 : n - 1; };  // answer 0 + 1
    gen->NewQuestion(3);
    ASSERT_EQ(gen->AnswerCode, 1);
    EXPECT_EQ(gen->Direction, 1);
    EXPECT_EQ(std::vector<int>({gen->QuestionCode(0), gen->QuestionCode(1), gen->QuestionCode(2)}),
              std::vector<int>({4, 5, 0}));
}

TEST(ZukeiNextCore, FiveDistinctCandidatesWithinTheLevelsRanges) {
    struct Range {
        int answerLow, answerHigh, low, high;
        std::set<int> directions;
    };
    const Range ranges[8] = {
        {4, 10, 1, 10, {1}}, {1, 7, 1, 10, {-1}}, {0, 5, 0, 5, {1}},       {0, 5, 0, 5, {-1}},
        {4, 10, 1, 10, {1}}, {1, 7, 1, 10, {-1}}, {0, 15, 0, 15, {1, -1}}, {0, 23, 0, 23, {1, -1}},
    };
    std::mt19937 rng(8);
    for (int level = 1; level <= 8; ++level) {
        const Range& r = ranges[level - 1];
        auto gen = MakeZukeiNextGenerator(level);
        gen->Random = Uniform(rng);
        std::set<int> directions, answers;
        for (int q = 0; q < 200; ++q) {
            gen->NewQuestion(level);
            directions.insert(gen->Direction);
            answers.insert(gen->AnswerCode);
            EXPECT_GE(gen->AnswerCode, r.answerLow);
            EXPECT_LE(gen->AnswerCode, r.answerHigh);
            ASSERT_GE(gen->AnswerSlot, 0);
            ASSERT_LT(gen->AnswerSlot, 5);
            EXPECT_EQ(gen->Candidates[static_cast<size_t>(gen->AnswerSlot)], gen->AnswerCode);
            const std::set<int> distinct(gen->Candidates.begin(), gen->Candidates.end());
            EXPECT_EQ(distinct.size(), 5u) << level;
            for (int c : gen->Candidates) {
                EXPECT_GE(c, r.low);
                EXPECT_LE(c, r.high);
            }
        }
        EXPECT_EQ(directions, r.directions) << level;
        EXPECT_EQ(static_cast<int>(answers.size()), r.answerHigh - r.answerLow + 1) << level;
    }
    // A source that always says 0 still ends with five different codes.
    auto gen = MakeZukeiNextGenerator(3);
    gen->Random = [](int) { return 0; };
    gen->NewQuestion(3);
    EXPECT_EQ(std::set<int>(gen->Candidates.begin(), gen->Candidates.end()).size(), 5u);
}

TEST(ZukeiNextCore, FourShapesTableTurnsClockwise) {
    const int table[6][4][4] = {
        {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}},
        {{0, 1, 3, 2}, {3, 0, 2, 1}, {2, 3, 1, 0}, {1, 2, 0, 3}},
        {{0, 2, 1, 3}, {1, 0, 3, 2}, {3, 1, 2, 0}, {2, 3, 0, 1}},
        {{0, 2, 3, 1}, {3, 0, 1, 2}, {1, 3, 2, 0}, {2, 1, 0, 3}},
        {{0, 3, 1, 2}, {1, 0, 2, 3}, {2, 1, 3, 0}, {3, 2, 0, 1}},
        {{0, 3, 2, 1}, {2, 0, 1, 3}, {1, 2, 3, 0}, {3, 1, 0, 2}},
    };
    // places 0 top left, 1 top right, 2 bottom left, 3 bottom right; clockwise next place
    const int next[4] = {1, 3, 0, 2};
    for (int a = 0; a < 6; ++a) {
        for (int r = 0; r < 4; ++r) {
            const auto got = CZukeiNextLevel9::Arrangement(a, r);
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(got[static_cast<size_t>(q)], table[a][r][q]) << a << r;
            const auto after = CZukeiNextLevel9::Arrangement(a, r + 1);
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(after[static_cast<size_t>(next[q])], got[static_cast<size_t>(q)])
                    << a << r;
        }
    }
}

TEST(ZukeiNextCore, FiguresDrawWhatTheirCodesSay) {
    const QColor aqua(0, 255, 255);
    // Dots: s = 26, t = 53; dot i at ((i mod 5) * 26 + 17, 106 - (i div 5) * 53 - 13), size 22.
    auto dots = MakeZukeiNextGenerator(1);
    dots->Candidates = {3, 1, 2, 4, 6};
    const QImage three = dots->RenderCandidate(160, QColor(0x66, 0x66, 0x66), 0);
    EXPECT_TRUE(IsColour(three.pixel(2 * 26 + 17 + 11, 93 + 11), aqua));   // third dot
    EXPECT_FALSE(IsColour(three.pixel(3 * 26 + 17 + 11, 93 + 11), aqua));  // no fourth
    const QImage six = dots->RenderCandidate(160, QColor(0x66, 0x66, 0x66), 4);
    EXPECT_TRUE(IsColour(six.pixel(17 + 11, 40 + 11), aqua));  // sixth dot, second row above

    // Six sectors: code 0 fills 0-60 degrees; centre (80, 80), radius 70.
    auto disc = MakeZukeiNextGenerator(3);
    disc->Candidates = {0, 1, 2, 3, 4};
    const QImage sector = disc->RenderCandidate(160, Qt::black, 0);
    EXPECT_TRUE(IsColour(sector.pixel(80 + 40, 80 - 20), aqua));       // 27 degrees
    EXPECT_TRUE(IsColour(sector.pixel(80 + 10, 80 - 50), Qt::black));  // 79 degrees
    EXPECT_TRUE(IsColour(sector.pixel(80 + 40, 80 + 20), Qt::black));  // -27 degrees

    // Ball on the track: square code - 1 holds it.
    auto track = MakeZukeiNextGenerator(5);
    track->Candidates = {1, 10, 2, 3, 4};
    const QImage first = track->RenderCandidate(160, Qt::black, 0);
    // s = 26, x0 = (320 - 286) / 4 = 8, y0 = (160 - 52) / 2 = 54: square 0 at (8, 54)
    EXPECT_TRUE(IsColour(first.pixel(8 + 13, 54 + 13), aqua));
    EXPECT_TRUE(IsColour(first.pixel(8 + 13 * 9 + 13, 54 + 26 + 13), Qt::black));
}

// --- symbol position -------------------------------------------------------------

TEST(ZukeiPosCore, DisplayTimes) {
    struct Case {
        int level, speed, ms;
    };
    for (const Case c : {Case{1, 1, 1300}, Case{1, 6, 650}, Case{9, 1, 5300}, Case{16, 1, 8800},
                         Case{16, 6, 4400}, Case{0, 0, 1300}, Case{17, 9, 4400}})
        EXPECT_EQ(CZukeiPosGame::DisplayMs(c.level, c.speed), c.ms) << c.level << "/" << c.speed;
}

TEST(ZukeiPosCore, SymbolsAndBoards) {
    const QString symbols = QStringLiteral("☆△◎◇□○※＃〒％￥♪≡∑Ω▽");
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(CZukeiPosGame::Symbol(i), symbols.mid(i - 1, 1)) << i;
    EXPECT_EQ(CZukeiPosGame::Symbol(0), QString());
    EXPECT_EQ(CZukeiPosGame::Symbol(17), QString());

    std::mt19937 rng(4);
    struct Case {
        int level, cells, columns;
    };
    for (const Case c : {Case{1, 9, 3}, Case{9, 9, 3}, Case{10, 16, 4}, Case{16, 16, 4}}) {
        CZukeiPosGame g;
        g.Layout(c.level, 480);
        EXPECT_EQ(g.CellCount(), c.cells);
        EXPECT_EQ(g.ColumnCount(), c.columns);
        for (int q = 0; q < 20; ++q) {
            g.NewQuestion(Uniform(rng));
            std::set<int> placed;
            for (int cell = 0; cell < 16; ++cell) {
                const int tag = g.Tag(cell);
                if (cell >= c.cells) {
                    EXPECT_EQ(tag, 0);
                }
                if (tag == 0) continue;
                EXPECT_LE(tag, c.cells);
                placed.insert(tag);
            }
            EXPECT_EQ(static_cast<int>(placed.size()), c.level);  // all different
            EXPECT_EQ(*placed.begin() >= 1, true);
            ASSERT_NE(g.Asked(), 0);
            int right = 0;
            for (int cell = 0; cell < 16; ++cell) right += g.IsRight(cell);
            EXPECT_EQ(right, 1);
        }
    }
}

TEST(ZukeiPosCore, BoardIsSizedFromTheDesignWidthAndNeverGrows) {
    CZukeiPosGame g;
    for (int run = 0; run < 3; ++run) {
        g.Layout(5, 480);
        EXPECT_EQ(g.CellSize(), 160);
        EXPECT_EQ(g.BoardSize(), 488);
    }
    g.Layout(10, 480);
    EXPECT_EQ(g.CellSize(), 120);
    EXPECT_EQ(g.BoardSize(), 490);
    EXPECT_EQ(g.CellRect(5), QRect(1 * 122 + 2, 1 * 122 + 2, 120, 120));
    EXPECT_EQ(g.CellRect(15), QRect(3 * 122 + 2, 3 * 122 + 2, 120, 120));
    EXPECT_TRUE(g.CellVisible(15));
    g.Layout(9, 480);
    EXPECT_FALSE(g.CellVisible(9));
}

// --- appearance order ------------------------------------------------------------

TEST(ZukeiJunCore, PresentationTimes) {
    struct Case {
        int speed, show, gap;
    };
    for (const Case c : {Case{1, 1500, 600}, Case{2, 750, 300}, Case{10, 150, 60}}) {
        CZukeiJunGame g;
        g.NewQuestion(3, c.speed);
        std::vector<int> delays;
        std::vector<CZukeiJunGame::Event> events;
        for (int i = 0; i < 8; ++i) {
            const auto out = g.Step([](int) { return 4; });
            delays.push_back(out.DelayMs);
            events.push_back(out.Happened);
        }
        EXPECT_EQ(delays, std::vector<int>({500, c.show, c.gap, c.show, c.gap, c.show, c.gap, 0}))
            << c.speed;
        EXPECT_EQ(events.back(), CZukeiJunGame::Event::AnswersStart);
        EXPECT_TRUE(g.TakingAnswers());
    }
    EXPECT_EQ(CZukeiJunGame::ShowMs(0), 1500);  // a speed out of range reads as the nearest
    EXPECT_EQ(CZukeiJunGame::GapMs(12), 60);
}

TEST(ZukeiJunCore, NoCellRepeatsWithinFourConsecutiveCircles) {
    client::CRandomGenerator random;
    client::CRandomEx cells(&random, 3, false);
    auto draw = [&cells](int n) { return cells.Random(static_cast<uint32_t>(n)); };
    std::deque<int> recent;
    int circles = 0;
    for (int q = 0; q < 200; ++q) {  // across questions of one run
        CZukeiJunGame g;
        g.NewQuestion(10, 10);
        for (;;) {
            const auto out = g.Step(draw);
            if (out.Happened == CZukeiJunGame::Event::AnswersStart) break;
            if (out.Happened != CZukeiJunGame::Event::ShowCircle) continue;
            ++circles;
            ASSERT_GE(out.Cell, 0);
            ASSERT_LT(out.Cell, 9);
            EXPECT_EQ(std::count(recent.begin(), recent.end(), out.Cell), 0);
            recent.push_back(out.Cell);
            if (recent.size() > 3) recent.pop_front();
        }
    }
    EXPECT_EQ(circles, 2000);
}

TEST(ZukeiJunCore, AnswersJudgedPositionByPosition) {
    CZukeiJunGame g;
    g.NewQuestion(3, 1);
    int v = 0;
    const int order[3] = {2, 7, 4};
    EXPECT_FALSE(g.AddAnswer(2));  // during the presentation
    while (g.Step([&](int) { return order[v++]; }).Happened != CZukeiJunGame::Event::AnswersStart) {
    }
    EXPECT_FALSE(g.AddAnswer(2));
    EXPECT_FALSE(g.AddAnswer(8));
    g.ClearAnswers();  // やり直し
    EXPECT_EQ(g.Answered(), 0);
    EXPECT_FALSE(g.AddAnswer(2));
    EXPECT_FALSE(g.AddAnswer(7));
    EXPECT_TRUE(g.AddAnswer(5));
    EXPECT_TRUE(g.Matches(0));
    EXPECT_TRUE(g.Matches(1));
    EXPECT_FALSE(g.Matches(2));
    EXPECT_FALSE(g.AllRight());
    EXPECT_EQ(g.VerdictDelayMs(), 2500);
    EXPECT_FALSE(g.AddAnswer(1));  // after the verdict
    EXPECT_EQ(g.Step(nullptr).Happened, CZukeiJunGame::Event::QuestionOver);
    EXPECT_EQ(g.Step(nullptr).Happened, CZukeiJunGame::Event::None);

    CZukeiJunGame right;
    right.NewQuestion(1, 1);
    while (right.Step([](int) { return 6; }).Happened != CZukeiJunGame::Event::AnswersStart) {
    }
    EXPECT_TRUE(right.AddAnswer(6));
    EXPECT_TRUE(right.AllRight());
    EXPECT_EQ(right.VerdictDelayMs(), 1000);
}

TEST(ZukeiJunCore, CellsUnderThePointerAndCirclePlaces) {
    const QSize board(480, 480);
    EXPECT_EQ(CZukeiJunGame::CellAt(board, QPoint(0, 0)), 0);
    EXPECT_EQ(CZukeiJunGame::CellAt(board, QPoint(479, 0)), 2);
    EXPECT_EQ(CZukeiJunGame::CellAt(board, QPoint(170, 330)), 7);
    EXPECT_EQ(CZukeiJunGame::CellAt(board, QPoint(480, 10)), -1);
    EXPECT_EQ(CZukeiJunGame::CellAt(board, QPoint(-1, 10)), -1);
    EXPECT_EQ(CZukeiJunGame::CellAt(QSize(481, 481), QPoint(480, 480)), -1);
    EXPECT_EQ(CZukeiJunGame::CircleRect(board, 4), QRect(160 + 16, 160 + 16, 128, 128));

    QImage img(480, 480, QImage::Format_ARGB32);
    QPainter p(&img);
    PaintZukeiJunBoard(p, board, QColor(0, 48, 0), true);
    p.end();
    EXPECT_TRUE(IsColour(img.pixel(240, 240), Qt::black));
    EXPECT_TRUE(IsColour(img.pixel(160, 240), Qt::white));  // line between cells
}
