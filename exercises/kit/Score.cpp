/*
 * Turns answer counts into a percent mark, then into whole points.
 */
#include "exercises/kit/Score.h"

#include <cmath>

namespace exercises::kit {

double ScoreMark(ScoreRule rule, int right, int wrong, int count) {
    if (count <= 0) return 0.0;
    const int points = rule == ScoreRule::ShareLessWrong ? right - wrong : right;
    const double mark = points * 100.0 / count;
    // With 2 right and 5 wrong of 10, ShareLessWrong gives -30, returned as 0.
    return mark < 0.0 ? 0.0 : mark;
}

int WholeScore(double mark) { return static_cast<int>(std::trunc(mark)); }

}  // namespace exercises::kit
