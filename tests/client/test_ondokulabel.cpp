// Layout of reading texts: notation, line breaking, ruby and pages.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "client/components/Ondokulabel.h"
#include "platform/Cp932.h"

using namespace client;

namespace {

std::string S(const char* utf8) { return platform::ToCp932(utf8); }

std::vector<std::string> Cols(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(S(s));
    return out;
}

// 20-pixel characters: CharSize 20, RubySize 10, pitch 35; five characters a
// column and three columns a page.
class OndokuLayout : public ::testing::Test {
protected:
    void SetUp() override {
        label.resize(115, 130);
        label.SetFontHeight(20);
    }
    void Lay(std::vector<std::string> lines) { label.SetStringList(lines); }
    TOndokuLabel label;
};

TEST_F(OndokuLayout, NotationIsReducedToWhatIsShown) {
    Lay({"題名", "作者", "-------------------------------------------------------",
         "【テキスト中に現れる記号について】", "《》：ルビ",
         "-------------------------------------------------------", "本文［＃「本文」に傍点］です",
         "［あ］と終［＃］", "吾輩《わがはい》は猫", "ひらがな漢字々《かんじじ》", "abc def《x》",
         "｜ひらがな《ルビ》"});
    EXPECT_EQ(label.SourceLines,
              Cols({"題名", "作者", "本文です", "［あ］と終［＃］", "｜吾輩《わがはい》は猫",
                    "ひらがな｜漢字々《かんじじ》", "abc ｜def《x》", "｜ひらがな《ルビ》"}));
    EXPECT_EQ(label.CharsPerColumn, 5);
    EXPECT_EQ(label.ColumnsPerPage, 3);
}

TEST_F(OndokuLayout, ColumnEndsFollowTheLineBreakingRules) {
    struct Case {
        const char* line;
        std::vector<std::string> columns;
    } cases[] = {
        {"あいうえ「お」", Cols({"あいうえ", "「お」"})},  // an opening mark starts the next column
        {"あいうえお。か", Cols({"あいうえお。", "か"})},  // a closing mark hangs below
        {"あいうえお。", Cols({"あいうえお。"})},         {"あいうえお", Cols({"あいうえお"})},
        {"あいうえおか", Cols({"あいうえお", "か"})},     {"", Cols({""})},
        {"abcdefghijk", Cols({"abcdefghij", "k"})},  // single-byte characters take half a cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Lay({c.line});
        EXPECT_EQ(label.Columns, c.columns);
    }
}

TEST_F(OndokuLayout, ColophonStartsOnANewPageWithoutAnEmptyPage) {
    Lay({"あ", "", "", "底本：青空文庫"});
    EXPECT_EQ(label.Columns, Cols({"あ", "", "", "底本：青空", "文庫"}));
    EXPECT_EQ(label.PageCount, 2);
    Lay({"あ", "い", "う", "", "底本：青"});
    EXPECT_EQ(label.Columns, Cols({"あ", "い", "う", "底本：青"}));
}

TEST_F(OndokuLayout, RubyRecordsNameTheirBase) {
    Lay({"吾輩《わがはい》は猫", "あいうえ｜漢字《かんじ》"});
    EXPECT_EQ(label.Columns, Cols({"吾輩は猫", "あいうえ漢", "字"}));
    ASSERT_EQ(label.RubyList.size(), 2u);
    EXPECT_EQ(label.RubyList[0].Column, 0);
    EXPECT_EQ(label.RubyList[0].Offset, 0);
    EXPECT_EQ(label.RubyList[0].BaseBytes, 4);
    EXPECT_EQ(label.RubyList[0].Ruby, S("わがはい"));
    // The base wraps: it starts 8 bytes into a 10-byte column.
    EXPECT_EQ(label.RubyList[1].Column, 1);
    EXPECT_EQ(label.RubyList[1].Offset, 8);
    EXPECT_EQ(label.RubyList[1].BaseBytes, 4);
}

TEST_F(OndokuLayout, PagesAndCharacterPositions) {
    std::string line;
    for (int i = 0; i < 40; ++i) line += "あ";
    Lay({line});
    ASSERT_EQ(label.Columns.size(), 8u);
    EXPECT_EQ(label.PageCount, 3);

    label.SetPageNo(3);
    label.SetPageNo(-1);
    EXPECT_EQ(label.PageNo, 0);
    label.SetPageNo(1);
    int pos = 0;
    ASSERT_TRUE(label.GetMojiPos(pos));
    EXPECT_EQ(pos, 16);
    int page = -1;
    label.MojiPosToPageNo(pos, page);
    EXPECT_EQ(page, 1);

    // The same position with larger characters (3 a column, 2 a page): character
    // 16 is in column 5; the page is that of the column after it.
    label.SetFontHeight(24);
    page = -1;
    label.MojiPosToPageNo(16, page);
    EXPECT_EQ(label.CharsPerColumn, 3);
    EXPECT_EQ(label.ColumnsPerPage, 2);
    EXPECT_EQ(page, 3);
    page = -1;
    label.MojiPosToPageNo(41, page);  // past the end
    EXPECT_EQ(page, -1);

    TOndokuLabel empty;
    empty.resize(115, 130);
    empty.SetFontHeight(20);
    empty.SetStringList(std::vector<std::string>{});
    pos = 77;
    EXPECT_FALSE(empty.GetMojiPos(pos));
    EXPECT_EQ(pos, 77);
    EXPECT_EQ(empty.PageCount, 0);
}

TEST_F(OndokuLayout, TooSmallStillLaysOutOneCharacterAColumn) {
    label.resize(20, 30);
    Lay({"あいう"});
    EXPECT_EQ(label.CharsPerColumn, 1);
    EXPECT_EQ(label.ColumnsPerPage, 1);
    EXPECT_EQ(label.Columns, Cols({"あ", "い", "う"}));
    EXPECT_EQ(label.PageCount, 3);

    // A one-pixel font: its size is 1, not 0.
    label.resize(115, 130);
    label.SetFontHeight(1);
    Lay({"あいう"});
    EXPECT_EQ(label.CharSize, 1);
    EXPECT_EQ(label.Columns, Cols({"あいう"}));
}

// Walking back over bytes would pair 亜's trail byte with ｱ and cut 亜 in two.
TEST_F(OndokuLayout, RubyBaseSearchKeepsEveryCharacterWhole) {
    Lay({"梶亜ｱ字《じ》", "かな亜ｱ字《じ》"});
    EXPECT_EQ(label.SourceLines, Cols({"｜梶亜ｱ字《じ》", "かな｜亜ｱ字《じ》"}));
    for (const std::string& column : label.Columns) {
        std::string utf8;
        EXPECT_TRUE(platform::TryFromCp932(column, utf8));
    }
    EXPECT_EQ(label.Columns[0], S("梶亜ｱ字"));
    ASSERT_EQ(label.RubyList.size(), 2u);
    EXPECT_EQ(label.RubyList[0].BaseBytes, 7);
    EXPECT_EQ(label.RubyList[1].Offset, 4);
}

// Painted page: main characters white left of each column edge, ruby in the band to their right.
TEST(OndokuPaint, RubyIsDrawnBesideItsBase) {
    TOndokuLabel label;
    label.resize(420, 330);
    label.SetFontHeight(40);
    label.SetStringList(std::vector<std::string>{
        "吾輩《わがはい》は猫である。名前はまだ無い。",
        "どこで生《うま》れたかとんと見当《けんとう》がつかぬ。",
        "何でも薄暗《うすぐら》いじめじめした所でニャーニャー泣いていた事だけは記憶している。"});
    const QImage img = label.grab().toImage();
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        img.save(QString(dir) + "/ondokulabel.png");

    const int cs = label.CharSize;
    const int rs = label.RubySize;
    const int x0 = 420 - (label.ColumnPitch - cs);  // right edge of the first column
    auto count = [&](QRect r, auto pred) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (pred(img.pixelColor(x, y))) ++n;
        return n;
    };
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    auto white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    // Base 吾輩 covers rows 0-1 of the first column; its reading lies right of it.
    EXPECT_GT(count(QRect(x0, rs, rs, 2 * cs), yellow), 20);
    EXPECT_GT(count(QRect(x0 - cs, rs, cs, 2 * cs), white), 20);
    EXPECT_EQ(count(QRect(x0 - cs, rs, cs, 2 * cs), yellow), 0);
}

