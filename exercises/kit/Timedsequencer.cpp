/*
 * Keeps one pending step with its phase; Wait replaces both, and Tick, TakeAnswer and Stop clear
 * them.
 */
#include "exercises/kit/Timedsequencer.h"

#include <QTimer>

namespace exercises::kit {

CTimedSequencer::~CTimedSequencer() {
    if (timer_) timer_->stop();
}

void CTimedSequencer::Wait(Phase phase, int ms, Step then) {
    if (timer_) timer_->stop();
    phase_ = phase;
    next_ = std::move(then);
    if (timer_ && ms > 0) timer_->start(ms);
}

bool CTimedSequencer::TakeAnswer() {
    if (phase_ != Phase::Asking) return false;
    if (timer_) timer_->stop();
    phase_ = Phase::Idle;
    next_ = nullptr;
    return true;
}

void CTimedSequencer::Tick() {
    if (timer_) timer_->stop();
    // Moved out and cleared before the call, since the step may call Wait and its new state must
    // survive.
    Step step = std::move(next_);
    next_ = nullptr;
    phase_ = Phase::Idle;
    if (step) step();
}

void CTimedSequencer::Stop() {
    if (timer_) timer_->stop();
    phase_ = Phase::Idle;
    next_ = nullptr;
}

}  // namespace exercises::kit
