#pragma once
// Game core of Click 1-2-3: circle layout, touch judgement and drawing of the
// board. No page flow here, so the client and the stand-alone trainer share it.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <functional>
#include <vector>

#include "exercises/kit/Randomdraw.h"

class QPainter;

namespace exercises {

struct Click123Circle {
    int Left = 0;
    int Top = 0;
    int Radius = 0;
    int Diameter() const { return Radius * 2; }
};

class CClick123Game {
public:
    // A random source: value 0 ... n-1.
    using Draw = RandomDraw;

    enum class Touch { None, Hit, Wrong };

    static constexpr int Margin = 20;                    // border kept free on each side
    static constexpr int FailuresBeforeRestart = 10001;  // retried; one more starts over
    static constexpr int MaxRestarts = 200;              // a board that can never fill gives up

    static constexpr int LevelMax = 10;
    // A Level from a menu row or a stored condition read as the nearest of 1-10.
    static int ClampLevel(int level) {
        return level < 1 ? 1 : (level > LevelMax ? LevelMax : level);
    }
    static int CircleCount(int level) { return ClampLevel(level) * 5; }
    // Smallest size percent accepted at a level (levels above 5 have none).
    static int MinPercent(int level);
    // Size percent of one drawn circle (40 ... 160).
    static int DrawPercent(int level, const Draw& sizes);

    // Lays out CircleCount(level) circles in a board of width x height with the
    // given reference diameter. Returns false when the area cannot take them
    // even after many fresh starts; the board then holds what fitted last.
    bool Layout(int level, int width, int height, int refDiameter, const Draw& positions,
                const Draw& sizes);

    // Judges a touch at p; a hit removes the due circle and advances Progress.
    Touch TouchAt(QPoint p);
    bool Finished() const { return Progress >= Count(); }

    // Clears to background, then draws every circle still due, numbered from 1.
    void Paint(QPainter& painter, const QImage& circlePicture, const QColor& background) const;

    int Count() const { return static_cast<int>(Circles.size()); }
    static bool Inside(const Click123Circle& c, QPoint p);

    std::vector<Click123Circle> Circles;
    int Progress = 0;  // circles already touched; Progress + 1 is due
    int Restarts = 0;  // fresh starts of the last layout
};

// The circle picture the board stretches over each square (our own drawing).
QImage MakeClick123CirclePicture(int size = 105);

}  // namespace exercises
