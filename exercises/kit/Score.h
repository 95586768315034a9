#pragma once
// The one score rule of the exercises: right answers as a share of the
// questions in percent, optionally less the wrong ones; never below 0, and 0
// for a run without questions.
namespace exercises::kit {

enum class ScoreRule {
    Share,           // right / count
    ShareLessWrong,  // (right - wrong) / count
};

double ScoreMark(ScoreRule rule, int right, int wrong, int count);
// The whole points shown and stored for a mark (the fraction is dropped).
int WholeScore(double mark);

}  // namespace exercises::kit
