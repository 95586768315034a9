#include "manager/people/chart/Chartpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {

QString ValueText(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9)
        return QString::number(static_cast<long long>(std::llround(v)));
    return QString::number(v, 'f', 1);
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks.
double TickStep(double range) {
    if (range <= 0) return 1;
    double raw = range / 5.0;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

}  // namespace

int Chart::CategoryCount() const {
    size_t n = 0;
    for (const auto& s : SeriesList)
        if (s.Active) n = std::max(n, s.Values.size());
    int slotCount = static_cast<int>(n);
    if (!Bottom.Automatic) slotCount = std::max(slotCount, static_cast<int>(Bottom.Maximum));
    return std::max(slotCount, 1);
}

void Chart::AxisRange(const Axis& axis, bool right, double& lo, double& hi) const {
    if (!axis.Automatic) {
        lo = axis.Minimum;
        hi = axis.Maximum;
    } else {
        lo = 0;
        hi = 0;
        bool any = false;
        for (const auto& s : SeriesList) {
            if (!s.Active || s.RightAxis != right) continue;
            for (double v : s.Values) {
                if (!any) lo = hi = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                any = true;
            }
        }
        lo = std::min(lo, 0.0);
        if (hi <= lo) hi = lo + 1;
    }
    if (hi <= lo) hi = lo + 1;
}

