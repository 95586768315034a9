#pragma once
// Precise one-shot timers that post a window message carrying their id, the
// way a multimedia one-shot timer's callback does. Ids are never reused, so a
// handler can tell a late message of a cancelled timer from the current one.
#include <cstdint>
#include <vector>

#include "platform/WindowMessage.h"

namespace platform {

// Arms a timer on the calling (GUI) thread; after delayMs it posts messageId
// with wParam = the returned id (never 0) and lParam 0 to target.
uint32_t SetOneShot(unsigned delayMs, MessageTarget* target, unsigned messageId);
// Cancels a pending timer; an id that fired or was killed already does nothing.
void KillOneShot(uint32_t id);
// Timers armed and not yet fired or killed.
int PendingOneShots();

// For tests: while one lives, timers are held instead of armed and fire only
// when the test says so.
class ScopedManualOneShots {
public:
    struct Pending {
        uint32_t Id;
        unsigned DelayMs;
        MessageTarget* Target;
        unsigned MessageId;
    };

    ScopedManualOneShots();
    ~ScopedManualOneShots();
    ScopedManualOneShots(const ScopedManualOneShots&) = delete;
    ScopedManualOneShots& operator=(const ScopedManualOneShots&) = delete;

    std::vector<Pending> pending() const;
    // Posts the oldest held timer's message and forgets the timer; false when none.
    bool fireNext();
};

}  // namespace platform
