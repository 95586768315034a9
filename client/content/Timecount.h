#pragma once
// Millisecond stopwatch for the run time of an exercise.
#include <cstdint>

namespace client {

class CTimeCount {
public:
    CTimeCount() { Reset(); }
    void Reset();
    void Start();
    uint32_t Stop();  // the total, also when already stopped
    void Resume();
    bool IsRunning() const { return running; }

private:
    uint32_t start = 0;
    uint32_t accumulated = 0;
    bool running = false;
};

}  // namespace client
