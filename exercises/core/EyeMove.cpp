/*
 * Computes where the circle stands at each step of a fixed pattern and how long a step lasts.
 * Nothing is stored here: the caller keeps the step number, runs it from 0 up to StepCount and
 * asks Position for each one.
 */
#include "exercises/core/EyeMove.h"

namespace exercises {

int CEyeMoveGame::IntervalMs(int speed) {
    static const int ms[SpeedMax] = {700, 350, 250};
    return ms[ClampSpeed(speed) - 1];
}

QString CEyeMoveGame::SpeedName(int speed) {
    switch (ClampSpeed(speed)) {
        case 1:
            return QStringLiteral("標準速");
        case 2:
            return QStringLiteral("２倍速");
        default:
            return QStringLiteral("３倍速");
    }
}

// Patterns 0 and 1 make two passes of 22 positions; 2 and 3 go round their four corners four
// times.
int CEyeMoveGame::StepCount(int pattern) {
    switch (pattern) {
        case 0:
        case 1:
            return 44;
        case 2:
        case 3:
            return 16;
        default:
            return 0;
    }
}

// The step must not be negative, as its remainder indexes the corner arrays.
QPoint CEyeMoveGame::Position(int pattern, int step, QSize form, QSize circle) {
    const int wr = form.width() - 2 * Inset - circle.width();
    const int hr = form.height() - 2 * Inset - circle.height();
    const int left = Inset, right = wr + Inset, top = Inset, bottom = hr + Inset;
    switch (pattern) {
        case 0: {  // right to left, alternately top and bottom, twice
            const int k = step % 22;
            // Multiplying before dividing makes k = 21 land exactly on the left inset. With wr =
            // 1000, k = 1 gives x = 983 at the bottom.
            return {wr - k * wr / 21 + Inset, (k % 2) * hr + Inset};
        }
        case 1: {  // top to bottom, alternately left and right, twice
            const int k = step % 22;
            return {(k % 2) * wr + Inset, k * hr / 21 + Inset};
        }
        case 2: {
            const QPoint corners[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
            return corners[step % 4];
        }
        case 3: {
            const QPoint corners[4] = {{left, top}, {right, bottom}, {left, bottom}, {right, top}};
            return corners[step % 4];
        }
        default:
            return {left, top};
    }
}

}  // namespace exercises
