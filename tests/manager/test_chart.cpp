// The chart painter: axes over the stretch they are given, pointers and
// outlines as set, value marks that keep clear of each other, and an
// automatic axis that ends on a value.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "manager/people/chart/Chartpainter.h"
#include "tests/report/Recordingprinter.h"

namespace {

struct Drawn {
    std::vector<rtest::DrawnShape> Shapes;
    std::vector<rtest::DrawnText> Texts;
    QRectF Plot;  // the largest rectangle outlined in grey, without a fill
};

// Paints the chart at layout pixels on a recording device and keeps what it drew.
Drawn Record(const chart::Chart& c, const QSizeF& size) {
    rtest::RecordingPrinter printer(QPageSize::A4, QPageLayout::Portrait, 96);
    printer.setFullPage(true);
    QPainter p(&printer);
    c.Paint(p, QRectF(QPointF(0, 0), size));
    p.end();
    Drawn d{printer.Painted().Shapes, printer.Painted().Texts, {}};
    for (const auto& s : d.Shapes)
        if (s.Pen == QColor(160, 160, 160) && !s.Brush.isValid() &&
            s.Box.width() * s.Box.height() > d.Plot.width() * d.Plot.height())
            d.Plot = s.Box;
    return d;
}

std::vector<QRectF> Filled(const Drawn& d, const QColor& brush) {
    std::vector<QRectF> v;
    for (const auto& s : d.Shapes)
        if (s.Brush == brush) v.push_back(s.Box);
    return v;
}

// The chart as a picture, when a folder for pictures is asked for.
void Save(const chart::Chart& c, const QSize& size, const char* name) {
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR"))
        c.Render(size * 2).save(QString("%1/%2.png").arg(dir, name));
}

}  // namespace

TEST(ChartPainter, AxesSpanTheirStretchAndPointsAreDiamondsWithoutOutline) {
    // The progress report's 30-day chart: bottom 10 % to 90 %, reversed; left axis from 10 %
    // below the top, right from 5 %; bars and 2 x 2 diamonds without outline.
    chart::Chart c;
    c.MarginLeft = c.MarginRight = c.MarginTop = c.MarginBottom = 1;
    c.FontPx = 9;
    c.Bottom.Automatic = false;
    c.Bottom.Maximum = 30;
    c.Bottom.Inverted = true;
    c.Bottom.StartPercent = 10;
    c.Bottom.EndPercent = 90;
    c.Left.Automatic = false;
    c.Left.Maximum = 100;
    c.Left.StartPercent = 10;
    c.Right.StartPercent = 5;
    chart::Series bars;
    bars.Outline = false;
    bars.BarWidthPixels = 5;
    for (int i = 0; i < 30; ++i) bars.Add(100, QString::number(i));
    chart::Series points;
    points.Kind = chart::SeriesKind::Point;
    points.Color = Qt::green;
    points.RightAxis = true;
    points.Outline = false;
    points.Pointer = chart::PointStyle::Diamond;
    points.PointHorizSize = points.PointVertSize = 2;
    points.Add(12.3, "0");  // a single time
    c.SeriesList = {bars, points};
    const Drawn d = Record(c, QSizeF(313, 141));
    Save(c, QSize(313, 141), "chart-30days");
    ASSERT_GT(d.Plot.width(), 100);
    const std::vector<QRectF> red = Filled(d, Qt::red);
    ASSERT_EQ(red.size(), 30u);
    const double from = d.Plot.left() + d.Plot.width() * 0.1;
    const double to = d.Plot.left() + d.Plot.width() * 0.9;
    for (const QRectF& b : red) {
        EXPECT_GE(b.left(), from - 1e-6);
        EXPECT_LE(b.right(), to + 1e-6);
        EXPECT_NEAR(b.top(), d.Plot.top() + d.Plot.height() * 0.1, 1e-6);  // 100, the maximum
    }
    for (const auto& s : d.Shapes)
        if (s.Brush == QColor(Qt::red) || s.Brush == QColor(Qt::green)) {
            EXPECT_FALSE(s.Pen.isValid()) << "an outline";
        }
    // Green diamonds of 2 x 2 px.
    const std::vector<QRectF> green = Filled(d, Qt::green);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_NEAR(green[0].width(), 2, 1e-6);
    EXPECT_NEAR(green[0].height(), 2, 1e-6);
    // Position 0 at the right end of the stretch, clear of the right axis and its labels.
    EXPECT_NEAR(green[0].center().x(), to - (to - from) / 60, 1e-6);
    // The single time is below the top, on an axis that ends on a labelled 15.
    EXPECT_GT(green[0].top(), d.Plot.top() + d.Plot.height() * 0.05);
    EXPECT_TRUE(std::any_of(d.Texts.begin(), d.Texts.end(), [&](const rtest::DrawnText& t) {
        return t.Text == "15" && t.Box.left() > d.Plot.right();
    }));
}

TEST(ChartPainter, ValueMarksOfNearPointsKeepClearOfEachOther) {
    // The training-history graph: scores as bars and times as a line, both marked, on a
    // narrow chart where neighbouring marks would cover each other.
    chart::Chart c;
    c.Bottom.Automatic = false;
    c.Bottom.Maximum = 10;
    c.Left.Automatic = false;
    c.Left.Maximum = 100;
    c.Right.Automatic = false;
    c.Right.Maximum = 100;
    chart::Series bars;
    bars.Marks = true;
    chart::Series line;
    line.Kind = chart::SeriesKind::FastLine;
    line.Color = Qt::green;
    line.RightAxis = true;
    line.Marks = true;
    for (int i = 0; i < 10; ++i) {
        bars.Add(50 + i % 2, "d");
        line.Add(51 + i % 2, "d");
    }
    c.SeriesList = {bars, line};
    const Drawn d = Record(c, QSizeF(260, 400));
    Save(c, QSize(260, 400), "chart-marks");
    const std::vector<QRectF> marks = Filled(d, QColor(255, 255, 225));
    for (size_t i = 0; i < marks.size(); ++i)
        for (size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_FALSE(marks[i].intersects(marks[j])) << i << " covers " << j;
    // With room above, every value keeps its mark.
    EXPECT_EQ(marks.size(), 20u);
    for (const char* v : {"50", "51", "52"})
        EXPECT_TRUE(std::any_of(d.Texts.begin(), d.Texts.end(),
                                [&](const rtest::DrawnText& t) { return t.Text == v; }));
}
