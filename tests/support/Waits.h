#pragma once
// Waiting in tests for something a condition can tell, never for a fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace solvane::test {

// True once holds() is true, false when bound passes first. between() runs between two looks (a
// Qt test passes one that processes its events); without it the thread sleeps a millisecond.
inline bool WaitUntil(const std::function<bool()>& holds,
                      std::chrono::milliseconds bound = std::chrono::seconds(20),
                      const std::function<void()>& between = {}) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return holds();
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A between() that sleeps `pace`: for looks that are dear (a query, a command).
inline std::function<void()> Sleeping(std::chrono::milliseconds pace) {
    return [pace] { std::this_thread::sleep_for(pace); };
}

// A test program's own wait, called as wait(holds) or wait(holds, seconds): its bound unless a
// call names one, and what runs between two looks.
struct Wait {
    int seconds = 20;
    std::function<void()> between;
    bool operator()(const std::function<bool()>& holds, int within = 0) const {
        return WaitUntil(holds, std::chrono::seconds(within > 0 ? within : seconds), between);
    }
};

}  // namespace solvane::test
