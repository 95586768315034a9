// Kana picking without widgets: the row table, the mark bits, the score, the
// cells of a page, and the run's countdown and page clock with a fake view.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "client/content/Dbkanahiroi.h"
#include "exercises/run/KanaHiroirun.h"
#include "tests/client/ContentTestDir.h"

using namespace exercises;
using Game = CKanaHiroiGame;

namespace {

// n characters cycling through a target of the あ row and three others.
QString Text(int n) {
    const QString pattern = QStringLiteral("あかさた");
    QString t;
    for (int i = 0; i < n; ++i) t += pattern[i % 4];
    return t;
}

TEST(KanaHiroiTables, RowsAndThePageTime) {
    const char* names[4] = {"あ行", "か行", "さ行", "た行"};
    const char* commas[4] = {"あ,い,う,え,お", "か,き,く,け,こ", "さ,し,す,せ,そ",
                             "た,ち,つ,て,と"};
    const char* ideo[4] = {"あ、い、う、え、お", "か、き、く、け、こ", "さ、し、す、せ、そ",
                           "た、ち、つ、て、と"};
    const char* targets[4] = {"あいうえお", "かきくけこ", "さしすせそ", "たちつてと"};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(Game::RowName(r), QString::fromUtf8(names[r - 1]));
        EXPECT_EQ(Game::RowLetters(r), QString::fromUtf8(commas[r - 1]));
        EXPECT_EQ(Game::RowLettersIdeographic(r), QString::fromUtf8(ideo[r - 1]));
        EXPECT_EQ(Game::RowTargets(r), QString::fromUtf8(targets[r - 1]));
    }
    EXPECT_EQ(Game::RowName(0), QStringLiteral("あ行"));
    EXPECT_EQ(Game::RowName(7), QStringLiteral("た行"));
    // A page lasts 5 x (12 - Speed) seconds: 55 s at Speed 1, 10 s at Speed 10.
    for (int speed = 1; speed <= 10; ++speed)
        EXPECT_EQ(Game::TicksPerPage(speed, 1000), 5 * (12 - speed)) << speed;
    EXPECT_EQ(Game::TicksPerPage(0, 1000), 55);
    EXPECT_EQ(Game::TicksPerPage(15, 1000), 10);
}

TEST(KanaHiroiTables, MarkBitsSecondTouchAndScore) {
    Game g;
    g.Load(QStringLiteral("あかいさう"), 1);
    EXPECT_EQ(g.Count(), 3);
    const uint8_t marks[5] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.Mark(i), marks[i]) << i;
    g.Toggle(0);
    g.Toggle(1);
    EXPECT_EQ(g.Mark(0), 3) << "hit";
    EXPECT_EQ(g.Mark(1), 2) << "wrong touch";
    g.Toggle(2);
    g.Toggle(2);
    EXPECT_EQ(g.Mark(2), 1) << "a second touch takes the first back";
    EXPECT_FALSE(g.Toggle(5));
    EXPECT_EQ(g.Hits(), 1);
    EXPECT_EQ(g.Misses(), 1);
    EXPECT_EQ(g.Score(), 0);  // (1 - 1) x 100 / 3

    // (hits - misses) x 100 / targets, at least 0.
    struct Case {
        int hits, misses, score;
    };
    const Case cases[] = {{40, 0, 100}, {30, 10, 50}, {10, 0, 25}, {5, 20, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        Game h;
        h.Load(Text(160), 1);  // 40 targets
        ASSERT_EQ(h.Count(), 40);
        for (int i = 0; i < c.hits; ++i) h.Toggle(i * 4);
        for (int i = 0; i < c.misses; ++i) h.Toggle(i * 4 + 1);
        EXPECT_EQ(h.Score(), c.score) << c.hits << "/" << c.misses;
    }
    // A text without a target of the row scores 0 instead of dividing by zero.
    Game none;
    none.Load(QStringLiteral("かさた"), 1);
    none.Toggle(0);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Score(), 0);
}

TEST(KanaHiroiTables, PagesAndTheCellUnderATouch) {
    Game g;
    g.Load(Text(280), 1);
    EXPECT_EQ(g.Pages(), 5);
    g.Load(Text(281), 1);
    EXPECT_EQ(g.Pages(), 6);
    g.Load(Text(100), 1);
    // 720 x 602: cells 90 x 86; column 0 at the right edge, rows from the top.
    EXPECT_EQ(g.CellAt(720, 602, 719, 0), 0);
    EXPECT_EQ(g.CellAt(720, 602, 719, 86 * 6 + 5), 6);
    EXPECT_EQ(g.CellAt(720, 602, 720 - 90 - 1, 0), 7);
    EXPECT_EQ(g.CellAt(720, 602, 5, 86 * 6 + 5), 55);
    EXPECT_EQ(g.CellAt(720, 705, 5, 702), -1) << "below the seventh row (705 / 7 = 100)";
    g.PageStart = 56;
    EXPECT_EQ(g.CellAt(720, 602, 719, 0), 56);
    EXPECT_EQ(g.CellAt(720, 602, 719 - 90 * 7, 86 * 2), -1) << "past the end of the text";
}

