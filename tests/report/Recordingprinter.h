/*
 * Lets a test run ordinary QPrinter painting and read the outcome as data. QPainter's calls end in
 * a paint engine that maps each shape or text box through the current transform and stores it with
 * its page number, while a print engine answers QPrinter's questions about layout, resolution and
 * size. The two share the page counter: starting a painter resets it and drops the stored records,
 * and each new page raises it. So a test sets up the paper and margins, prints, and reads the
 * records before the next print starts.
 */
#pragma once
// A printer that puts nothing on paper: it answers as a printer of the paper,
// orientation and resolution it is given, and keeps what each page was
// painted with (texts with their boxes, and the bounds of every other shape)
// in the painter's page coordinates, so a test can check what a print laid
// out without reading a PDF back.
#include <QFontMetricsF>
#include <QMap>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QPrintEngine>
#include <QPrinter>
#include <QTextItem>
#include <climits>
#include <cmath>
#include <vector>

namespace rtest {

struct DrawnShape {
    QRectF Box;    // on the page, device pixels
    QColor Pen;    // invalid: no pen
    QColor Brush;  // invalid: no brush
    // Counted from 0, so shapes on the first page carry 0.
    int Page;
};

struct DrawnText {
    QString Text;
    QRectF Box;     // on the page, device pixels
    double Height;  // of the text's line on the page, device pixels
    int Page;
};

// Whether a box lies inside an area, lines (boxes without height or width) too.
inline bool Inside(const QRectF& area, const QRectF& box, double slack = 1) {
    // Slack is in the boxes' own units: with an area ending at 100, a box ending at 100.8 passes
    // and one ending at 101.5 does not. Two corners are tested because QRectF's own rectangle test
    // refuses a box of no width. The box must be normalized, or its corners are not the outer
    // ones.
    const QRectF a = area.adjusted(-slack, -slack, slack, slack);
    return a.contains(box.topLeft()) && a.contains(box.bottomRight());
}

class RecordingPaintEngine : public QPaintEngine {
public:
    // Claiming all features makes QPainter leave transforms to the engine instead of emulating
    // them, so coordinates arrive unmapped and are mapped here.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override {
        Texts.clear();
        Shapes.clear();
        Page = 0;
        return true;
    }
    bool end() override { return true; }
    // Only the parts flagged in the state are taken; the others keep their last value for the draw
    // calls that follow.
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & DirtyTransform) transform_ = s.transform();
        if (s.state() & DirtyPen) pen_ = s.pen().style() == Qt::NoPen ? QColor() : s.pen().color();
        if (s.state() & DirtyBrush)
            brush_ = s.brush().style() == Qt::NoBrush ? QColor() : s.brush().color();
    }
    // The point is on the baseline, so the box starts one ascent above it. Turned text swaps the
    // box's sides but not Height: 100 wide with ascent 8 and descent 2, scaled by 3 and turned a
    // quarter, gives a box 30 wide and 300 high, and Height 10 * 3 = 30.
    void drawTextItem(const QPointF& p, const QTextItem& ti) override {
        const QRectF box(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
        // The line's height across the text, also when the text is turned.
        const double across = std::hypot(transform_.m21(), transform_.m22());
        Texts.push_back(
            {ti.text(), transform_.mapRect(box), (ti.ascent() + ti.descent()) * across, Page});
    }
    // The record carries whatever pen and brush are current, not the colours of the picture.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { Shape(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override {
        Shape(r);
    }
    void drawPath(const QPainterPath& path) override { Shape(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override {
        QPolygonF polygon;
        for (int i = 0; i < n; ++i) polygon << points[i];
        Shape(polygon.boundingRect());
    }
    void drawRects(const QRectF* rects, int n) override {
        for (int i = 0; i < n; ++i) Shape(rects[i]);
    }
    void drawLines(const QLineF* lines, int n) override {
        // A line drawn leftwards or upwards would give negative sizes: from (30, 5) to (10, 5) it
        // is stored as left 10, width 20, height 0.
        for (int i = 0; i < n; ++i) Shape(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawEllipse(const QRectF& r) override { Shape(r); }
    void drawPoints(const QPointF* points, int n) override {
        for (int i = 0; i < n; ++i) Shape(QRectF(points[i], QSizeF(0, 0)));
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> Texts;
    std::vector<DrawnShape> Shapes;
    int Page = 0;

private:
    // Bounds are mapped after they are taken and leave out the pen's width, so a wide outline
    // reaches beyond its Box.
    void Shape(const QRectF& r) { Shapes.push_back({transform_.mapRect(r), pen_, brush_, Page}); }
    QTransform transform_;
    QColor pen_, brush_;
};

class RecordingPrintEngine : public QPrintEngine {
public:
    explicit RecordingPrintEngine(RecordingPaintEngine* paint) : paint_(paint) {}
    QPageLayout Layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter};
    // Dots per inch; must stay above zero because metric() divides by it.
    int Resolution = 1200;
    bool FullPage = false;

    void setProperty(PrintEnginePropertyKey key, const QVariant& v) override {
        switch (key) {
            case PPK_QPageLayout: {
                const QPageLayout l = v.value<QPageLayout>();
                Layout.setPageSize(l.pageSize(), l.minimumMargins());
                Layout.setOrientation(l.orientation());
                Layout.setUnits(l.units());
                Layout.setMargins(l.margins());
                break;
            }
            case PPK_QPageSize:
                Layout.setPageSize(v.value<QPageSize>());
                break;
            case PPK_Orientation:
                Layout.setOrientation(QPageLayout::Orientation(v.toInt()));
                break;
            case PPK_QPageMargins: {
                const auto m = v.value<QPair<QMarginsF, QPageLayout::Unit>>();
                // Units come first because setMargins reads its numbers in the layout's current
                // units: 10 meant as millimetres would otherwise count as 10 points, about 3.5 mm.
                Layout.setUnits(m.second);
                Layout.setMargins(m.first);
                break;
            }
            case PPK_FullPage:
                FullPage = v.toBool();
                break;
            case PPK_Resolution:
                Resolution = v.toInt();
                break;
            default:
                // Kept by key so that property() can hand it back; a key not set there falls to
                // that method's defaults.
                other_[key] = v;
        }
    }
    QVariant property(PrintEnginePropertyKey key) const override {
        switch (key) {
            case PPK_QPageLayout: {
                // The full-page mode goes on a copy, since Layout itself stays in standard mode
                // and FullPage holds the choice.
                QPageLayout l = Layout;
                l.setMode(FullPage ? QPageLayout::FullPageMode : QPageLayout::StandardMode);
                return QVariant::fromValue(l);
            }
            case PPK_QPageSize:
                return QVariant::fromValue(Layout.pageSize());
            case PPK_QPageMargins:
                return QVariant::fromValue(qMakePair(Layout.margins(), Layout.units()));
            case PPK_Orientation:
                return int(Layout.orientation());
            case PPK_FullPage:
                return FullPage;
            case PPK_Resolution:
                return Resolution;
            case PPK_SupportedResolutions:
                return QList<QVariant>{Resolution};
            case PPK_PageRect:
                return PaintRect();
            case PPK_PaperRect:
                return Layout.fullRectPixels(Resolution);
            case PPK_CopyCount:
            case PPK_NumberOfCopies:
                return other_.value(key, 1);
            case PPK_SupportsMultipleCopies:
                return true;
            case PPK_PageOrder:
            case PPK_ColorMode:
            case PPK_Duplex:
            case PPK_CollateCopies:
                return other_.value(key, 0);
            default:
                return other_.value(key);
        }
    }
    bool newPage() override {
        // Called between pages, not before the first one, so three pages raise the counter to 2.
        ++paint_->Page;
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric m) const override {
        const QRect r = FullPage ? Layout.fullRectPixels(Resolution) : PaintRect();
        switch (m) {
            case QPaintDevice::PdmWidth:
                return r.width();
            case QPaintDevice::PdmHeight:
                return r.height();
            case QPaintDevice::PdmWidthMM:
                // Derived from the pixels and rounded to whole millimetres: 2400 pixels at 1200
                // dots per inch make 50.8, reported as 51.
                return qRound(r.width() * 25.4 / Resolution);
            case QPaintDevice::PdmHeightMM:
                return qRound(r.height() * 25.4 / Resolution);
            case QPaintDevice::PdmNumColors:
                return INT_MAX;
            case QPaintDevice::PdmDepth:
                return 32;
            case QPaintDevice::PdmDevicePixelRatio:
                return 1;
            case QPaintDevice::PdmDevicePixelRatioScaled:
                // The same ratio of 1 in Qt's fixed-point form, so it has to agree with the plain
                // ratio above.
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return Resolution;  // the resolutions
        }
    }
    QPrinter::PrinterState printerState() const override {
        // QPainter sets this flag once begin() succeeds and clears it at the end; QPrinter starts
        // a new page only while the state is Active.
        return paint_->isActive() ? QPrinter::Active : QPrinter::Idle;
    }
    QRect PaintRect() const { return Layout.paintRectPixels(Resolution); }

private:
    RecordingPaintEngine* paint_;
    QMap<int, QVariant> other_;
};

class RecordingPrinter : public QPrinter {
public:
    RecordingPrinter(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation,
                     int resolution = 1200)
        : QPrinter(QPrinter::HighResolution), print_(&paint_) {
        print_.Resolution = resolution;
        print_.Layout.setPageSize(QPageSize(paper));
        print_.Layout.setOrientation(orientation);
        // QPrinter does not take ownership of these engines, so they can be plain members.
        setEngines(&print_, &paint_);
    }
    // The margins the printer cannot print in, as a real printer reports them.
    void SetHardwareMargins(const QMarginsF& mm) {
        print_.Layout.setUnits(QPageLayout::Millimeter);
        // The minimum goes first because setMargins refuses margins below it in standard mode.
        // Setting the minimum alone would leave the wider 10 mm starting margins in place.
        print_.Layout.setMinimumMargins(mm);
        print_.Layout.setMargins(mm);
    }
    const RecordingPaintEngine& Painted() const { return paint_; }
    // Gives 1 even before anything is painted.
    int Pages() const { return paint_.Page + 1; }
    QRectF PaperPx() const { return QRectF(print_.Layout.fullRectPixels(print_.Resolution)); }
    // Where the painter's page lies: the paper in full-page mode, else the printable part.
    QRectF CanvasPx() const {
        // Outside full-page mode the painter's origin is the printable corner, so the margin
        // offset is dropped: with 10 mm margins at 1200 dots per inch, a box recorded at x = 0
        // lies about 472 pixels in from the paper's edge.
        return print_.FullPage ? PaperPx()
                               : QRectF(QPointF(0, 0), QSizeF(print_.PaintRect().size()));
    }

private:
    // Declared before print_, which is built with a pointer to it.
    RecordingPaintEngine paint_;
    RecordingPrintEngine print_;
};

}  // namespace rtest
