#include "client/content/Timecount.h"

#include "platform/Clock.h"

namespace client {

namespace {

// The tick counter less the time the watches were held; unsigned, so it
// survives the counter's wrap as the counter does.
struct RunClock {
    int holds = 0;
    uint32_t heldSince = 0;
    uint32_t heldTotal = 0;
};

RunClock& Run() {
    static RunClock c;
    return c;
}

uint32_t Now() {
    const RunClock& c = Run();
    const uint32_t tick = platform::TickCount();
    const uint32_t held = c.holds > 0 ? c.heldTotal + (tick - c.heldSince) : c.heldTotal;
    return tick - held;
}

}  // namespace

void HoldStopwatches() {
    RunClock& c = Run();
    if (c.holds++ == 0) c.heldSince = platform::TickCount();
}

void ReleaseStopwatches() {
    RunClock& c = Run();
    if (c.holds == 0) return;
    if (--c.holds == 0) c.heldTotal += platform::TickCount() - c.heldSince;
}

void CTimeCount::Reset() {
    start = 0;
    accumulated = 0;
    running = false;
}

void CTimeCount::Start() {
    start = Now();
    accumulated = 0;
    running = true;
}

uint32_t CTimeCount::Stop() {
    if (running) {
        accumulated += Now() - start;
        running = false;
    }
    return accumulated;
}

void CTimeCount::Resume() {
    if (!running) {
        start = Now();
        running = true;
    }
}

uint32_t CTimeCount::Elapsed() const {
    return running ? accumulated + (Now() - start) : accumulated;
}

}  // namespace client
