#pragma once
// A small chart: bar, fast line and point series over one category axis,
// with a left and a right value axis. Painting depends only on the target
// rectangle, so a screen, a report page and a picture file show the same.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

namespace chart {

enum class SeriesKind { Bar, FastLine, Point };

struct Axis {
    QString Title;
    bool Visible = true;
    bool Automatic = true;  // range from the data
    double Minimum = 0;
    double Maximum = 0;
    bool Inverted = false;    // bottom axis: categories right to left
    bool Labels = true;       // category or value labels
    bool ThinLabels = false;  // bottom axis: skip labels that would overlap
};

struct Series {
    SeriesKind Kind = SeriesKind::Bar;
    QString Title;
    QColor Color = Qt::red;
    bool Active = true;
    bool Marks = false;  // the value written above each point
    int BarWidthPercent = 15;
    int BarWidthPixels = 0;  // a fixed width instead of the percentage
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
};

class Chart {
public:
    QString Title;
    bool Legend = false;
    bool View3D = false;
    // Margins in percent of the chart's size.
    int MarginLeft = 3, MarginRight = 3, MarginTop = 4, MarginBottom = 4;
    Axis Left, Right, Bottom;
    std::vector<Series> SeriesList;

    void Paint(QPainter& p, const QRectF& rect) const;
    QImage Render(const QSize& size) const;
    bool SaveImage(const QString& path,
                   const QSize& size) const;  // PNG or BMP by the file's suffix

    // The range an axis shows for the series on it.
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
