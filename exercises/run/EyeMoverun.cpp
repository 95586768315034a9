/*
 * Moves a circle through a fixed series of patterns, one step per interval. OneStep re-arms itself
 * through the sequencer until the patterns run out.
 */
#include "exercises/run/EyeMoverun.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

void CEyeMoveRun::Begin(int speed) {
    steps_.Stop();
    speed_ = CEyeMoveGame::ClampSpeed(speed);
    pattern_ = step_ = jumps_ = rests_ = 0;
    OneStep();
}

void CEyeMoveRun::OneStep() {
    if (step_ < CEyeMoveGame::StepCount(pattern_)) {
        view_->MoveCircle(
            CEyeMoveGame::Position(pattern_, step_, view_->FormSize(), view_->CircleSize()));
        ++step_;
        ++jumps_;
    } else {
        // This tick moves nothing: each pattern ends with one interval of rest.
        step_ = 0;
        ++pattern_;
        ++rests_;
        // Reached one interval after the last jump, and the run ends without another wait. Between
        // patterns the last position stays for two intervals.
        if (pattern_ >= CEyeMoveGame::PatternCount) {
            steps_.Stop();
            if (OnFinished) OnFinished();
            return;
        }
    }
    steps_.Wait(Phase::Holding, CEyeMoveGame::IntervalMs(speed_), [this] { OneStep(); });
}

}  // namespace exercises
