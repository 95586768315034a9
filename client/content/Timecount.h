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
    // The total so far, the watch left as it is.
    uint32_t Elapsed() const;

private:
    uint32_t start = 0;
    uint32_t accumulated = 0;
    bool running = false;
};

// While a question holds a window, every stopwatch stands still: the time the
// question is up never counts as play. Holds nest; the last release lets the
// watches go on from where they stood.
void HoldStopwatches();
void ReleaseStopwatches();

}  // namespace client
