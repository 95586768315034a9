// The reading-aloud rules without widgets: markers, wrapping, the kana chart.
#include <gtest/gtest.h>

#include "exercises/core/Ondoku.h"

using namespace exercises;

TEST(OndokuMarkers, SplitsColumnsAndPadsWithFullWidthSpaces) {
    const QString sp = QStringLiteral("　");
    struct Case {
        QString line;
        QStringList parts;
    } cases[] = {
        {QStringLiteral("猿も木から落ち@00る"),
         {QStringLiteral("猿も木から落ち"), QStringLiteral("る")}},
        {QStringLiteral("@02いそ"), {sp.repeated(4) + QStringLiteral("いそ")}},
        {QStringLiteral("さる@00@00お"), {QStringLiteral("さる"), QString(), QStringLiteral("お")}},
        {QStringLiteral("あ@xxい"), {QStringLiteral("あい")}},
        {QStringLiteral("あ@00"), {QStringLiteral("あ")}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        QStringList parts;
        EXPECT_EQ(SplitMarkers(c.line, parts), c.parts.size()) << c.line.toStdString();
        EXPECT_EQ(parts, c.parts) << c.line.toStdString();
    }
}

TEST(OndokuPaging, WrapsAtBothEndsAndRefusesStrayPositions) {
    EXPECT_EQ(WrapNext(99, 0, 100), 0);
    EXPECT_EQ(WrapPrev(0, 0, 100), 99);
    EXPECT_EQ(WrapNext(40, 0, 500), 41);
    EXPECT_EQ(WrapPrev(0, 0, 500), 499);
    EXPECT_EQ(IndexOrStart(500, 500), 0);
    EXPECT_EQ(IndexOrStart(-1, 500), 0);
    EXPECT_EQ(IndexOrStart(499, 500), 499);

    CSeenItems seen;
    EXPECT_TRUE(seen.Mark(40));
    EXPECT_TRUE(seen.Mark(41));
    EXPECT_FALSE(seen.Mark(40));
    EXPECT_FALSE(seen.Mark(3200));
    EXPECT_EQ(seen.Count(), 2);
}

TEST(KanaChart, TwentySevenColumnsOnSixPages) {
    EXPECT_EQ(CKanaChart::CellCount, 270);
    EXPECT_EQ(CKanaChart::LastPage, 5);
    // Column 1 and 10 (わ), 11 (が), 16 (き contracted), 27 (ぴ contracted).
    const auto column = [](int c) {
        QString s;
        for (int m = 0; m < 10; ++m) {
            const QString cell = CKanaChart::Cell((c - 1) * 10 + m);
            s += cell.isEmpty() ? QStringLiteral("_") : cell;
        }
        return s;
    };
    EXPECT_EQ(column(1), QStringLiteral("あいうえお_____"));
    EXPECT_EQ(column(8), QStringLiteral("や　ゆ　よ_____"));
    EXPECT_EQ(column(10), QStringLiteral("わ　を　ん_____"));
    EXPECT_EQ(column(11), QStringLiteral("がぎぐげご_____"));
    EXPECT_EQ(column(15), QStringLiteral("ぱぴぷぺぽ_____"));
    EXPECT_EQ(column(16), QStringLiteral("き____ゃきゅきょ"));
    EXPECT_EQ(column(22), QStringLiteral("り____ゃりゅりょ"));
    EXPECT_EQ(column(27), QStringLiteral("ぴ____ゃぴゅぴょ"));
    EXPECT_EQ(CKanaChart::Cell(270), QString());
}
