#pragma once
// Drawing shared by the figure exercises: colours as the forms give them and
// pie slices given by the end points of their two radii.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QPainter;

namespace exercises {

QColor Bgr(uint32_t colour);

// Draws the pie of the ellipse inscribed in box, counter-clockwise from the
// radius through start to the radius through end, with the painter's pen and
// brush.
void DrawPieByEndPoints(QPainter& painter, const QRect& box, QPoint start, QPoint end);

// The end point of the radius at angle (degrees, counter-clockwise from the
// right) taken far out from centre, as the pie slices of the figures give it.
QPoint FarPoint(QPoint centre, double degrees, int distance = 10000);

// An outer frame of the given colour and width over the whole w x h area,
// filled with the dark green inside of every figure.
void DrawFigureFrame(QPainter& painter, int w, int h, const QColor& colour, int width = 8);

}  // namespace exercises
