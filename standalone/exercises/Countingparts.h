#pragma once
// The stand-alone counting and arithmetic screens build their controls with
// the kit's page builders and score with its rule.
#include <QFont>

#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"

namespace holm::counting {

using exercises::kit::MakeAnswerEdit;
using exercises::kit::MakeButton;
using exercises::kit::MakeLabel;
using exercises::kit::MakePanel;
inline QFont Font(int px) { return exercises::kit::PageFont(px); }
// Score of a run: right answers as a share of the questions, never below 0.
inline int ScoreOf(int right, int count) {
    return exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, right, 0, count));
}

}  // namespace holm::counting
