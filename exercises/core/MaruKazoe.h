#pragma once
// Game core of Count the circles: how many circles a level shows, where they
// go, how long they stay, and how a typed answer is read.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "exercises/kit/Randomdraw.h"

class QPainter;

namespace exercises {

struct MaruLevel {
    int Min;
    int Max;
    int RadiusPercent;  // of the reference width
};

class CMaruKazoeGame {
public:
    // A random source: value 0 ... n-1.
    using Draw = RandomDraw;

    static constexpr int LevelMax = 10;
    static constexpr int SpeedMax = 10;
    static constexpr int Margin = 20;
    static constexpr int FailuresBeforeRestart = 10001;
    static constexpr int MaxRestarts = 200;

    // Rows outside 1-10 read as the nearest level.
    static MaruLevel LevelRow(int level);
    static int Diameter(int level, int refWidth);
    // How long the circles stay on screen.
    static int ShowTimeMs(int level, int speed);
    // The typed text as a decimal number, -1 when it is none.
    static int ParseAnswer(const QString& text);

    // Draws the number of circles and lays them out in width x height.
    // When the area cannot take them all, Number is what was placed, so the
    // right answer is always what the user saw.
    bool NewQuestion(int level, int width, int height, int refWidth, const Draw& positions,
                     const Draw& counts);
    void Paint(QPainter& painter, const QImage& circlePicture, const QColor& background) const;

    int Number = 0;
    std::vector<QRect> Squares;
};

// Our circle picture for this exercise.
QImage MakeMaruKazoeCirclePicture(int size = 105);

}  // namespace exercises
