/*
 * Shows the numbers up to C100KazoeBoard::Numbers at a steady pace. ShowNext and AfterNumber call
 * each other through the timer; a pause breaks that loop by arming no timer, and Continue takes it
 * up again.
 */
#include "exercises/run/Kazoe100run.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

void C100KazoeRun::Begin(int speed, int level) {
    steps_.Stop();
    speed_ = C100KazoeBoard::ClampSpeed(speed);
    level_ = level;
    progress_ = 0;
    phase_ = 0;
    paused_ = false;
    const QSize board = view_->BoardSize();
    // The size is read once per run, so the layout keeps the board size found at Begin.
    board_.Layout(board.width(), board.height());
    view_->ClearBoard();
    ShowNext();
}

bool C100KazoeRun::Continue() {
    if (!paused_) return false;
    paused_ = false;
    ShowNext();
    return true;
}

void C100KazoeRun::Stop() {
    steps_.Stop();
    paused_ = false;
}

void C100KazoeRun::ShowNext() {
    if (progress_ >= C100KazoeBoard::Numbers) return;
    ++progress_;
    view_->ShowNumber(progress_);
    if (OnNumber) OnNumber(progress_);
    steps_.Wait(Phase::Holding, C100KazoeBoard::IntervalMs(speed_), [this] { AfterNumber(); });
}

void C100KazoeRun::AfterNumber() {
    if (progress_ < C100KazoeBoard::Numbers) {
        if (C100KazoeBoard::PausesAfter(level_, progress_)) {
            paused_ = true;  // the timer stays off until Continue
            view_->ShowPause();
        } else {
            ShowNext();
        }
        return;
    }
    phase_ = 1;
    // The last number has already stood for its normal interval; FinishMs is added to that before
    // OnFinished.
    steps_.Wait(Phase::Blank, FinishMs, [this] {
        if (OnFinished) OnFinished();
    });
}

}  // namespace exercises
