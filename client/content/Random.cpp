#include "client/content/Random.h"

#include <chrono>
#include <random>

namespace client {

namespace {

std::mt19937& Engine() {
    static std::mt19937 engine(5489u);
    return engine;
}

std::function<int(int)>& Source() {
    static std::function<int(int)> source;
    return source;
}

}  // namespace

CRandomGenerator::CRandomGenerator() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    Engine().seed(static_cast<std::mt19937::result_type>(now));
}

int CRandomGenerator::Random(int n) {
    if (n <= 0) return 0;
    if (Source()) return Source()(n);
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(Engine());
}

void CRandomGenerator::SetSource(std::function<int(int)> source) { Source() = std::move(source); }

CRandomEx::CRandomEx(CRandomGenerator* generator_, uint32_t historySize_, bool autoClear_)
    : generator(generator_),
      history(historySize_, 0),
      historySize(historySize_),
      autoClear(autoClear_) {}

void CRandomEx::Clear() {
    stored = 0;
    head = 0;
    next = 0;
}

int CRandomEx::Random(uint32_t n) {
    const int limit = static_cast<int>(n);
    // The window of values to avoid is the newest min(stored, n - 1) entries,
    // so at least one value is always allowed.
    uint32_t from = 0;
    uint32_t to = 0;
    if (n > 0) {
        from = stored >= n ? stored - n + 1 : 0;
        to = std::min(from + n - 1, stored);
    }

    int v = 0;
    for (int draw = 1; draw <= 100; ++draw) {
        v = generator ? generator->Random(limit) : 0;
        bool repeats = false;
        for (uint32_t pos = from; pos < to; ++pos) {
            if (history[(head + pos) % historySize] == v) {
                repeats = true;
                break;
            }
        }
        if (!repeats) break;
    }

    if (historySize > 0) {
        history[next] = v;
        next = (next + 1) % historySize;
        if (stored < historySize)
            ++stored;
        else
            head = (head + 1) % historySize;
    }

    if (autoClear && stored >= n) Clear();
    return v;
}

}  // namespace client
