/*
 * Builds a counting question by drawing a number of circles for the level and placing them at
 * random without overlap, then paints them. NewQuestion fills Number and Squares, and Paint reads
 * only Squares, so a question must exist before anything but the background appears. The static
 * helpers clamp the level and speed themselves.
 */
#include "exercises/core/MaruKazoe.h"

#include <QPainter>
#include <QRadialGradient>

namespace exercises {

namespace {

const MaruLevel Levels[CMaruKazoeGame::LevelMax] = {
    {1, 5, 29},   {4, 8, 28},   {7, 11, 27},  {11, 17, 26}, {17, 23, 25},
    {23, 29, 24}, {29, 35, 23}, {35, 45, 22}, {45, 55, 21}, {55, 65, 20},
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

MaruLevel CMaruKazoeGame::LevelRow(int level) { return Levels[Clamp(level, 1, LevelMax) - 1]; }

int CMaruKazoeGame::Diameter(int level, int refWidth) {
    return 2 * LevelRow(level).RadiusPercent * refWidth / 100;
}

int CMaruKazoeGame::ShowTimeMs(int level, int speed) {
    // Higher levels get more time and speed divides it: level 1 at speed 1 gives 5000 ms, level 10
    // at speed 10 gives 3200 ms.
    return (3000 * Clamp(level, 1, LevelMax) + 2000) / Clamp(speed, 1, SpeedMax);
}

int CMaruKazoeGame::ParseAnswer(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // toInt returns 0 on failure, so only ok tells a typed 0 from text that is no number. Negative
    // numbers also become -1.
    return ok && v >= 0 ? v : -1;
}

bool CMaruKazoeGame::NewQuestion(int level, int width, int height, int refWidth,
                                 const Draw& positions, const Draw& counts) {
    const MaruLevel row = LevelRow(level);
    // The draw starts at 0, so the span includes both ends: level 2 asks for counts(5) and adds 4,
    // giving 4 to 8.
    Number = counts(row.Max - row.Min + 1) + row.Min;
    Squares.clear();
    const int wa = width - 2 * Margin;
    const int ha = height - 2 * Margin;
    const int d = Diameter(level, refWidth);
    if (wa <= 0 || ha <= 0 || d <= 0) {
        Number = 0;
        return false;
    }
    int failures = 0;
    int restarts = 0;
    while (static_cast<int>(Squares.size()) < Number) {
        const QRect square(positions(wa) + Margin, positions(ha) + Margin, d, d);
        // The corner may land anywhere in the inner area, so squares reaching over the right or
        // bottom margin are thrown away here and count as failures.
        bool ok = square.left() + d <= wa + Margin && square.top() + d <= ha + Margin;
        for (size_t i = 0; ok && i < Squares.size(); ++i) {
            if (Squares[i].intersects(square)) ok = false;
        }
        if (ok) {
            Squares.push_back(square);
            failures = 0;
            continue;
        }
        // Early squares can block the rest, so a long run of failures in a row clears the board
        // and starts afresh. A success resets the run.
        if (++failures <= FailuresBeforeRestart) continue;
        failures = 0;
        if (++restarts > MaxRestarts) {
            // A board that cannot take them: ask for what is on it.
            Number = static_cast<int>(Squares.size());
            return false;
        }
        Squares.clear();
    }
    return true;
}

void CMaruKazoeGame::Paint(QPainter& painter, const QImage& circlePicture,
                           const QColor& background) const {
    painter.save();
    painter.fillRect(painter.viewport(), background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& r : Squares) painter.drawImage(r, circlePicture);
    painter.restore();
}

QImage MakeMaruKazoeCirclePicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.36, size * 0.32), size * 0.64);
    g.setColorAt(0.0, QColor(255, 250, 250));
    g.setColorAt(0.5, QColor(255, 140, 140));
    g.setColorAt(1.0, QColor(205, 40, 40));
    p.setBrush(g);
    const int inset = qMax(2, size / 30);
    p.setPen(QPen(QColor(150, 20, 20), inset));
    p.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return img;
}

}  // namespace exercises
