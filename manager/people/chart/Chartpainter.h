#pragma once
// A small chart: bar, fast line and point series over one category axis,
// with a left and a right value axis. Painting depends only on the target
// rectangle and the chart's own settings (fonts in pixels of the layout), so
// a screen, a report page, a printer and a picture file show the same.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <limits>
#include <vector>

class QPainter;

namespace chart {

enum class SeriesKind { Bar, FastLine, Point };
enum class PointStyle { Circle, Diamond };

struct Axis {
    QString Title;
    bool Visible = true;
    bool Automatic = true;  // range from the data
    double Minimum = 0;
    double Maximum = 0;
    bool Inverted = false;    // bottom axis: categories right to left
    bool Labels = true;       // category or value labels
    bool ThinLabels = false;  // bottom axis: skip labels that would overlap
    // The stretch of the plot the axis spans, in percent: for the bottom axis from the left
    // edge, for the value axes from the top (the maximum sits StartPercent below the top).
    double StartPercent = 0;
    double EndPercent = 100;
    int LabelFontPx = 0;                // 0: the chart's FontPx
    int MinLabelSeparationPercent = 0;  // value axes: room between labels, of a label's height
};

struct Series {
    SeriesKind Kind = SeriesKind::Bar;
    QString Title;
    QColor Color = Qt::red;
    bool Active = true;
    bool Marks = false;        // the value written above each point
    bool Outline = true;       // a darker border round bars and points
    int BarWidthPercent = 15;  // of the bar's slot
    int BarWidthPixels = 0;    // a fixed width instead of the percentage
    PointStyle Pointer = PointStyle::Circle;
    // A point's width and height across, in pixels (the line series draws a point only when
    // it has one value).
    int PointHorizSize = 6;
    int PointVertSize = 6;
    bool RightAxis = false;
    std::vector<QString> Labels;
    std::vector<double> Values;

    void Clear() {
        Labels.clear();
        Values.clear();
    }
    void Add(double value, const QString& label) {
        Values.push_back(value);
        Labels.push_back(label);
    }
    // A place whose value is not known: its label is shown, nothing is drawn there (no bar, a
    // gap in a line), and the axes do not count it.
    void AddUnknown(const QString& label) {
        Values.push_back(std::numeric_limits<double>::quiet_NaN());
        Labels.push_back(label);
    }
};

// How a chart's title is set within its width: whole always, in its own size on one line where
// it fits, else smaller, on two lines, and at the smallest size on as many as it needs.
struct TitleFit {
    QFont Font;
    QStringList Lines;
    double Height = 0;  // of the lines, with the title's spacing
};
TitleFit FitTitle(const QString& title, const QFont& font, double width);

class Chart {
public:
    QString Title;
    QColor TitleColor = Qt::black;
    int TitleFontPx = 12;
    bool TitleBold = true;
    bool Legend = false;
    bool View3D = false;
    // Text sizes are pixels of the layout, on every device; no family: the painter's.
    QString FontFamily;
    int FontPx = 12;
    // Margins in percent of the chart's size.
    int MarginLeft = 3, MarginRight = 3, MarginTop = 4, MarginBottom = 4;
    Axis Left, Right, Bottom;
    std::vector<Series> SeriesList;

    void Paint(QPainter& p, const QRectF& rect) const;
    // The chart laid out at `layout` (its size on the screen), scaled alike both ways to the
    // largest size `area` holds, centred: a printed page shows the chart of the screen whole.
    void PaintFitted(QPainter& p, const QRectF& area, const QSizeF& layout) const;
    QImage Render(const QSize& size) const;

    // The range an axis shows for the series on it; an automatic one ends on a labelled step.
    void AxisRange(const Axis& axis, bool right, double& lo, double& hi) const;
    int CategoryCount() const;  // slots on the bottom axis
};

// A widget that shows one chart.
class TChartView : public QWidget {
    Q_OBJECT
public:
    explicit TChartView(QWidget* parent = nullptr) : QWidget(parent) {}
    Chart& GetChart() { return chart_; }
    const Chart& GetChart() const { return chart_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Chart chart_;
};

}  // namespace chart
