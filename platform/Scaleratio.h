#pragma once
// The exact arithmetic of scaling a screen from its design size: a ratio kept
// whole, so no size a window passes through leaves a rounding behind.
#include <numeric>

namespace platform {

// value * m / d, rounded to nearest, halves away from zero.
inline long long MulDiv(long long value, long long m, long long d) {
    if (d == 0) return value;
    if (d < 0) {
        m = -m;
        d = -d;
    }
    const long long num = value * m;
    const long long half = d / 2;
    return num >= 0 ? (num + half) / d : (num - half) / d;
}

struct ScaleRatio {
    long long m = 1, d = 1;
};

inline ScaleRatio Reduced(long long m, long long d) {
    const long long g = std::gcd(m, d);
    return g > 1 ? ScaleRatio{m / g, d / g} : ScaleRatio{m, d};
}

}  // namespace platform
