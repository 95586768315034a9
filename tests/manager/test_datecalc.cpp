// Calendar steps of the progress report, the balance diagram and the
// fixed-width columns of the rehabilitation history: no database.
#include <gtest/gtest.h>

#include <QImage>

#include "manager/reports/Datecalc.h"
#include "manager/reports/Reportparts.h"
#include "manager/reports/_dlgprogressprint.h"

using namespace manager;

namespace {
// Midnight, so a case built with it has no time part that could affect the result.
QDateTime D(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
}  // namespace

// Day steps count real days: 29 back from 10 March 2024 is 10 February, because that February has
// 29. A month step keeps the day unless the target month is shorter, then takes its last day: 31
// January 2024 less two months is 30 November 2023.
TEST(DateCalc, DaysAndMonthsStepOverMonthEndsAndLeapYears) {
    struct Case {
        bool months;
        QDateTime from;
        int n;
        QDate to;
    } cases[] = {
        {false, D(2024, 3, 1), -1, QDate(2024, 2, 29)},
        {false, D(2023, 3, 1), -1, QDate(2023, 2, 28)},
        {false, D(2024, 1, 1), -1, QDate(2023, 12, 31)},
        {false, D(2023, 12, 31), 1, QDate(2024, 1, 1)},
        {false, D(2024, 3, 10), -29, QDate(2024, 2, 10)},
        {true, D(2024, 3, 31), -1, QDate(2024, 2, 29)},
        {true, D(2024, 1, 31), -2, QDate(2023, 11, 30)},
        {true, D(2023, 12, 15), 1, QDate(2024, 1, 15)},
        {true, D(2024, 2, 29), -12, QDate(2023, 2, 28)},
    };
    for (const Case& c : cases) {
        const QDateTime r =
            c.months ? CDateCalc::AddMonths(c.from, c.n) : CDateCalc::AddDays(c.from, c.n);
        EXPECT_EQ(r.date(), c.to) << c.from.toString().toStdString() << " " << c.n;
    }
    const QDateTime withMs(QDate(2024, 5, 6), QTime(13, 14, 15, 678));
    // A step of zero leaves the date and the seconds alone but still drops the 678 milliseconds,
    // so a result never equals an input that carries them.
    for (QDateTime r : {CDateCalc::AddDays(withMs, 0), CDateCalc::AddMonths(withMs, 0)})
        EXPECT_EQ(r, QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15)));
    // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(CDateCalc::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(CDateCalc::DaysInMonth(2000, 2), 29);
}

TEST(DateCalc, MonthTextsAndTheMonthsOfAPeriod) {
    EXPECT_EQ(CDateCalc::FormatYearMonth(D(2024, 3, 5)), "202403");
    EXPECT_EQ(CDateCalc::FormatYearMonth(D(2040, 1, 1)), "204001");
    EXPECT_EQ(CDateCalc::FormatMonth(D(2024, 3, 5)), QStringLiteral("3月"));
    EXPECT_EQ(CDateCalc::FormatMonth(D(2024, 11, 20)), QStringLiteral("11月"));
    // Three months back from 31 March: the step lands on 29 February.
    QStringList three;
    // Each step starts from 31 March itself. Going back 30 days instead would land on 1 March and
    // give 3月 twice.
    for (int j = 0; j <= 2; ++j)
        three << CDateCalc::FormatMonth(CDateCalc::AddMonths(D(2024, 3, 31), -j));
    EXPECT_EQ(three, (QStringList{"3月", "2月", "1月"}));
    QStringList six;
    for (int j = 0; j <= 5; ++j)
        six << CDateCalc::FormatYearMonth(CDateCalc::AddMonths(D(2024, 1, 15), -j));
    EXPECT_EQ(six, (QStringList{"202401", "202312", "202311", "202310", "202309", "202308"}));
}

TEST(BalanceDiagram, VerticesFollowTheSubScores) {
    // The score line comes second here, after a CR LF, so it must be found behind other text.
    const std::string full = "x\r\n[--MMSEDetailScore--],10,7,6,5";
    QImage img = DrawBalancePicture({full});
    for (QPoint v : {QPoint(57, 5), QPoint(108, 57), QPoint(57, 109), QPoint(5, 57)})
        EXPECT_EQ(img.pixelColor(v), QColor(255, 0, 0)) << v.x() << "," << v.y();
    // Newest without a sub-score line: only the older one, blue and dotted.
    img = DrawBalancePicture({"no line", "[--MMSEDetailScore--],5,0,0,0"});
    int red = 0, blue = 0;
    for (int y = 0; y < 114; ++y)
        for (int x = 0; x < 114; ++x) {
            // Adds one for each pixel of exactly this colour; a blended shade does not count.
            red += img.pixelColor(x, y) == QColor(255, 0, 0);
            blue += img.pixelColor(x, y) == QColor(0, 0, 255);
        }
    EXPECT_EQ(red, 0);
    // A loose bound, since a dotted line leaves gaps.
    EXPECT_GT(blue, 5);
    EXPECT_EQ(img.pixelColor(57, 30), QColor(0, 0, 255));  // top vertex 5 + 5 * 5
    // All items empty: the small diamond one pixel from the centre.
    img = DrawBalancePicture({"[--MMSEDetailScore--],,,,"});
    EXPECT_EQ(img.pixelColor(57, 56), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(57, 30), QColor(Qt::black));  // the axis, untouched
}

TEST(FixedColumns, FullWidthCountsTwoAndHalfWidthKanaOne) {
    EXPECT_EQ(rep::Columns("ab"), 2);
    EXPECT_EQ(rep::Columns("ｱｲ"), 2);
    EXPECT_EQ(rep::Columns("丸を数える"), 10);
    EXPECT_EQ(rep::PadColumns("丸を数える", 23), "丸を数える" + std::string(13, ' '));
    // Two half-width kana fill two columns and get two blanks, though they take six bytes in
    // UTF-8; padding by bytes would add none.
    EXPECT_EQ(rep::PadColumns("ｶﾅ", 4), "ｶﾅ  ");
    // Fourteen full-width characters make 28 columns, past the 10 asked for: the text comes back
    // uncut and without blanks.
    EXPECT_EQ(rep::PadColumns("とても長い名前のトレーニング", 10), "とても長い名前のトレーニング");
}

TEST(KindLabels, EachTrainingHasItsElement) {
    // Mostly the first and last ID of each run, so a shifted boundary shows.
    struct {
        int id;
        const char* label;
    } cases[] = {{1, "計算"},  {6, "計算"},  {7, "視覚、集中力"}, {11, "視覚、集中力"},
                 {12, "音読"}, {16, "音読"}, {17, "その他"},      {20, "その他"},
                 {25, "音読"}, {26, "音読"}};
    for (auto& c : cases) EXPECT_EQ(TrainingKindLabel(c.id), QString::fromUtf8(c.label)) << c.id;
}