void Chart::Paint(QPainter& p, const QRectF& rect) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect, Qt::white);
    const QFont base = p.font();
    QFontMetricsF fm(base);
    const double lineH = fm.height();

    // Frame: margins, title, legend, axis titles and labels.
    QRectF area =
        rect.adjusted(rect.width() * MarginLeft / 100.0, rect.height() * MarginTop / 100.0,
                      -rect.width() * MarginRight / 100.0, -rect.height() * MarginBottom / 100.0);
    if (!Title.isEmpty()) {
        QFont tf = base;
        tf.setBold(true);
        p.setFont(tf);
        p.setPen(Qt::black);
        QRectF tr(area.left(), area.top(), area.width(), lineH * 1.4);
        p.drawText(tr, Qt::AlignCenter, Title);
        area.setTop(tr.bottom());
        p.setFont(base);
    }
    if (Legend) {
        double x = area.left();
        const double y = area.top() + 2;
        for (const auto& s : SeriesList) {
            if (!s.Active || s.Title.isEmpty()) continue;
            p.fillRect(QRectF(x, y + lineH * 0.25, lineH * 0.8, lineH * 0.5), s.Color);
            x += lineH;
            p.setPen(Qt::black);
            p.drawText(QPointF(x, y + fm.ascent()), s.Title);
            x += fm.horizontalAdvance(s.Title) + lineH;
        }
        area.setTop(area.top() + lineH * 1.3);
    }
    const bool anyRight = std::any_of(SeriesList.begin(), SeriesList.end(),
                                      [](const Series& s) { return s.Active && s.RightAxis; });
    const double labelW = fm.horizontalAdvance(QStringLiteral("00000"));
    QRectF plot = area.adjusted(
        labelW + (Left.Title.isEmpty() ? 0 : lineH * 1.2), lineH * 0.5,
        -(Right.Visible && anyRight ? labelW + (Right.Title.isEmpty() ? 0 : lineH * 1.2)
                                    : lineH * 0.5),
        -(lineH * 1.3 + (Bottom.Title.isEmpty() ? 0 : lineH * 1.2)));
    if (plot.width() < 10 || plot.height() < 10) {
        p.restore();
        return;
    }
    const double depth = View3D ? std::min(plot.width(), plot.height()) * 0.04 : 0;
    if (View3D) plot.adjust(0, depth, -depth, 0);

    // Back wall and grid.
    p.setPen(QPen(QColor(160, 160, 160), 1));
    if (View3D) {
        QPolygonF wall;
        wall << plot.topLeft() << plot.topLeft() + QPointF(depth, -depth)
             << plot.topRight() + QPointF(depth, -depth)
             << plot.bottomRight() + QPointF(depth, -depth) << plot.bottomRight()
             << plot.bottomLeft();
        p.setBrush(QColor(245, 245, 245));
        p.drawPolygon(wall);
        p.setBrush(Qt::NoBrush);
    }
    p.drawRect(plot);

    double llo, lhi, rlo, rhi;
    AxisRange(Left, false, llo, lhi);
    AxisRange(Right, true, rlo, rhi);
    auto yOf = [&](double v, bool right) {
        double lo = right ? rlo : llo, hi = right ? rhi : lhi;
        return plot.bottom() - (v - lo) / (hi - lo) * plot.height();
    };

    // Value axes: ticks, labels, titles.
    auto drawValueAxis = [&](const Axis& ax, bool right, double lo, double hi) {
        if (!ax.Visible) return;
        const double step = TickStep(hi - lo);
        p.setPen(Qt::black);
        for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) {
            double y = yOf(v, right);
            if (!right) {
                p.setPen(QPen(QColor(220, 220, 220), 1, Qt::DotLine));
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
                p.setPen(Qt::black);
            }
            if (!ax.Labels) continue;
            QRectF lr = right ? QRectF(plot.right() + 4, y - lineH / 2, labelW, lineH)
                              : QRectF(plot.left() - labelW - 4, y - lineH / 2, labelW, lineH);
            p.drawText(lr, (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                       ValueText(v));
        }
        if (!ax.Title.isEmpty()) {
            p.save();
            double x = right ? plot.right() + labelW + lineH : plot.left() - labelW - lineH * 0.6;
            p.translate(x, plot.center().y());
            p.rotate(right ? 90 : -90);
            p.drawText(QRectF(-plot.height() / 2, -lineH / 2, plot.height(), lineH),
                       Qt::AlignCenter, ax.Title);
            p.restore();
        }
    };
    drawValueAxis(Left, false, llo, lhi);
    if (anyRight) drawValueAxis(Right, true, rlo, rhi);

    // Category slotCount.
    const int slotCount = CategoryCount();
    const double slotW = plot.width() / slotCount;
    auto xOf = [&](int i) {
        int k = Bottom.Inverted ? slotCount - 1 - i : i;
        return plot.left() + slotW * (k + 0.5);
    };
    if (Bottom.Labels) {
        const Series* labelled = nullptr;
        for (const auto& s : SeriesList)
            if (s.Active && !s.Values.empty()) {
                labelled = &s;
                break;
            }
        p.setPen(Qt::black);
        size_t step = 1;
        if (labelled && Bottom.ThinLabels) {
            double widest = 0;
            for (const QString& l : labelled->Labels)
                widest = std::max(widest, fm.horizontalAdvance(l));
            step = static_cast<size_t>(std::max(1.0, std::ceil((widest + 4) / slotW)));
        }
        if (labelled)
            for (size_t i = 0; i < labelled->Labels.size(); i += step) {
                const double lw = std::max(slotW, fm.horizontalAdvance(labelled->Labels[i]) + 2);
                QRectF lr(xOf(static_cast<int>(i)) - lw / 2, plot.bottom() + 2, lw, lineH);
                // a label at either end stays inside the chart
                if (lr.right() > rect.right()) lr.moveRight(rect.right());
                if (lr.left() < rect.left()) lr.moveLeft(rect.left());
                p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, labelled->Labels[i]);
            }
    }
    if (!Bottom.Title.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left(), plot.bottom() + lineH * 1.2, plot.width(), lineH),
                   Qt::AlignCenter, Bottom.Title);
    }

    // Series.
    p.save();
    p.setClipRect(plot.adjusted(-1, -depth - 1, depth + 1, 1));
    for (const auto& s : SeriesList) {
        if (!s.Active) continue;
        const size_t n = s.Values.size();
        if (s.Kind == SeriesKind::Bar) {
            const double w =
                std::max(2.0, slotW * std::clamp(s.BarWidthPercent, 1, 100) / 100.0 * 4.0);
            const double bw = s.BarWidthPixels > 0 ? s.BarWidthPixels : std::min(w, slotW * 0.9);
            for (size_t i = 0; i < n; ++i) {
                const double x = xOf(static_cast<int>(i));
                const double y0 = yOf(std::max(0.0, s.RightAxis ? rlo : llo), s.RightAxis);
                const double y1 = yOf(s.Values[i], s.RightAxis);
                QRectF bar(QPointF(x - bw / 2, std::min(y0, y1)),
                           QPointF(x + bw / 2, std::max(y0, y1)));
                if (View3D) {
                    QPolygonF top, side;
                    top << bar.topLeft() << bar.topLeft() + QPointF(depth, -depth)
                        << bar.topRight() + QPointF(depth, -depth) << bar.topRight();
                    side << bar.topRight() << bar.topRight() + QPointF(depth, -depth)
                         << bar.bottomRight() + QPointF(depth, -depth) << bar.bottomRight();
                    p.setPen(Qt::NoPen);
                    p.setBrush(s.Color.lighter(130));
                    p.drawPolygon(top);
                    p.setBrush(s.Color.darker(130));
                    p.drawPolygon(side);
                }
                p.setPen(QPen(s.Color.darker(150), 1));
                p.setBrush(s.Color);
                p.drawRect(bar);
            }
        } else {
            QPolygonF line;
            for (size_t i = 0; i < n; ++i)
                line << QPointF(xOf(static_cast<int>(i)), yOf(s.Values[i], s.RightAxis));
            if (s.Kind == SeriesKind::FastLine) {
                p.setPen(QPen(s.Color, View3D ? 3 : 2));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(line);
            }
            p.setPen(QPen(s.Color.darker(150), 1));
            p.setBrush(s.Color);
            for (const auto& pt : line)
                if (s.Kind == SeriesKind::Point || n == 1) p.drawEllipse(pt, 3.5, 3.5);
        }
    }
    p.restore();
    // Marks after every series, so no bar covers a mark.
    for (const auto& s : SeriesList) {
        if (!s.Active || !s.Marks) continue;
        for (size_t i = 0; i < s.Values.size(); ++i) {
            const QString t = ValueText(s.Values[i]);
            const double x = xOf(static_cast<int>(i));
            const double y = yOf(s.Values[i], s.RightAxis) - lineH * 0.3;
            QRectF box(x - fm.horizontalAdvance(t) / 2 - 3, y - lineH, fm.horizontalAdvance(t) + 6,
                       lineH);
            p.setPen(QColor(100, 100, 100));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, t);
        }
    }
    p.restore();
}

QImage Chart::Render(const QSize& size) const {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    Paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

bool Chart::SaveImage(const QString& path, const QSize& size) const {
    return Render(size).save(path);
}

void TChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    chart_.Paint(p, QRectF(rect()));
}

}  // namespace chart
