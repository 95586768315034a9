// The vertical label: its grid from the hint or the size, line breaking and pages.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cstdlib>

#include "client/components/Labeltate.h"
#include "platform/Colors.h"

using namespace client;

namespace {

// Checks the vertical label through its results: the grid it computes, the start index of each
// page and the pixels it paints. Each test builds its own label and sets size, font height and
// hint before asking for a result, since the grid follows from them. A usable hint fixes rows and
// columns and spreads the spare height: 500 - 7 × 70 leaves 10 pixels, one for each row. Painting
// is checked by counting bright pixels in an area, so no exact image is needed.
TEST(LabelTate, GridFromHintOrSize) {
    TLabelTate label;
    label.resize(70, 500);
    label.SetFontHeight(70);
    label.SetHint("7,1");
    TLabelTate::Grid g = label.ComputeGrid();
    EXPECT_EQ(g.cell, 70);
    EXPECT_EQ(g.rows, 7);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.rowGap, 1);
    EXPECT_EQ(g.columnGap, 0);

    label.resize(35, 530);
    label.SetFontHeight(35);
    // None of these hints is a usable pair of whole numbers, so the grid comes from the size
    // instead: 530 / 35 gives 15 rows, and the 5 pixels left over are too few for a row gap.
    for (const char* hint : {"", "15.1", "x,3"}) {
        SCOPED_TRACE(hint);
        label.SetHint(hint);
        g = label.ComputeGrid();
        EXPECT_EQ(g.rows, 15);
        EXPECT_EQ(g.columns, 1);
        EXPECT_EQ(g.rowGap, 0);
    }
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
        TLabelTate shown;
        shown.resize(210, 500);
        shown.SetFontHeight(66);
        shown.SetHint("7,3");
        shown.SetColor(platform::clBlack);
        shown.SetFontColor(platform::clWhite);
        shown.SetCaption(QStringLiteral("猿も木から落ちる。「急がば回れ」ー（abc）"));
        shown.grab().save(QString(dir) + "/labeltate.png");
    }
}

TEST(LabelTate, PagesFollowTheColumnRules) {
    TLabelTate label;
    label.resize(70, 500);
    label.SetFontHeight(70);
    label.SetHint("7,1");
    struct Case {
        const char* text;
        std::vector<int> starts;
    } cases[] = {
        {"あいうえおかきくけ", {0, 7}},
        {"あいうえおかき。け", {0, 6}},  // the 7th moves on before a "。"
        {"あいうえおか「け", {0, 6}},    // "「" never takes the last cell
        {"あいうえおかき", {0}},
        {"あいう＄えおかきくけこさし", {0}},
        {"あ＃いうえおかきくけ", {0, 2, 9}},
    };
    // One vector serves all cases, so CalcPageInfo has to replace the old contents rather than
    // append to them.
    std::vector<int> starts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(label.CalcPageInfo(QString::fromUtf8(c.text), starts),
                  static_cast<int>(c.starts.size()));
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(LabelTate, DrawsOnlyWhatFits) {
    TLabelTate label;
    label.resize(40, 80);
    label.SetFontHeight(40);
    label.SetHint("2,1");
    label.SetColor(platform::clBlack);
    label.SetFontColor(platform::clWhite);
    // Counts bright pixels in the 40-pixel cell that begins at top. It grabs the label anew on
    // each call, so it sees the caption and offset set just before.
    auto lit = [&label](int top) {
        const QImage img = label.grab().toImage();
        int n = 0;
        for (int y = top; y < top + 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (img.pixelColor(x, y).red() > 128) ++n;
        return n;
    };
    label.SetCaption("漢字");
    EXPECT_GT(lit(0), 30);
    EXPECT_GT(lit(40), 30);
    label.SetCaption("漢。");
    EXPECT_GT(lit(0), 30);
    label.SetCaption("漢字仮名");
    // Offset 9 lies past the four characters, so nothing is left to paint.
    label.SetCaptionOffset(9);
    EXPECT_EQ(lit(0) + lit(40), 0);
}

// Column ends past the last column: the grid's left of its one column stays empty.
TEST(LabelTate, ColumnEndsPastTheLastColumnDrawNothingOutsideIt) {
    TLabelTate label;
    label.resize(80, 80);
    label.SetFontHeight(40);
    label.SetHint("2,1");
    label.SetColor(platform::clBlack);
    label.SetFontColor(platform::clWhite);
    for (const char* caption : {"漢＃字", "漢＃＃字", "漢＃＃＃字仮"}) {
        SCOPED_TRACE(caption);
        label.SetCaption(QString::fromUtf8(caption));
        const QImage img = label.grab().toImage();
        int right = 0;
        int left = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (img.pixelColor(x, y).red() > 128) ++(x >= 40 ? right : left);
        EXPECT_GT(right, 30);
        EXPECT_EQ(left, 0);
    }
    std::vector<int> starts;
    // The ＃ at 1 and 2 together turn the page once, so the second page begins at 字, index 3, with
    // no empty page between.
    EXPECT_EQ(label.CalcPageInfo(QStringLiteral("漢＃＃字"), starts), 2);
    EXPECT_EQ(starts, (std::vector<int>{0, 3}));
}

}  // namespace
