#pragma once
// The timer chain of the card shuffle: each step of the game is scheduled on
// a precise one-shot timer that posts WM_ANIMATION_STEP with its id, and only
// the message of the pending timer runs the next step. Both screens own one.
#include <cstdint>
#include <functional>

#include "exercises/core/NezumiDoko.h"
#include "platform/WindowMessage.h"

namespace exercises {

class CNezumiDokoAnimator : public platform::MessageTarget {
public:
    static constexpr unsigned WM_ANIMATION_STEP = platform::WM_USER_BASE + 100;
    // Told after every step, once the next timer (if any) is armed.
    using Listener = std::function<void(const CNezumiDokoGame::Outcome&)>;

    CNezumiDokoAnimator(CNezumiDokoGame& game, CNezumiDokoGame::Draw drawSlot, Listener onStep);
    ~CNezumiDokoAnimator() override;

    // Runs the next step at once, dropping a pending timer.
    void RunNow();
    // Kills the pending timer; its message, if already posted, is then ignored.
    void Cancel();
    uint32_t TimerId() const { return timerId_; }

    void WndProc(platform::WindowMessage& msg) override;

private:
    CNezumiDokoGame& game_;
    CNezumiDokoGame::Draw drawSlot_;
    Listener onStep_;
    uint32_t timerId_ = 0;
};

}  // namespace exercises
