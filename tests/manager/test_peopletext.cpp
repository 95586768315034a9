// Text rules of the history views and the birthday check.
#include <gtest/gtest.h>

#include <QImage>

#include "manager/people/Historytext.h"
#include "manager/people/_formusersetup.h"
#include "manager/people/chart/Chartpainter.h"

using namespace manager;

TEST(PeopleText, MarkerLineCountsOnlyWithExactItemsAndMarkerLast) {
    struct Case {
        const char* comment;
        size_t lines;
        bool record;
    };
    const Case cases[] = {
        {"good\r\n[--MMSEDetailScore--],1,2,3,4\r\n", 1, true},
        {"[--MMSEDetailScore--],,,,\r\n", 0, true},
        {"a\nb\r[--MMSEDetailScore--],1,2,3\r\n", 3, false},       // four items
        {"a\r\n[--MMSEDetailScore--],1,2,3,4,5\r\n", 2, false},    // six items
        {"[--MMSEDetailScore--],1,2,3,4\r\nlater\r\n", 2, false},  // not the last line
        {"", 0, false},
    };
    for (const auto& c : cases) {
        MarkedComment m = SplitMarkedComment(c.comment, kMmseMarker, 5);
        EXPECT_EQ(m.Lines.size(), c.lines) << c.comment;
        EXPECT_EQ(!m.Record.empty(), c.record) << c.comment;
    }
    MarkedComment t = SplitMarkedComment("note\r\n[--TeachStartStopTime--],09,05,30,09,40,02",
                                         kTeachTimeMarker, 7);
    ASSERT_EQ(t.Record.size(), 7u);
    EXPECT_EQ(t.RecordLine, "[--TeachStartStopTime--],09,05,30,09,40,02");
    EXPECT_EQ(JoinLinesCrLf(t.Lines), "note\r\n");
}

TEST(PeopleText, CsvQuotesBlanksControlsQuotesAndCommas) {
    EXPECT_EQ(CsvLine({"a", "", "b c", "x,y", "say \"hi\"", "l1\r\nl2", "全角のみ"}),
              "a,,\"b c\",\"x,y\",\"say \"\"hi\"\"\",\"l1\r\nl2\",全角のみ");
}

TEST(PeopleText, PagesLabelsAndTimeAxis) {
    EXPECT_EQ(PageCountOf(0, 19), 0);
    EXPECT_EQ(PageCountOf(19, 19), 1);
    EXPECT_EQ(PageCountOf(20, 19), 2);
    EXPECT_EQ(PageOffset(0, 21), 0);
    EXPECT_EQ(PageOffset(3, 21), 42);
    EXPECT_EQ(PageLabel(2, 13), "002/013");
    EXPECT_EQ(PageLabel(0, 0), "000/000");
    const std::pair<double, double> axis[] = {{0, 5},       {5.0, 5},       {5.1, 10},   {20, 20},
                                              {2000, 2000}, {2000.1, 5000}, {9000, 5000}};
    for (auto [t, m] : axis) EXPECT_EQ(TimeAxisMaximum(t), m) << t;
}

// A stored date reads as a day; any other stored text (another program's) reads as stored, on
// one line and marked, so its row is shown rather than dropped; an export keeps it as stored.
TEST(PeopleText, AStoredDateThatIsNoDateIsShownAsStored) {
    struct Case {
        const char *stored, *shown, *exported;
    };
    const Case cases[] = {{"20240229", "2024/02/29", "2024/02/29"},
                          {"20230229", "20230229（登録値）", "20230229"},
                          {"20241301", "20241301（登録値）", "20241301"},
                          {"2024041", "2024041（登録値）", "2024041"},
                          {"", "", ""},
                          {"よい\r\n", "よい（登録値）", "よい\r\n"},
                          {"一行目\r\n二行目", "一行目 二行目（登録値）", "一行目\r\n二行目"},
                          {"あいう　  ", "あいう　  （登録値）", "あいう　  "}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShownDate(c.stored), c.shown) << c.stored;
        EXPECT_EQ(SlashDate(c.stored), c.exported) << c.stored;
    }
}

TEST(PeopleText, BirthdayCheck) {
    struct Case {
        const char *y, *m, *d;
        int ok;
    };
    const Case cases[] = {{"2000", "02", "29", 1}, {"2004", "2", "29", 1},  {"1900", "02", "29", 0},
                          {"2100", "02", "29", 0}, {"2003", "02", "29", 0}, {"1899", "12", "31", 0},
                          {"2101", "01", "01", 0}, {"999", "01", "01", 0},  {"2000", "04", "31", 0},
                          {"2000", "04", "30", 1}, {"2000", "", "01", 0},   {"2000", "13", "01", 0},
                          {"2099", "12", "31", 1}, {"20x0", "01", "01", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TFormUserSetup::CheckBirthday(c.y, c.m, c.d), c.ok)
            << c.y << "-" << c.m << "-" << c.d;
}

TEST(PeopleChart, BarsAreDrawnInsideThePlotAndOneChartRendersTheSameTwice) {
    chart::Chart c;
    c.Left.Automatic = false;
    c.Left.Maximum = 100;
    c.Bottom.Automatic = false;
    c.Bottom.Maximum = 10;
    chart::Series s;
    s.Color = Qt::red;
    s.Add(100, "24/01/01");
    s.Add(50, "24/01/02");
    c.SeriesList = {s};
    QImage a = c.Render(QSize(400, 300)), b = c.Render(QSize(400, 300));
    EXPECT_EQ(a, b);
    int red = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelColor(x, y) == QColor(Qt::red)) ++red;
    EXPECT_GT(red, 200);
    c.SeriesList[0].Active = false;
    QImage none = c.Render(QSize(400, 300));
    int left = 0;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            if (none.pixelColor(x, y) == QColor(Qt::red)) ++left;
    EXPECT_EQ(left, 0);
}
