/*
 * Runs a countdown and then shows a text page by page against a clock. The two parts use separate
 * sequencers, and each step function re-arms its own until its counter reaches zero. playing_ is
 * true only while a page is open, and it gates both Next and Touch.
 */
#include "exercises/run/KanaHiroirun.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

void CKanaHiroiRun::Begin(const QString& text, int row, int speed) {
    Stop();
    speed_ = CKanaHiroiGame::ClampSpeed(speed);
    // Only the row is set for now; the text waits in pendingText_ until the countdown is over.
    game_.Load(QString(), row);
    pendingText_ = text;
    countdown_value_ = CountdownStart;
    CountdownStep();
}

void CKanaHiroiRun::CountdownStep() {
    if (countdown_value_ != 0) {
        // The values 5, 4, 3, 2, 1 are shown as 0, 0, 3, 2, 1; the sixth call finds 0 and opens
        // the first page.
        view_->ShowCountdown(countdown_value_ >= 4 ? 0 : countdown_value_);
        --countdown_value_;
        countdown_.Wait(Phase::Lead, CountdownMs, [this] { CountdownStep(); });
        return;
    }
    countdown_.Stop();
    view_->HideCountdown();
    game_.Load(pendingText_, game_.Row);
    ticksPerPage_ = CKanaHiroiGame::TicksPerPage(speed_, TickMs);
    StartPage();
}

void CKanaHiroiRun::StartPage() {
    ticksLeft_ = ticksPerPage_;
    view_->ShowPage(ticksPerPage_);
    playing_ = true;
    clock_.Wait(Phase::Asking, TickMs, [this] { ClockStep(); });
}

void CKanaHiroiRun::ClockStep() {
    --ticksLeft_;
    view_->ShowTicks(ticksLeft_);
    if (ticksLeft_ > 0) {
        clock_.Wait(Phase::Asking, TickMs, [this] { ClockStep(); });
        return;
    }
    playing_ = false;
    clock_.Stop();
    game_.PageStart += CKanaHiroiGame::PageSize;
    if (game_.PageStart < game_.Length()) {
        StartPage();
        return;
    }
    if (OnFinished) OnFinished();
}

bool CKanaHiroiRun::Next() {
    if (!playing_) return false;
    // With one tick left, the forced tick brings the count to 0, so the page ends by the same path
    // as when its time runs out.
    ticksLeft_ = 1;
    clock_.Tick();
    return true;
}

bool CKanaHiroiRun::Touch(int w, int h, int x, int y) {
    if (!playing_) return false;
    const int index = game_.CellAt(w, h, x, y);
    if (!game_.Toggle(index)) return false;
    view_->ShowCell(index);
    return true;
}

void CKanaHiroiRun::Stop() {
    countdown_.Stop();
    clock_.Stop();
    playing_ = false;
}

}  // namespace exercises
