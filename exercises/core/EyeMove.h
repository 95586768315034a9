#pragma once
// Game core of the eye-movement drill: the three speeds and the four fixed
// patterns of jumps of the circle over the screen.
#include <QPoint>
#include <QSize>
#include <QString>

namespace exercises {

class CEyeMoveGame {
public:
    static constexpr int PatternCount = 4;
    static constexpr int SpeedMax = 3;
    static constexpr int Inset = 30;  // the circle keeps this far from the form's edges

    // A speed outside 1-3 reads as the nearest.
    static int ClampSpeed(int speed) {
        return speed < 1 ? 1 : (speed > SpeedMax ? SpeedMax : speed);
    }
    static int IntervalMs(int speed);  // 700, 350, 250
    static QString SpeedName(int speed);
    // Jumps of a pattern (44, 44, 16, 16); 0 outside 0-3.
    static int StepCount(int pattern);
    // The circle's top left at a step of a pattern, in a form of that size.
    static QPoint Position(int pattern, int step, QSize form, QSize circle);
};

}  // namespace exercises
