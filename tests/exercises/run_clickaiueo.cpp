// Kana-order clicking without widgets: the row table and courses against
// their published values, the scattering rules and bound, and whole runs
// through a fake view.
#include <gtest/gtest.h>

#include <QRect>
#include <random>
#include <vector>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/ClickAiueo.h"
#include "exercises/run/ClickAiueorun.h"
#include "platform/Clock.h"

using namespace exercises;
using Touch = CClickAiueoGame::Touch;

namespace {

// Both pointers must be set before Begin, because HideRow and ShowRow use them without a check.
struct FakeView : CClickAiueoRun::IView {
    void HideRow() override {
        ++hides;
        // Once true this stays true, so a single hide with the stopwatch running is still seen at
        // the end of a whole run.
        clockRanWhileHidden = clockRanWhileHidden || stopwatch->IsRunning();
    }
    // ShowRow is given no row number and asks the run for it, so the run must already stand on the
    // new row when it calls.
    void ShowRow() override { rows.push_back(run->Row()); }
    void EraseItem(int item) override { erased.push_back(item); }
    void PlaySound(bool correct) override { (correct ? right : wrong)++; }

    client::CTimeCount* stopwatch = nullptr;
    CClickAiueoRun* run = nullptr;
    int hides = 0;
    bool clockRanWhileHidden = false;
    std::vector<int> rows;
    std::vector<int> erased;
    int right = 0;
    int wrong = 0;
};

QPoint Centre(const AiueoItem& it) { return {it.Left + it.Radius, it.Top + it.Radius}; }

// The run works with real game logic here. Chance comes from a seeded engine and time from a fake
// clock, so neither varies between two executions of the same build.
class ClickAiueoRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is shared by the whole class and not by one generator. It answers a draw with
        // 0 to n - 1, so n must be at least 1. The lambda holds this fixture's address and must
        // not outlive it.
        client::CRandomGenerator::SetSource(
            [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); });
        view.stopwatch = &stopwatch;
        // The view is declared before the run, which takes its address, so the link back to the
        // run can only be made here.
        view.run = &run;
        run.OnFinished = [this] { ++finished; };
        run.OnLayoutFailed = [this] { ++failed; };
    }
    // Removes the lambda before the fixture it points to is destroyed; a later test that draws
    // would otherwise call into a dead object.
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    // Clicks the due items of the current row in order.
    void ClickRow() {
        // The copy is needed because the hit on the last item moves the run straight on to the
        // next row, which replaces the game's items while this loop is still walking them.
        const auto items = run.Game().Items;
        for (const AiueoItem& it : items) ASSERT_EQ(run.Click(Centre(it)), Touch::Hit);
    }

    std::mt19937 engine{20261215u};
    platform::ScopedFakeClock clock{1000};
    client::CRandomGenerator random;
    client::CTimeCount stopwatch;
    FakeView view;
    CClickAiueoRun run{&random, &stopwatch, &view};
    int finished = 0;
    int failed = 0;
    const QSize picture{784, 628};
};

}  // namespace