// Paint advances each character by its CP932 width, the cells the layout counted.
class OndokuPaintWidth : public ::testing::Test {
protected:
    void SetUp() override {
        label.resize(115, 130);
        label.SetFontHeight(20);
    }
    int Count(const QImage& img, QRect r, bool (*pred)(QColor)) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (pred(img.pixelColor(x, y))) ++n;
        return n;
    }
    static bool White(QColor c) { return c.red() > 160 && c.green() > 160 && c.blue() > 160; }
    static bool Yellow(QColor c) { return c.red() > 160 && c.green() > 160 && c.blue() < 80; }
    TOndokuLabel label;
};

TEST_F(OndokuPaintWidth, HalfWidthKatakanaColumnEndsInsideTheControl) {
    // Ten half-width characters fill a column of five cells (10 bytes).
    label.SetStringList(std::vector<std::string>{"ｱｲｳｴｵｶｷｸｹｺ"});
    ASSERT_EQ(label.Columns.size(), 1u);
    const QImage img = label.grab().toImage();
    const int x0 = 115 - (label.ColumnPitch - label.CharSize);
    const int bottom = label.RubySize + 5 * label.CharSize;  // 110
    EXPECT_GT(Count(img, QRect(x0 - 20, 10, 20, bottom - 10), White), 20);
    EXPECT_EQ(Count(img, QRect(0, bottom, 115, 130 - bottom), White), 0);
}

TEST_F(OndokuPaintWidth, DoubleByteLatinSignsTakeTwoCellsAndRubyStaysBesideItsBase) {
    label.SetStringList(std::vector<std::string>{"°×漢《かん》"});
    ASSERT_EQ(label.Columns, Cols({"°×漢"}));
    ASSERT_EQ(label.RubyList.size(), 1u);
    EXPECT_EQ(label.RubyList[0].Offset, 4);
    const QImage img = label.grab().toImage();
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        img.save(QString(dir) + "/ondokulabel-signs.png");
    const int cs = label.CharSize;
    const int rs = label.RubySize;
    const int x0 = 115 - (label.ColumnPitch - cs);
    // 漢 in the third cell (rows from RubySize + 2 × CharSize), its reading right of it.
    const QRect third(x0 - cs, rs + 2 * cs, cs, cs);
    EXPECT_GT(Count(img, third, White), 20);
    EXPECT_GT(Count(img, QRect(x0, rs + 2 * cs - rs / 2, rs, cs + rs), Yellow), 10);
    EXPECT_GT(Count(img, QRect(x0 - cs, rs, cs, cs), White), 3);       // °
    EXPECT_GT(Count(img, QRect(x0 - cs, rs + cs, cs, cs), White), 3);  // ×
}

}  // namespace
