#include "exercises/core/NezumiDokoAnimator.h"

#include "platform/OneShotTimer.h"

namespace exercises {

CNezumiDokoAnimator::CNezumiDokoAnimator(CNezumiDokoGame& game, CNezumiDokoGame::Draw drawSlot,
                                         Listener onStep)
    : game_(game), drawSlot_(std::move(drawSlot)), onStep_(std::move(onStep)) {}

CNezumiDokoAnimator::~CNezumiDokoAnimator() { Cancel(); }

void CNezumiDokoAnimator::Cancel() {
    if (timerId_ != 0) platform::KillOneShot(timerId_);
    timerId_ = 0;
}

void CNezumiDokoAnimator::RunNow() {
    Cancel();
    const CNezumiDokoGame::Outcome out = game_.Step(drawSlot_);
    if (out.DelayMs > 0)
        timerId_ =
            platform::SetOneShot(static_cast<unsigned>(out.DelayMs), this, WM_ANIMATION_STEP);
    if (onStep_) onStep_(out);
}

void CNezumiDokoAnimator::WndProc(platform::WindowMessage& msg) {
    // A step posted by a timer that was cancelled meanwhile (result page,
    // new question) must not restart the animation.
    if (msg.id != WM_ANIMATION_STEP || timerId_ == 0 ||
        static_cast<uint32_t>(msg.wParam) != timerId_)
        return;
    timerId_ = 0;
    RunNow();
}

}  // namespace exercises