TEST(ClickAiueoTable, RowsAndCoursesAsPublished) {
    // The index is the row number. Rows 0-14 hold five items of one character, rows 15-26 three
    // items of two characters, which is where the limit of 15 in the checks below comes from.
    const char16_t* const rows[27] = {
        u"あいうえお",   u"かきくけこ",   u"さしすせそ",   u"たちつてと",   u"なにぬねの",
        u"はひふへほ",   u"まみむめも",   u"やいゆえよ",   u"らりるれろ",   u"わいうえを",
        u"がぎぐげご",   u"ざじずぜぞ",   u"だぢづでど",   u"ばびぶべぼ",   u"ぱぴぷぺぽ",
        u"きゃきゅきょ", u"しゃしゅしょ", u"ちゃちゅちょ", u"にゃにゅにょ", u"ひゃひゅひょ",
        u"みゃみゅみょ", u"りゃりゅりょ", u"ぎゃぎゅぎょ", u"じゃじゅじょ", u"ぢゃぢゅぢょ",
        u"びゃびゅびょ", u"ぴゃぴゅぴょ"};
    for (int r = 0; r < 27; ++r) {
        EXPECT_EQ(CClickAiueoGame::RowText(r), QString::fromUtf16(rows[r])) << r;
        EXPECT_EQ(CClickAiueoGame::ItemCount(r), r < 15 ? 5 : 3) << r;
        EXPECT_EQ(CClickAiueoGame::CharsPerItem(r), r < 15 ? 1 : 2) << r;
    }
    // With two characters to an item, item i starts at character 2 x i: item 2 of row 26 is
    // characters 4 and 5, ぴょ.
    EXPECT_EQ(CClickAiueoGame::ItemText(15, 0), QStringLiteral("きゃ"));
    EXPECT_EQ(CClickAiueoGame::ItemText(26, 2), QStringLiteral("ぴょ"));
    EXPECT_EQ(CClickAiueoGame::ItemText(0, 4), QStringLiteral("お"));
    // One past the last row, and one past the last item of a row, give an empty text.
    EXPECT_TRUE(CClickAiueoGame::RowText(27).isEmpty());
    EXPECT_TRUE(CClickAiueoGame::ItemText(0, 5).isEmpty());

    // Level 1 plays rows 0-9, level 2 rows 10-26; others read as the nearest.
    const struct {
        // The end is exclusive: level 1 has 10 - 0 = 10 rows and level 2 has 27 - 10 = 17.
        int level, first, end;
    } courses[] = {{1, 0, 10}, {2, 10, 27}, {0, 0, 10}, {-3, 0, 10}, {3, 10, 27}, {99, 10, 27}};
    for (const auto& c : courses) {
        EXPECT_EQ(CClickAiueoGame::FirstRow(c.level), c.first) << c.level;
        EXPECT_EQ(CClickAiueoGame::EndRow(c.level), c.end) << c.level;
    }
    EXPECT_EQ(CClickAiueoGame::CourseName(1), QStringLiteral("【初級】　あ～ん"));
    EXPECT_EQ(CClickAiueoGame::CourseName(2), QStringLiteral("【上級】　が～ぴょ"));
}

TEST_F(ClickAiueoRun, CirclesStayTenApartAndInsideTheEdges) {
    // This game stands apart from the fixture's run and gets its draws passed in directly, so the
    // layout rules are checked without clicks or a view.
    CClickAiueoGame game;
    const auto draw = [this](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(engine);
    };
    for (int k = 0; k < 300; ++k) {
        // 300 rounds go through the 27 rows eleven times and then repeat rows 0-2, so both row
        // sizes are scattered many times.
        const int row = k % 27;
        ASSERT_TRUE(game.Scatter(row, picture, 80, draw)) << k;
        ASSERT_EQ(static_cast<int>(game.Items.size()), CClickAiueoGame::ItemCount(row));
        for (size_t i = 0; i < game.Items.size(); ++i) {
            const AiueoItem& a = game.Items[i];
            EXPECT_GE(a.Left, 20);
            EXPECT_GE(a.Top, 20);
            // 160 is the diameter for radius 80. In a picture of 784 x 628 this leaves Left the
            // range 20 to 594 and Top the range 20 to 438.
            EXPECT_LE(a.Left + 160, picture.width() - 30);
            EXPECT_LE(a.Top + 160, picture.height() - 30);
            // Starting at i + 1 compares each pair once and never an item with itself.
            for (size_t j = i + 1; j < game.Items.size(); ++j) {
                const AiueoItem& b = game.Items[j];
                // Apart in x or in y by a diameter and 10 pixels.
                EXPECT_TRUE(std::abs(a.Left - b.Left) >= 170 || std::abs(a.Top - b.Top) >= 170)
                    << k << ' ' << i << ' ' << j;
            }
        }
    }
}

