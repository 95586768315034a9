/*
 * Lays out a chart and paints it with QPainter: value axes left and right, category slots along
 * the bottom, and series as bars, lines or points. Paint does the work in one pass, cutting title
 * and legend off the top of the rectangle, fixing the plot from what remains, then drawing grid,
 * axes, series and marks in that order. AxisRange and CategoryCount turn the series into the
 * scales that map values to y and indices to x. PaintFitted, Render and the widget's paintEvent
 * only choose the rectangle and painter for Paint. A NaN value means unknown: it neither counts in
 * a range nor gets drawn.
 */
#include "manager/people/chart/Chartpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// Values within 1e-9 of a whole number are written without decimals, so rounding noise in a tick
// does not show; others get one decimal. 3.0000000001 gives "3", while 2.96 gives "3.0".
QString ValueText(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9)
        return QString::number(static_cast<long long>(std::llround(v)));
    return QString::number(v, 'f', 1);
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks.
double TickStep(double range) {
    // The logarithm below needs a positive number, so an empty range gets a step of 1.
    if (range <= 0) return 1;
    // For a range of 37, raw is 7.4 and p is 1; 1, 2 and 5 are too small, so the step is 10. For a
    // range of 12, raw is 2.4 and the step is 5.
    double raw = range / 5.0;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    // Reached only if rounding in the logarithm leaves raw just above 10 * p.
    return 10 * p;
}

}  // namespace

// The longest active series sets the number of slots, and a fixed bottom axis can widen it but not
// cut it. The result is at least 1 because Paint divides the axis width by it.
int Chart::CategoryCount() const {
    size_t n = 0;
    for (const auto& s : SeriesList)
        if (s.Active) n = std::max(n, s.Values.size());
    int slotCount = static_cast<int>(n);
    if (!Bottom.Automatic) slotCount = std::max(slotCount, static_cast<int>(Bottom.Maximum));
    return std::max(slotCount, 1);
}

// Gives the value range of one side. A fixed axis uses its own limits; an automatic one scans the
// active series assigned to that side, pulls lo down to zero at least, and rounds hi up to a whole
// tick step. With no known values the range becomes 0 to 1.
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
                if (std::isnan(v)) continue;
                // The first known value replaces both starting zeros, so they do not count as
                // data.
                if (!any) lo = hi = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                any = true;
            }
        }
        lo = std::min(lo, 0.0);
        if (hi <= lo) hi = lo + 1;
        // The top of the axis carries a value: a single point is not left on the border
        // without one.
        const double step = TickStep(hi - lo);
        // Values of 3 and 37 give a range of 37 and a step of 10, so hi becomes 40. The 1e-9 keeps
        // a top that already sits on a tick from gaining a whole extra step through rounding.
        hi = std::ceil(hi / step - 1e-9) * step;
    }
    // Also catches a fixed axis whose maximum is not above its minimum; Paint divides by hi - lo.
    if (hi <= lo) hi = lo + 1;
}

