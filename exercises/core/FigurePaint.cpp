/*
 * Helpers that turn colour values, radius end points and angles into Qt drawing calls, converting
 * between angles that grow counter-clockwise and a y axis that grows downwards.
 */
#include "exercises/core/FigurePaint.h"

#include <QPainter>
#include <cmath>

#include "platform/Colors.h"

namespace exercises {

QColor Bgr(uint32_t colour) { return platform::FromTColor(colour); }

void DrawPieByEndPoints(QPainter& painter, const QRect& box, QPoint start, QPoint end) {
    const QPointF c = QRectF(box).center();
    // Screen y grows downwards; angles count counter-clockwise on screen.
    const double a0 = std::atan2(-(start.y() - c.y()), start.x() - c.x()) * 180.0 / M_PI;
    const double a1 = std::atan2(-(end.y() - c.y()), end.x() - c.x()) * 180.0 / M_PI;
    // The span is brought into the range above 0 up to 360. From the top (90) to the right (0) it
    // is -90, hence 270; equal directions give the full ellipse.
    double span = a1 - a0;
    while (span <= 0) span += 360.0;
    while (span > 360.0) span -= 360.0;
    // Qt takes pie angles in sixteenths of a degree.
    painter.drawPie(QRectF(box), static_cast<int>(std::lround(a0 * 16)),
                    static_cast<int>(std::lround(span * 16)));
}

QPoint FarPoint(QPoint centre, double degrees, int distance) {
    const double r = degrees * M_PI / 180.0;
    return QPoint(centre.x() + static_cast<int>(std::lround(distance * std::cos(r))),
                  centre.y() - static_cast<int>(std::lround(distance * std::sin(r))));
}

void DrawFigureFrame(QPainter& painter, int w, int h, const QColor& colour, int width) {
    painter.save();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Bgr(0x003000));
    // The pen is centred on the rectangle's edge, so half its width is inset to keep the frame
    // within w x h.
    const qreal half = width / 2.0;
    painter.drawRect(QRectF(half, half, w - width, h - width));
    painter.restore();
}

}  // namespace exercises
