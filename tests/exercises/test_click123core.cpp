#include <gtest/gtest.h>

#include <QRect>
#include <random>

#include "exercises/core/Click123.h"

using exercises::CClick123Game;

namespace {

CClick123Game::Draw Uniform(std::mt19937& rng) {
    return
        [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
}

}  // namespace

TEST(Click123Core, LevelsGiveCountSizeRangeAndNoOverlapInsideArea) {
    struct Case {
        int level, count, minD, maxD;
    };
    const Case cases[] = {
        {1, 5, 100, 160}, {2, 10, 80, 160}, {5, 25, 60, 160}, {6, 30, 40, 100}, {10, 50, 40, 100}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            CClick123Game game;
            ASSERT_TRUE(game.Layout(c.level, 924, 628, 100, Uniform(rng), Uniform(rng))) << c.level;
            ASSERT_EQ(game.Count(), c.count);
            for (int i = 0; i < game.Count(); ++i) {
                const auto& a = game.Circles[i];
                const int d = a.Diameter();
                EXPECT_GE(d, c.minD) << "level " << c.level;
                EXPECT_LE(d, c.maxD) << "level " << c.level;
                EXPECT_GE(a.Left, 20);
                EXPECT_GE(a.Top, 20);
                EXPECT_LE(a.Left + d, 924 - 20);
                EXPECT_LE(a.Top + d, 628 - 20);
                for (int j = 0; j < i; ++j) {
                    const auto& b = game.Circles[j];
                    EXPECT_FALSE(QRect(a.Left, a.Top, d, d)
                                     .intersects(QRect(b.Left, b.Top, b.Diameter(), b.Diameter())))
                        << "circles " << i << " and " << j << " overlap at level " << c.level;
                }
            }
        }
    }
}

TEST(Click123Core, MinimumPercentPerLevel) {
    EXPECT_EQ(CClick123Game::MinPercent(1), 100);
    EXPECT_EQ(CClick123Game::MinPercent(2), 75);
    EXPECT_EQ(CClick123Game::MinPercent(3), 66);
    EXPECT_EQ(CClick123Game::MinPercent(4), 62);
    EXPECT_EQ(CClick123Game::MinPercent(5), 60);
    EXPECT_EQ(CClick123Game::MinPercent(6), 0);
}

TEST(Click123Core, StuckLayoutStartsOverWithEmptyBoard) {
    // The first circle lands at the top left; then every attempt lands on it
    // until the layout gives up and starts over, after which positions spread.
    int calls = 0;
    bool stuck = true;
    std::mt19937 rng(3);
    auto positions = [&](int n) {
        ++calls;
        if (stuck) {
            // 1 circle placed with 2 calls, then 10002 failing attempts of 2 calls each.
            if (calls > 2 + 2 * 10002) stuck = false;
            return 0;
        }
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    auto sizes = [](int) { return 2; };  // level 1: 100 %
    CClick123Game game;
    ASSERT_TRUE(game.Layout(1, 924, 628, 100, positions, sizes));
    EXPECT_EQ(game.Restarts, 1);
    ASSERT_EQ(game.Count(), 5);
    EXPECT_EQ(game.Circles[0].Left, 20);  // the restart placed circle 0 again at the corner
    for (int i = 1; i < 5; ++i) EXPECT_NE(game.Circles[i].Left + game.Circles[i].Top, 40);
}

TEST(Click123Core, BoardTooSmallGivesUpInsteadOfLooping) {
    std::mt19937 rng(1);
    CClick123Game game;
    EXPECT_FALSE(game.Layout(10, 140, 140, 100, Uniform(rng), Uniform(rng)));
}

TEST(Click123Core, TouchOnRadiusHitsAndWrongCircleChangesNothing) {
    CClick123Game game;
    game.Circles = {{100, 100, 50}, {300, 100, 50}, {500, 100, 50}};
    // Circle 1 centre (150, 150): exactly on the radius to the right.
    EXPECT_EQ(game.TouchAt(QPoint(200, 150)), CClick123Game::Touch::Hit);
    EXPECT_EQ(game.Progress, 1);
    // Circle 3 while 2 is due: wrong, nothing advances.
    EXPECT_EQ(game.TouchAt(QPoint(550, 150)), CClick123Game::Touch::Wrong);
    EXPECT_EQ(game.Progress, 1);
    // Just beyond the radius of circle 2, the removed circle 1 and empty space: nothing.
    EXPECT_EQ(game.TouchAt(QPoint(401, 150)), CClick123Game::Touch::None);
    EXPECT_EQ(game.TouchAt(QPoint(150, 150)), CClick123Game::Touch::None);
    EXPECT_EQ(game.TouchAt(QPoint(10, 10)), CClick123Game::Touch::None);
    EXPECT_EQ(game.TouchAt(QPoint(350, 150)), CClick123Game::Touch::Hit);
    EXPECT_EQ(game.TouchAt(QPoint(550, 150)), CClick123Game::Touch::Hit);
    EXPECT_TRUE(game.Finished());
    EXPECT_EQ(game.TouchAt(QPoint(550, 150)), CClick123Game::Touch::None);
}

TEST(Click123Core, LevelOutsideOneToTenReadsAsTheNearest) {
    struct Case {
        int level, count;
    };
    // Level 1 has 5 circles and level 10 has 50.
    const Case cases[] = {{0, 5}, {-3, 5}, {1, 5}, {10, 50}, {11, 50}, {100000, 50}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        CClick123Game game;
        ASSERT_TRUE(game.Layout(c.level, 924, 628, 100, Uniform(rng), Uniform(rng))) << c.level;
        EXPECT_EQ(game.Count(), c.count) << c.level;
        EXPECT_FALSE(game.Finished()) << c.level;
    }
}
