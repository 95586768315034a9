#include "client/content/Timecount.h"

#include "platform/Clock.h"

namespace client {

void CTimeCount::Reset() {
    start = 0;
    accumulated = 0;
    running = false;
}

void CTimeCount::Start() {
    start = platform::TickCount();
    accumulated = 0;
    running = true;
}

uint32_t CTimeCount::Stop() {
    if (running) {
        accumulated += platform::TickCount() - start;  // unsigned: survives the wrap
        running = false;
    }
    return accumulated;
}

void CTimeCount::Resume() {
    if (!running) {
        start = platform::TickCount();
        running = true;
    }
}

}  // namespace client
