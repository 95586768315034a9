#pragma once
// The process-wide random source and a drawer that avoids recent repeats.
#include <cstdint>
#include <functional>
#include <vector>

namespace client {

class CRandomGenerator {
public:
    CRandomGenerator();  // reseeds the process-wide generator from the clock
    int Random(int n);   // 0 ... n-1; 0 for n <= 0

    // Tests replace the draw (n -> value); empty restores the real one.
    static void SetSource(std::function<int(int)> source);
};

class CRandomEx {
public:
    CRandomEx(CRandomGenerator* generator, uint32_t historySize, bool autoClear);
    CRandomEx(const CRandomEx&) = delete;
    CRandomEx& operator=(const CRandomEx&) = delete;

    int Random(uint32_t n);
    void Clear();

    uint32_t HistorySize() const { return historySize; }
    uint32_t Stored() const { return stored; }

private:
    CRandomGenerator* generator;
    std::vector<int32_t> history;
    uint32_t historySize;
    uint32_t stored = 0;
    uint32_t head = 0;
    uint32_t next = 0;
    bool autoClear;
};

}  // namespace client
