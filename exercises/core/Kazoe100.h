#pragma once
// Game core of Count to one hundred: the pace, the pauses of a menu item and
// the 10 x 10 board the numbers fill column by column from the bottom up.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace exercises {

class C100KazoeBoard {
public:
    static constexpr int Numbers = 100;
    static constexpr int Origin = 10;
    static constexpr int SpeedMax = 3;

    // Speeds outside 1-3 (only a menu item can carry one) read as the nearest.
    static int ClampSpeed(int speed);
    static QString SpeedName(int speed);
    static int IntervalMs(int speed);
    // Numbers between pauses; 0 = never pauses.
    static int PauseStep(int level);
    // The pause bar comes after this number (never after the last).
    static bool PausesAfter(int level, int number);

    void Layout(int width, int height);
    // The square of number k (1-100).
    QRect CircleRect(int k) const;
    void PaintCircle(QPainter& painter, int k, const QImage& circlePicture) const;

    int CellWidth = 0;
    int CellHeight = 0;
    int HalfWidth = 0;
    int HalfHeight = 0;
    int CircleSize = 0;
};

QImage Make100KazoeCirclePicture(int size = 105);

}  // namespace exercises
