#pragma once
// Precise one-shot timers that deliver a window message carrying their id, the
// way a multimedia one-shot timer's callback does: on the GUI thread, the
// moment the time is up (so nothing a hold stops can slip in between). Ids
// are never reused, so a handler can tell a late message of a cancelled timer
// from the current one.
//
// A timer can be held: while a hold names it, it neither counts down nor
// fires; let go, it fires after the time it had left.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WindowMessage.h"

class QObject;

namespace platform {

// Arms a timer on the calling (GUI) thread; after delayMs it delivers messageId
// with wParam = the returned id (never 0) and lParam 0 to target.
uint32_t SetOneShot(unsigned delayMs, MessageTarget* target, unsigned messageId);
// Cancels a pending timer; an id that fired or was killed already does nothing.
void KillOneShot(uint32_t id);
// Timers armed and not yet fired or killed (held ones included).
int PendingOneShots();

// Which timers a hold takes, judged by the timer's target: the target itself
// when it is a QObject (so its window can be told), else null for a target
// that names no place, which every hold takes.
using OneShotHold = std::function<bool(const QObject* target)>;
// From now on, until ReleaseOneShots(holder), every timer `holds` takes waits,
// those armed meanwhile included. A holder holding again replaces its rule.
void HoldOneShots(const void* holder, OneShotHold holds);
void ReleaseOneShots(const void* holder);
bool IsOneShotHeld(uint32_t id);

// For tests: while one lives, timers are held instead of armed and fire only
// when the test says so.
class ScopedManualOneShots {
public:
    struct Pending {
        uint32_t Id;
        unsigned DelayMs;  // what is left of it
        MessageTarget* Target;
        unsigned MessageId;
        bool Held = false;  // by a hold: fireNext passes it by
    };

    ScopedManualOneShots();
    ~ScopedManualOneShots();
    ScopedManualOneShots(const ScopedManualOneShots&) = delete;
    ScopedManualOneShots& operator=(const ScopedManualOneShots&) = delete;

    std::vector<Pending> pending() const;
    // Posts the oldest timer's message that no hold takes and forgets the
    // timer; false when there is none.
    bool fireNext();
};

}  // namespace platform
