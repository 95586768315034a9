/*
 * Turns a speed, a level or a number from 1 to 100 into a name, a delay, a pause decision or a
 * square on the board. The speed and level lookups are static and need no setup. Layout must run
 * before CircleRect or PaintCircle, because it stores the cell sizes they read; until then these
 * are zero and the squares are empty.
 */
#include "exercises/core/Kazoe100.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace exercises {

int C100KazoeBoard::ClampSpeed(int speed) { return std::clamp(speed, 1, SpeedMax); }

QString C100KazoeBoard::SpeedName(int speed) {
    static const char16_t* const Names[SpeedMax] = {u"ゆっくり", u"普通", u"速く"};
    return QString::fromUtf16(Names[ClampSpeed(speed) - 1]);
}

int C100KazoeBoard::IntervalMs(int speed) {
    static const int Intervals[SpeedMax] = {2300, 1500, 900};
    return Intervals[ClampSpeed(speed) - 1];
}

int C100KazoeBoard::PauseStep(int level) {
    switch (level) {
        case 1:
            return 10;
        case 2:
            return 20;
        case 3:
            return 50;
        default:
            return 0;
    }
}

bool C100KazoeBoard::PausesAfter(int level, int number) {
    const int step = PauseStep(level);
    // The upper bound drops the pause that would fall on 100: step 50 pauses only after 50, step
    // 10 after 10 to 90.
    return step > 0 && number > 0 && number < Numbers && number % step == 0;
}

void C100KazoeBoard::Layout(int width, int height) {
    // Ten cells plus the half-cell gap in the middle take 10.5 cells, so dividing by 11 keeps the
    // board inside the margins.
    CellWidth = (width - 20) / 11;
    CellHeight = (height - 20) / 11;
    HalfWidth = CellWidth / 2;
    HalfHeight = CellHeight / 2;
    CircleSize = std::max(0, std::min(CellWidth, CellHeight) - 2);
}

QRect C100KazoeBoard::CircleRect(int k) const {
    const int r = (k - 1) / 10;
    // Row 0 is the top, so k = 1 gives column 0, row 9 and k = 11 starts again at the bottom of
    // column 1.
    const int c = 9 - (k - 1) % 10;
    return QRect(Origin + r * CellWidth + (r / 5) * HalfWidth,
                 Origin + c * CellHeight + (c / 5) * HalfHeight, CircleSize, CircleSize);
}

void C100KazoeBoard::PaintCircle(QPainter& painter, int k, const QImage& circlePicture) const {
    if (k < 1 || k > Numbers) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(CircleRect(k), circlePicture);
    painter.restore();
}

QImage Make100KazoeCirclePicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.36, size * 0.32), size * 0.64);
    g.setColorAt(0.0, QColor(250, 255, 250));
    g.setColorAt(0.5, QColor(130, 220, 140));
    g.setColorAt(1.0, QColor(30, 150, 60));
    p.setBrush(g);
    const int inset = qMax(2, size / 30);
    p.setPen(QPen(QColor(20, 100, 40), inset));
    p.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return img;
}

}  // namespace exercises
