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

}  // namespace solvane::test
