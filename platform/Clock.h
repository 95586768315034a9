#pragma once
// Millisecond tick counter and wall clock, both replaceable for tests.
#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

uint32_t TickCount();  // monotonic ms, wraps at 2^32
QDateTime LocalNow();

void SetTickSource(std::function<uint32_t()> source);    // empty = real
void SetClockSource(std::function<QDateTime()> source);  // empty = real

// Installs a fake tick counter and clock for its lifetime.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(uint32_t tick = 0,
                             QDateTime now = QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    void setTick(uint32_t t) { tick_ = t; }
    // Moves the tick counter and the wall clock forward together.
    void advance(uint32_t ms);
    void setNow(const QDateTime& now) { now_ = now; }
    uint32_t tick() const { return tick_; }
    QDateTime now() const { return now_; }

private:
    uint32_t tick_;
    QDateTime now_;
};

// Runs the tick counter ahead of the real one by what a test adds, for its lifetime; the wall
// clock and the passing of time stay real (a test jumps over a program's long wait).
class ScopedTicksAhead {
public:
    ScopedTicksAhead();
    ~ScopedTicksAhead();
    ScopedTicksAhead(const ScopedTicksAhead&) = delete;
    ScopedTicksAhead& operator=(const ScopedTicksAhead&) = delete;

    void advance(uint32_t ms) { ahead_ += ms; }

private:
    std::atomic<uint32_t> ahead_{0};
};

}  // namespace platform