TEST_F(ClickAiueoRun, LevelOnePlaysTheTenRowsThenFinishes) {
    // Beginning at a tick other than zero shows that the result is a difference of times and not
    // the clock's reading.
    clock.setTick(5000);
    ASSERT_TRUE(run.Begin(1, picture, 80));
    EXPECT_TRUE(run.Playing());
    for (int r = 0; r < 10; ++r) {
        ASSERT_EQ(run.Row(), r);
        ASSERT_EQ(run.Game().Items.size(), 5u);
        // The second passes while the row is on view; the clicks themselves take no fake time. Ten
        // rows therefore come to 10 x 1000 ms.
        clock.advance(1000);
        ClickRow();
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(run.Playing());
    // RowsDone counts the last row as well, although no further row is shown after it.
    EXPECT_EQ(run.RowsDone(), 10);
    EXPECT_EQ(view.rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(view.right, 50);
    EXPECT_EQ(view.wrong, 0);
    EXPECT_FALSE(view.clockRanWhileHidden) << "the scattering is not timed";
    EXPECT_EQ(stopwatch.Stop(), 10000u);
    // After the end nothing counts.
    EXPECT_EQ(run.Click(Centre(run.Game().Items[0])), Touch::None);
    EXPECT_EQ(finished, 1);
}

TEST_F(ClickAiueoRun, LevelTwoRunsFromGaToPyo) {
    ASSERT_TRUE(run.Begin(2, picture, 80));
    EXPECT_EQ(CClickAiueoGame::RowText(run.Row()), QStringLiteral("がぎぐげご"));
    while (run.Playing()) ClickRow();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run.RowsDone(), 17);
    ASSERT_EQ(view.rows.size(), 17u);
    EXPECT_EQ(view.rows.front(), 10);
    EXPECT_EQ(view.rows.back(), 26);
    EXPECT_EQ(CClickAiueoGame::RowText(view.rows.back()), QStringLiteral("ぴゃぴゅぴょ"));
    // Rows 10-14 have five items and rows 15-26 have three: 25 + 36 = 61 hits, each with its
    // sound.
    EXPECT_EQ(view.right, 5 * 5 + 12 * 3);
}

TEST_F(ClickAiueoRun, OutOfOrderErasedAndBackgroundClicks) {
    ASSERT_TRUE(run.Begin(1, picture, 80));
    // Positions are kept from before the first hit, so the place of an erased item can be clicked
    // again.
    const auto items = run.Game().Items;
    // A later item: the wrong sound, nothing else.
    EXPECT_EQ(run.Click(Centre(items[3])), Touch::Wrong);
    EXPECT_EQ(view.wrong, 1);
    EXPECT_EQ(run.Game().Next, 0);
    EXPECT_TRUE(view.erased.empty());
    ASSERT_EQ(run.Click(Centre(items[0])), Touch::Hit);
    EXPECT_EQ(view.erased, std::vector<int>{0});
    // The erased item and a point outside every circle do nothing.
    EXPECT_EQ(run.Click(Centre(items[0])), Touch::None);
    // The point lies 78 pixels from the centre on both axes, about 110 in a straight line, which
    // is more than the radius of 80.
    const QPoint corner(items[1].Left + 2, items[1].Top + 2);  // in the square, not the circle
    EXPECT_EQ(run.Click(corner), Touch::None);
    // Neither sound was played for the two idle clicks: the counters still show the one wrong and
    // the one right click from before.
    EXPECT_EQ(view.wrong, 1);
    EXPECT_EQ(view.right, 1);
    EXPECT_EQ(run.Game().Next, 1);
    // The edge of the circle counts.
    EXPECT_EQ(run.Click({items[1].Left + 160, items[1].Top + 80}), Touch::Hit);
}

TEST_F(ClickAiueoRun, TooSmallAPictureEndsWithTheFailureNotALoop) {
    // Not even one circle fits: refused at once.
    EXPECT_FALSE(run.Begin(1, QSize(200, 600), 80));
    // At a width of 200, Left would have to be at least 20 and at most 200 - 30 - 160 = 10, so no
    // position exists.
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(run.Playing());
    EXPECT_EQ(run.Click({100, 100}), Touch::None);

    // One fits, five never do: the bounded draws give up.
    int draws = 0;
    // Takes the place of the fixture's source in order to count the draws. It refers to a local
    // variable, so nothing may draw through it once the test body has returned; TearDown then
    // clears it.
    client::CRandomGenerator::SetSource([this, &draws](int n) {
        ++draws;
        return std::uniform_int_distribution<int>(0, n - 1)(engine);
    });
    // In 400 x 400, Left and Top each run from 20 to 210. A span of 190 has room for two positions
    // 170 apart per axis, so at most 2 x 2 = 4 circles can be placed and the fifth cannot.
    EXPECT_FALSE(run.Begin(1, QSize(400, 400), 80));
    EXPECT_EQ(failed, 2);
    EXPECT_FALSE(run.Playing());
    // Tells this failure from the one above: positions were really tried before the run gave up.
    EXPECT_GT(draws, 0);
    EXPECT_EQ(finished, 0);

    // The three items of a contracted row fit where five do not.
    CClickAiueoGame game;
    const auto draw = [this](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(engine);
    };
    // The 20 extra pixels of height widen the range of Top to 210, still only two places 170
    // apart. Three circles can fit and five cannot, so the item count alone decides.
    EXPECT_TRUE(game.Scatter(15, QSize(400, 420), 80, draw));
    EXPECT_FALSE(game.Scatter(0, QSize(400, 420), 80, draw));
    // A failed scatter leaves no items behind, neither those of row 15 from the call before nor a
    // partly placed row.
    EXPECT_TRUE(game.Items.empty());
}