struct FakeView : CKanaHiroiRun::IView {
    void ShowCountdown(int v) override { counts.push_back(v); }
    void HideCountdown() override { ++hidden; }
    void ShowPage(int ticks) override { pages.push_back(ticks); }
    void ShowTicks(int t) override { ticks = t; }
    void ShowCell(int i) override { cells.push_back(i); }
    std::vector<int> counts, pages, cells;
    int hidden = 0, ticks = -1;
};

class KanaRun : public ::testing::Test {
protected:
    void SetUp() override {
        run.AttachTimers(&countdown, &clock);
        run.OnFinished = [this] { ++finished; };
    }
    void CountDown() {
        for (int i = 0; i < 5; ++i) run.CountdownTick();
    }
    QTimer countdown, clock;
    FakeView view;
    CKanaHiroiRun run{&view};
    int finished = 0;
};

}  // namespace

TEST_F(KanaRun, CountdownTwoBlankSecondsThenThreeTwoOne) {
    run.Begin(Text(280), 1, 10);
    EXPECT_EQ(countdown.interval(), 1000);
    EXPECT_FALSE(run.Touch(720, 602, 719, 0)) << "no touch during the countdown";
    EXPECT_FALSE(run.Next());
    for (int i = 0; i < 4; ++i) run.CountdownTick();
    EXPECT_EQ(view.counts, (std::vector<int>{0, 0, 3, 2, 1}));
    EXPECT_EQ(view.hidden, 0);
    run.CountdownTick();
    EXPECT_EQ(view.hidden, 1);
    EXPECT_FALSE(countdown.isActive());
    EXPECT_TRUE(run.Playing());
    EXPECT_EQ(run.Game().Count(), 70);
    EXPECT_EQ(view.pages, std::vector<int>{10});
    EXPECT_EQ(clock.interval(), 1000);
}

TEST_F(KanaRun, FivePagesEachUntilItsTimeOrNext) {
    run.Begin(Text(280), 1, 1);
    CountDown();
    ASSERT_EQ(run.TicksPerPage(), 55);
    // Page 1 runs its 55 seconds; a touch after the time is up does nothing.
    EXPECT_TRUE(run.Touch(720, 602, 719, 0));
    EXPECT_EQ(view.cells, std::vector<int>{0});
    for (int t = 0; t < 54; ++t) run.ClockTick();
    EXPECT_EQ(view.ticks, 1);
    EXPECT_EQ(run.Page(), 0);
    run.ClockTick();
    EXPECT_EQ(run.Page(), 1);
    EXPECT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(view.ticks, 0);
    // Pages 2-4 end with "次へ"; a touch on page 2 marks character 56.
    EXPECT_TRUE(run.Touch(720, 602, 719, 0));
    EXPECT_EQ(view.cells.back(), 56);
    for (int p = 1; p < 4; ++p) ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Page(), 4);
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(run.Next());  // the fifth page: the result at once
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run.Playing());
    EXPECT_FALSE(run.Next());
    EXPECT_FALSE(run.Touch(720, 602, 719, 0));
    EXPECT_EQ(run.Game().Hits(), 2);
}

TEST_F(KanaRun, AStoppedRunCountsNothing) {
    run.Begin(Text(60), 2, 5);
    CountDown();
    run.Stop();
    EXPECT_FALSE(clock.isActive());
    EXPECT_FALSE(run.Touch(720, 602, 719, 0));
    EXPECT_FALSE(run.Next());
    run.ClockTick();
    EXPECT_EQ(finished, 0);
}

// The six texts that come with the program, played as a patient would: five
// full pages of 56 (the last cell of each page holds a character), "次へ" on
// the fifth shows the result, and every row has targets enough to score by.
TEST_F(KanaRun, EveryBuiltInTextPlaysFiveFullPages) {
    ScopedWorkDir dir;
    ASSERT_TRUE(dir.ok());
    client::CDBKanahiroi store;
    ASSERT_EQ(store.Load(), 0);
    ASSERT_EQ(store.Texts.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        for (int row = 1; row <= 4; ++row) {
            SCOPED_TRACE(testing::Message() << "text " << k + 1 << " row " << row);
            const int before = finished;
            run.Begin(QString::fromStdString(store.Texts[k]), row, 1);
            CountDown();
            EXPECT_EQ(run.Game().Pages(), 5);
            EXPECT_GE(run.Game().Count(), 10);
            for (int page = 0; page < 5; ++page) {
                ASSERT_EQ(run.Page(), page);
                // The seventh row of the eighth column, at the left: cell 55 of the page.
                EXPECT_TRUE(run.Touch(720, 602, 5, 86 * 6 + 5));
                EXPECT_EQ(view.cells.back(), page * 56 + 55);
                EXPECT_EQ(finished, before);
                ASSERT_TRUE(run.Next());
            }
            EXPECT_EQ(finished, before + 1);
        }
    }
}
