/*
 * Runs a question as a chain of timed steps. NextQuestion shows the symbols and starts the Lead
 * wait, whose callback asks for one symbol and opens the answer. Touch judges it and starts the
 * Holding wait, which ends in OnNext. Begin comes first, as it lays out game_.
 */
#include "exercises/run/ZukeiPosrun.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CZukeiPosRun::CZukeiPosRun(client::CRandomGenerator* random, IView* view)
    : view_(view), random_(random) {}

void CZukeiPosRun::Begin(int level, int speed, int boardWidth) {
    steps_.Stop();
    speed_ = CZukeiPosGame::ClampSpeed(speed);
    right_ = 0;
    game_.Layout(level, boardWidth);
    view_->LayBoard(game_);
}

void CZukeiPosRun::NextQuestion(int number) {
    game_.NewQuestion([this](int n) { return random_->Random(n); });
    view_->ShowQuestion(number);
    steps_.Wait(Phase::Lead, CZukeiPosGame::DisplayMs(game_.Level(), speed_), [this] {
        view_->AskSymbol(game_.Asked());
        steps_.Ask(0, nullptr);
    });
}

bool CZukeiPosRun::Touch(int cell) {
    // Visibility is tested first, so a touch on a hidden cell never reaches TakeAnswer.
    if (!game_.CellVisible(cell) || !steps_.TakeAnswer()) return false;
    const bool right = game_.IsRight(cell);
    if (right) ++right_;
    view_->ShowVerdict(cell, right);
    if (OnJudged) OnJudged(right);
    steps_.Wait(Phase::Holding, CZukeiPosGame::VerdictMs, [this] {
        if (OnNext) OnNext();
    });
    return true;
}

}  // namespace exercises