namespace {

// The next of 1, 2, 5, 10 times a power of ten.
double NextStep(double step) {
    // The small addition keeps an exact power of ten from falling into the decade below when its
    // logarithm comes out slightly short. The result runs 1, 2, 5, 10, 20 and so on, as m is
    // compared with limits between the steps.
    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / p;
    return (m < 1.5 ? 2 : m < 3.5 ? 5 : 10) * p;
}

void DrawPointer(QPainter& p, const Series& s, const QPointF& at) {
    p.setPen(s.Outline ? QPen(s.Color.darker(150), 1) : QPen(Qt::NoPen));
    p.setBrush(s.Color);
    // The sizes are full widths and heights, while both shapes are drawn outwards from the centre,
    // so they are halved.
    const double w = s.PointHorizSize / 2.0, h = s.PointVertSize / 2.0;
    if (s.Pointer == PointStyle::Diamond) {
        p.drawPolygon(QPolygonF(
            {at + QPointF(0, -h), at + QPointF(w, 0), at + QPointF(0, h), at + QPointF(-w, 0)}));
    } else {
        p.drawEllipse(at, w, h);
    }
}

// The text split into lines at the places the font's line breaking allows, each within width.
QStringList BreakLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line is broken inside, so even a title without spaces is split.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read: it decides how much text the
        // line takes, and the next createLine continues from there.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

// Tries three layouts in order: one line at the largest size that fits, then at most two lines at
// the largest size that allows it, then the smallest size with as many lines as needed. A smaller
// single line is therefore preferred to two lines at full size. Nothing is cut off with an
// ellipsis.
TitleFit FitTitle(const QString& title, const QFont& font, double width) {
    // pixelSize() is -1 for a font set in points, hence the fallback.
    const int full = font.pixelSize() > 0 ? font.pixelSize() : 12;
    // A title of 18 pixels may shrink to 12; one of 8 stops at 6, not 5.
    const int smallest = std::max(6, full * 2 / 3);
    auto at = [&](int px) {
        QFont f(font);
        f.setPixelSize(px);
        return f;
    };
    auto fitted = [&](const QFont& f, QStringList lines) {
        const QFontMetricsF m(f);
        return TitleFit{f, lines, m.height() * lines.size() + 4};
    };
    for (int px = full; px >= smallest; --px)
        if (QFontMetricsF(at(px)).horizontalAdvance(title) <= width) return fitted(at(px), {title});
    for (int px = full; px >= smallest; --px) {
        const QStringList lines = BreakLines(title, at(px), width);
        if (lines.size() <= 2) return fitted(at(px), lines);
    }
    return fitted(at(smallest), BreakLines(title, at(smallest), width));
}

// Paints the whole chart into rect, in the painter's own units. The state saved here is restored
// on both ways out, so the caller's pen, font and clip survive. Ranges and layout are worked out
// afresh on each call.
void Chart::Paint(QPainter& p, const QRectF& rect) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect, Qt::white);
    const QString family = FontFamily.isEmpty() ? p.font().family() : FontFamily;
    auto fontOf = [&](int px, bool bold = false) {
        QFont f(family);
        f.setPixelSize(std::max(1, px));
        f.setBold(bold);
        // Unhinted glyphs keep their proportions when PaintFitted scales the painter, so text
        // measured here still fits its place.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    };
    const QFont base = fontOf(FontPx);
    const QFont leftFont = fontOf(Left.LabelFontPx > 0 ? Left.LabelFontPx : FontPx);
    const QFont rightFont = fontOf(Right.LabelFontPx > 0 ? Right.LabelFontPx : FontPx);
    const QFont bottomFont = fontOf(Bottom.LabelFontPx > 0 ? Bottom.LabelFontPx : FontPx);
    p.setFont(base);
    const QFontMetricsF fm(base), fmLeft(leftFont), fmRight(rightFont), fmBottom(bottomFont);
    const double lineH = fm.height();

    // Frame: margins, title, legend, axis titles and labels.
    QRectF area =
        rect.adjusted(rect.width() * MarginLeft / 100.0, rect.height() * MarginTop / 100.0,
                      -rect.width() * MarginRight / 100.0, -rect.height() * MarginBottom / 100.0);
    if (!Title.isEmpty()) {
        // Whole, as the name in it must be: smaller or on two lines where needed.
        const TitleFit fit = FitTitle(Title, fontOf(TitleFontPx, TitleBold), area.width());
        const QFontMetricsF tm(fit.Font);
        p.setFont(fit.Font);
        p.setPen(TitleColor);
        double y = area.top() + 2;
        for (const QString& line : fit.Lines) {
            p.drawText(QRectF(area.left(), y, area.width(), tm.height()),
                       Qt::AlignCenter | Qt::TextSingleLine, line);
            y += tm.height();
        }
        area.setTop(area.top() + fit.Height);
        p.setFont(base);
    }
    // The entries run in one row from the left without wrapping: a colour swatch, then the title,
    // then a gap of one line height. The row's height is taken from the area even if no series has
    // a title.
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
    // The right axis gets room and is drawn only when an active series uses it, whatever its
    // Visible setting says.
    const bool anyRight = std::any_of(SeriesList.begin(), SeriesList.end(),
                                      [](const Series& s) { return s.Active && s.RightAxis; });
    // The label columns have a fixed width of five digits, so the plot's edges do not shift with
    // the values.
    const double leftW = fmLeft.horizontalAdvance(QStringLiteral("00000"));
    const double rightW = fmRight.horizontalAdvance(QStringLiteral("00000"));
    const double bottomH = fmBottom.height();
    QRectF plot = area.adjusted(
        leftW + (Left.Title.isEmpty() ? 0 : lineH * 1.2), lineH * 0.5,
        -(Right.Visible && anyRight ? rightW + (Right.Title.isEmpty() ? 0 : lineH * 1.2)
                                    : lineH * 0.5),
        -(bottomH * 1.3 + (Bottom.Title.isEmpty() ? 0 : lineH * 1.2)));
    // Too little room for a plot: background, title and legend stay, the rest is left out.
    if (plot.width() < 10 || plot.height() < 10) {
        p.restore();
        return;
    }
    // The depth is 4 percent of the plot's shorter side, so a plot of 400 by 250 gets 10. The
    // front face gives up that much at the top and right, which keeps the back wall, shifted up
    // and right, within the space already reserved.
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
    // A value axis spans the plot from StartPercent below its top to EndPercent.
    auto spanTop = [&](const Axis& ax) {
        return plot.top() + plot.height() * ax.StartPercent / 100;
    };
    auto spanBottom = [&](const Axis& ax) {
        return plot.top() + plot.height() * ax.EndPercent / 100;
    };
    // Maps a value to y, growing upwards. With a span from y 50 to 250 and a range of 0 to 40, the
    // value 10 lies a quarter of the way up, at 200. Values outside the range land outside the
    // span; the clip set for the series cuts them off.
    auto yOf = [&](double v, bool right) {
        const Axis& ax = right ? Right : Left;
        const double lo = right ? rlo : llo, hi = right ? rhi : lhi;
        return spanBottom(ax) - (v - lo) / (hi - lo) * (spanBottom(ax) - spanTop(ax));
    };

    // Value axes: ticks, labels, titles.
    auto drawValueAxis = [&](const Axis& ax, bool right, double lo, double hi) {
        if (!ax.Visible) return;
        const QFontMetricsF& lm = right ? fmRight : fmLeft;
        const double labelW = right ? rightW : leftW;
        const double perUnit = (spanBottom(ax) - spanTop(ax)) / (hi - lo);
        const double room = lm.height() * (1 + ax.MinLabelSeparationPercent / 100.0);
        // The step grows until neighbouring labels have room. At 2.5 pixels per unit a step of 10
        // gives 25 pixels; if room is 28, the step becomes 20 and gives 50. Growth also stops once
        // the step covers the whole range, so the loop ends on a very low plot.
        double step = TickStep(hi - lo);
        while (step * perUnit < room && step < hi - lo) step = NextStep(step);
        p.setFont(right ? rightFont : leftFont);
        p.setPen(Qt::black);
        // Ticks sit on multiples of the step, not on lo itself: with lo at -7 and a step of 5 the
        // first is -5. The tolerance keeps the top tick when repeated addition has drifted
        // slightly past hi.
        for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) {
            const double y = yOf(v, right);
            // Only the left axis draws grid lines, so two scales do not cross their grids.
            if (!right) {
                p.setPen(QPen(QColor(220, 220, 220), 1, Qt::DotLine));
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
                p.setPen(Qt::black);
            }
            if (!ax.Labels) continue;
            const double h = lm.height();
            QRectF lr = right ? QRectF(plot.right() + 4, y - h / 2, labelW, h)
                              : QRectF(plot.left() - labelW - 4, y - h / 2, labelW, h);
            p.drawText(lr, (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                       ValueText(v));
        }
        p.setFont(base);
        if (!ax.Title.isEmpty()) {
            p.save();
            const double x =
                right ? plot.right() + labelW + lineH : plot.left() - labelW - lineH * 0.6;
            // With the origin moved to the title's centre before rotating, a rectangle centred on
            // zero and as long as the plot is high places the text along the axis.
            p.translate(x, plot.center().y());
            p.rotate(right ? 90 : -90);
            p.drawText(QRectF(-plot.height() / 2, -lineH / 2, plot.height(), lineH),
                       Qt::AlignCenter, ax.Title);
            p.restore();
        }
    };
    drawValueAxis(Left, false, llo, lhi);
    if (anyRight) drawValueAxis(Right, true, rlo, rhi);

    // Category slots, over the stretch of the bottom axis.
    const int slotCount = CategoryCount();
    const double spanLeft = plot.left() + plot.width() * Bottom.StartPercent / 100;
    const double spanW = plot.width() * (Bottom.EndPercent - Bottom.StartPercent) / 100;
    const double slotW = spanW / slotCount;
    // Gives the centre of a slot. With 4 slots over 200 pixels, index 0 lies 25 from the left, or
    // 175 when the axis is inverted.
    auto xOf = [&](int i) {
        int k = Bottom.Inverted ? slotCount - 1 - i : i;
        return spanLeft + slotW * (k + 0.5);
    };
    if (Bottom.Labels) {
        // The labels come from the first active series that has values; those of other series are
        // not shown.
        const Series* labelled = nullptr;
        for (const auto& s : SeriesList)
            if (s.Active && !s.Values.empty()) {
                labelled = &s;
                break;
            }
        p.setFont(bottomFont);
        p.setPen(Qt::black);
        size_t step = 1;
        if (labelled && Bottom.ThinLabels) {
            double widest = 0;
            for (const QString& l : labelled->Labels)
                widest = std::max(widest, fmBottom.horizontalAdvance(l));
            // With a widest label of 46 and slots of 20, (46 + 4) / 20 rounds up to 3, so every
            // third label is tried.
            step = static_cast<size_t>(std::max(1.0, std::ceil((widest + 4) / slotW)));
        }
        // A label that would touch one already written is left out, as the marks are.
        std::vector<QRectF> written;
        if (labelled)
            for (size_t i = 0; i < labelled->Labels.size(); i += step) {
                const double lw = fmBottom.horizontalAdvance(labelled->Labels[i]) + 2;
                QRectF lr(xOf(static_cast<int>(i)) - lw / 2, plot.bottom() + 2, lw, bottomH);
                // a label at either end stays inside the chart
                if (lr.right() > rect.right()) lr.moveRight(rect.right());
                // Checked after the right edge, so a label wider than the chart keeps its
                // beginning in view.
                if (lr.left() < rect.left()) lr.moveLeft(rect.left());
                const QRectF room = lr.adjusted(-2, 0, 2, 0);
                if (std::any_of(written.begin(), written.end(),
                                [&](const QRectF& w) { return w.intersects(room); }))
                    continue;
                written.push_back(lr);
                p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, labelled->Labels[i]);
            }
        p.setFont(base);
    }
    if (!Bottom.Title.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left(), plot.bottom() + bottomH * 1.2, plot.width(), lineH),
                   Qt::AlignCenter, Bottom.Title);
    }

    // Series.
    p.save();
    // Cuts off values beyond a fixed range, with one pixel spare for outlines and the depth added
    // at the top and right for the faces of 3D bars.
    p.setClipRect(plot.adjusted(-1, -depth - 1, depth + 1, 1));
    for (const auto& s : SeriesList) {
        if (!s.Active) continue;
        const size_t n = s.Values.size();
        if (s.Kind == SeriesKind::Bar) {
            // A width in pixels wins over the percentage of the slot. Bars of different series
            // share the slot's centre, so a later series is painted over an earlier one.
            const double bw =
                s.BarWidthPixels > 0
                    ? s.BarWidthPixels
                    : std::max(1.0, slotW * std::clamp(s.BarWidthPercent, 1, 100) / 100.0);
            for (size_t i = 0; i < n; ++i) {
                if (std::isnan(s.Values[i])) continue;
                const double x = xOf(static_cast<int>(i));
                // Bars stand on zero, or on the bottom of the axis when it begins above zero. A
                // negative value hangs below the base, which is why the corners are ordered with
                // min and max.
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
                p.setPen(s.Outline ? QPen(s.Color.darker(150), 1) : QPen(Qt::NoPen));
                p.setBrush(s.Color);
                p.drawRect(bar);
            }
        } else {
            // A value not known breaks the line: each run of known values is drawn apart.
            std::vector<QPolygonF> runs(1);
            for (size_t i = 0; i < n; ++i) {
                if (std::isnan(s.Values[i])) {
                    // Several unknown values in a row open only one new run: 3, NaN, NaN, 5, 6
                    // gives the runs (3) and (5, 6). A run left empty at the end draws nothing.
                    if (!runs.back().isEmpty()) runs.emplace_back();
                    continue;
                }
                runs.back() << QPointF(xOf(static_cast<int>(i)), yOf(s.Values[i], s.RightAxis));
            }
            for (const QPolygonF& line : runs) {
                if (s.Kind == SeriesKind::FastLine) {
                    p.setPen(QPen(s.Color, View3D ? 3 : 2));
                    p.setBrush(Qt::NoBrush);
                    p.drawPolyline(line);
                }
                // A run of one point has no line to show, so it gets a pointer even in a line
                // series.
                for (const auto& pt : line)
                    if (s.Kind == SeriesKind::Point || line.size() == 1) DrawPointer(p, s, pt);
            }
        }
    }
    // Drops the clip, so marks may stand above the plot.
    p.restore();
    // Marks after every series, so no bar covers a mark; a mark that would cover one drawn
    // before moves up above it, or is left out when no place is free.
    std::vector<QRectF> drawn;
    for (const auto& s : SeriesList) {
        if (!s.Active || !s.Marks) continue;
        for (size_t i = 0; i < s.Values.size(); ++i) {
            if (std::isnan(s.Values[i])) continue;
            const QString t = ValueText(s.Values[i]);
            const double x = xOf(static_cast<int>(i));
            const double y = yOf(s.Values[i], s.RightAxis) - lineH * 0.3;
            QRectF box(x - fm.horizontalAdvance(t) / 2 - 3, y - lineH, fm.horizontalAdvance(t) + 6,
                       lineH);
            auto overlaps = [&](const QRectF& b) {
                return std::any_of(drawn.begin(), drawn.end(),
                                   [&](const QRectF& d) { return d.intersects(b); });
            };
            // Each try puts the box one pixel above the highest box it touches, so it only moves
            // upwards. That place may be taken too, hence the repeat, up to ten times.
            for (int tries = 0; tries < 10 && overlaps(box); ++tries) {
                double above = box.top();
                for (const QRectF& d : drawn)
                    if (d.intersects(box)) above = std::min(above, d.top());
                box.moveBottom(above - 1);
            }
            // Only marks really drawn are recorded, so one left out does not push later ones away.
            if (overlaps(box) || box.top() < rect.top()) continue;
            drawn.push_back(box);
            p.setPen(QColor(100, 100, 100));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, t);
        }
    }
    p.restore();
}

// Paints the chart as laid out at the size layout, then scaled evenly and centred in area. A
// layout of 400 by 200 in an area of 600 by 600 is scaled by 1.5 to 600 by 300, leaving 150
// untouched above and below. Font sizes and line breaks thus follow layout, not area.
void Chart::PaintFitted(QPainter& p, const QRectF& area, const QSizeF& layout) const {
    if (layout.isEmpty() || area.isEmpty()) return;
    const double scale = std::min(area.width() / layout.width(), area.height() / layout.height());
    p.save();
    // The move comes before the scaling, so its offset is in the caller's units.
    p.translate(area.center() - QPointF(layout.width() * scale / 2, layout.height() * scale / 2));
    p.scale(scale, scale);
    Paint(p, QRectF(QPointF(0, 0), layout));
    p.restore();
}

QImage Chart::Render(const QSize& size) const {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    img.fill(Qt::white);
    QPainter p(&img);
    Paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

// The layout follows the widget's current size at each repaint, so a resize needs no step of its
// own here.
void TChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    chart_.Paint(p, QRectF(rect()));
}

}  // namespace chart
