/*
 * Serves the time from a replaceable source, or from the real clocks when none is set. Both
 * sources are shared by the whole process behind one mutex; the scoped classes install lambdas
 * over their own members and clear them when destroyed.
 */
#include "platform/Clock.h"

#include <chrono>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::function<uint32_t()> g_tick;
std::function<QDateTime()> g_clock;

uint32_t RealTicks() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits: 2^32 + 5 ms reads as 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace

uint32_t TickCount() {
    {
        std::lock_guard lock(g_mutex);
        // The source runs with g_mutex held, so it must not call TickCount, LocalNow or the
        // setters.
        if (g_tick) return g_tick();
    }
    return RealTicks();
}

QDateTime LocalNow() {
    {
        std::lock_guard lock(g_mutex);
        if (g_clock) return g_clock();
    }
    return QDateTime::currentDateTime();
}

void SetTickSource(std::function<uint32_t()> source) {
    std::lock_guard lock(g_mutex);
    g_tick = std::move(source);
}

void SetClockSource(std::function<QDateTime()> source) {
    std::lock_guard lock(g_mutex);
    g_clock = std::move(source);
}

ScopedFakeClock::ScopedFakeClock(uint32_t tick, QDateTime now) : tick_(tick), now_(std::move(now)) {
    SetTickSource([this] { return tick_; });
    SetClockSource([this] { return now_; });
}

ScopedFakeClock::~ScopedFakeClock() {
    // Back to the real sources, not to ones set earlier.
    SetTickSource({});
    SetClockSource({});
}

ScopedTicksAhead::ScopedTicksAhead() {
    SetTickSource([this] { return RealTicks() + ahead_.load(); });
}

ScopedTicksAhead::~ScopedTicksAhead() { SetTickSource({}); }

void ScopedFakeClock::advance(uint32_t ms) {
    tick_ += ms;  // wraps like the real counter
    now_ = now_.addMSecs(ms);
}

}  // namespace platform
