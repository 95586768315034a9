#pragma once
// Window messages: an id and two integers delivered to a form, posted through
// Qt's event queue or sent as a direct call. Targets register themselves in a
// live set, so a message to a destroyed target is dropped.
#include <cstdint>

namespace platform {

constexpr unsigned WM_USER_BASE = 0x0400;

struct WindowMessage {
    unsigned id;
    intptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
};

class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    virtual void WndProc(WindowMessage& msg) = 0;

    uint64_t MessageSerial() const { return serial_; }

private:
    uint64_t serial_;
};

// From any thread; delivered later on the GUI thread, dropped if the target
// is gone by then.
void PostMessageTo(MessageTarget* target, unsigned id, intptr_t w = 0, intptr_t l = 0);
// Direct call on the GUI thread; from another thread it blocks until handled.
// Returns msg.result (0 if the target is gone).
intptr_t SendMessageTo(MessageTarget* target, unsigned id, intptr_t w = 0, intptr_t l = 0);

}  // namespace platform
