/*
 * Reduces grey pictures to small grids of block means, compares such grids and packs them into
 * fixed byte layouts. A picture is drawn by SynthesizeFinger or read by ParsePgm, Perturb can vary
 * it, and Describe turns it into a grid. WriteFeatures stores one grid, while WriteTemplate merges
 * several that agree under Distance. The two read functions return pointers into the caller's
 * buffer. No changing state is shared between calls: random draws start from an argument, so equal
 * inputs give equal results.
 */
#include "fingerprint/sdk/Features.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "fingerprint/sdk/FingerSdk.h"

namespace fingersdk {
namespace {

constexpr uint8_t kFeaturesMagic[4] = {'S', 'V', 'F', '1'};
constexpr uint8_t kTemplateMagic[4] = {'S', 'V', 'T', '1'};
constexpr int kHeader = 16;
// Ties the public lengths to the layout written below: 16 + 256 = 272 and 16 + 2 * 256 = 528. A
// change of kGrid alone stops the build here.
static_assert(FT_FEATURES_LENGTH == kHeader + kCells);
static_assert(FT_TEMPLATE_LENGTH == kHeader + 2 * kCells);

// Deterministic stream of doubles in [0, 1).
struct Rng {
    uint64_t state;
    double Next() {
        state = Mix(state + 0x9E3779B97F4A7C15ull);
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Each step can be undone, so different inputs give different outputs; 0 stays 0.
uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

std::vector<uint8_t> SynthesizeFinger(int fingerId, int rows, int columns) {
    // A smooth pressure map of a few blobs under ridges circling a core:
    // the blobs make prints of different fingers tell apart.
    Rng rng{Mix(static_cast<uint64_t>(fingerId) * 0x51ED2701ull + 17)};
    struct Blob {
        double x, y, s, a;
    };
    Blob blobs[14];
    // Braces evaluate from left to right, so the draws are taken as x, y, s, a. Changing the order
    // or number of draws changes the pictures of all fingers.
    for (auto& b : blobs)
        b = {rng.Range(-0.05, 1.05), rng.Range(-0.05, 1.05), rng.Range(0.06, 0.16),
             rng.Range(-90, 90)};
    const double coreX = rng.Range(0.3, 0.7), coreY = rng.Range(0.3, 0.7);
    const double period = rng.Range(7.0, 10.0);
    // Gaussians separate into a row factor and a column factor.
    std::vector<double> fx(std::size(blobs) * columns), fy(std::size(blobs) * rows);
    for (size_t k = 0; k < std::size(blobs); ++k) {
        const auto& b = blobs[k];
        for (int x = 0; x < columns; ++x) {
            const double d = (x + 0.5) / columns - b.x;
            fx[k * columns + x] = b.a * std::exp(-d * d / (2 * b.s * b.s));
        }
        for (int y = 0; y < rows; ++y) {
            const double d = (y + 0.5) / rows - b.y;
            fy[k * rows + y] = std::exp(-d * d / (2 * b.s * b.s));
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(rows) * columns);
    for (int y = 0; y < rows; ++y) {
        // Distance from the core in pixels, so that period counts pixels whatever the picture
        // size.
        const double ry = ((y + 0.5) / rows - coreY) * rows;
        for (int x = 0; x < columns; ++x) {
            double level = 128;
            for (size_t k = 0; k < std::size(blobs); ++k)
                level += fx[k * columns + x] * fy[k * rows + y];
            const double rx = ((x + 0.5) / columns - coreX) * columns;
            level += 40 * std::cos(2 * M_PI * std::sqrt(rx * rx + ry * ry) / period);
            out[static_cast<size_t>(y) * columns + x] =
                static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
        }
    }
    return out;
}

bool ParsePgm(const uint8_t* data, size_t size, int rows, int columns, std::vector<uint8_t>& out) {
    size_t at = 0;
    // Blanks and comment lines up to the next token, all within the header's bound.
    auto skip = [&] {
        while (at < size && at < kMaxPgmHeader) {
            const uint8_t c = data[at];
            if (c == '#') {
                while (at < size && at < kMaxPgmHeader && data[at] != '\n') ++at;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at;
            } else {
                return;
            }
        }
    };
    // A header number: at most five digits, then a blank.
    auto number = [&](int& v) {
        skip();
        v = 0;
        int digits = 0;
        while (at < size && data[at] >= '0' && data[at] <= '9') {
            if (++digits > 5) return false;
            v = v * 10 + (data[at++] - '0');
        }
        // Leaves at on the blank without passing it. After the last number exactly one blank may
        // be consumed, since pixel bytes can look like blanks too.
        return digits > 0 && at < size && std::isspace(data[at]);
    };
    if (size < 2 || data[0] != 'P' || data[1] != '5') return false;
    at = 2;
    if (at >= size || !std::isspace(data[at])) return false;
    int w = 0, h = 0, maxv = 0;
    if (!number(w) || !number(h) || !number(maxv)) return false;
    if (w <= 0 || h <= 0 || w > kMaxPgmSide || h > kMaxPgmSide || maxv <= 0 || maxv > 255 ||
        at >= kMaxPgmHeader)
        return false;
    ++at;  // the single blank after the header
    const size_t pixels = static_cast<size_t>(w) * h;
    // size - at cannot wrap, because number found at < size before the step. Bytes after the
    // pixels are ignored.
    if (size - at < pixels) return false;
    const uint8_t* src = data + at;
    out.assign(static_cast<size_t>(rows) * columns, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Takes the source pixel at or before the exact position: with w = 300 and columns =
            // 200, x = 199 reads 298, and the result stays below w.
            const int sx = static_cast<int>(static_cast<int64_t>(x) * w / columns);
            const int sy = static_cast<int>(static_cast<int64_t>(y) * h / rows);
            out[static_cast<size_t>(y) * columns + x] =
                static_cast<uint8_t>(src[static_cast<size_t>(sy) * w + sx] * 255 / maxv);
        }
    return true;
}

std::vector<uint8_t> Perturb(const std::vector<uint8_t>& picture, int rows, int columns,
                             uint64_t seed) {
    Rng rng{Mix(seed ^ 0xA5A5F00Dull)};
    // Next() * 5 truncates to 0..4, giving a shift of -2..2.
    const int dx = static_cast<int>(rng.Next() * 5) - 2;
    const int dy = static_cast<int>(rng.Next() * 5) - 2;
    std::vector<uint8_t> out(picture.size());
    uint64_t noise = Mix(seed + 99);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int sx = std::clamp(x + dx, 0, columns - 1);
            const int sy = std::clamp(y + dy, 0, rows - 1);
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            // Bits 59 to 62 give 0..15, so the noise runs from -8 to 7. The low bits of such a
            // generator repeat quickly and are left out.
            const int n = static_cast<int>((noise >> 59) & 15) - 8;
            out[static_cast<size_t>(y) * columns + x] = static_cast<uint8_t>(
                std::clamp(picture[static_cast<size_t>(sy) * columns + sx] + n, 0, 255));
        }
    return out;
}

Descriptor Describe(const uint8_t* picture, int rows, int columns) {
    Descriptor d(kCells, 0);
    for (int by = 0; by < kGrid; ++by) {
        // A block ends where the next one starts, so each pixel counts once even when the side is
        // no multiple of 16: 100 rows begin with blocks of 6, 6, 6 and 7. Below 16 rows or columns
        // some blocks are empty and get 0.
        const int y0 = by * rows / kGrid, y1 = (by + 1) * rows / kGrid;
        for (int bx = 0; bx < kGrid; ++bx) {
            const int x0 = bx * columns / kGrid, x1 = (bx + 1) * columns / kGrid;
            uint64_t sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += picture[static_cast<size_t>(y) * columns + x];
            const int64_t n = static_cast<int64_t>(y1 - y0) * (x1 - x0);
            d[by * kGrid + bx] = static_cast<uint8_t>(n > 0 ? sum / n : 0);
        }
    }
    return d;
}

// The division drops the fraction: a sum of 2047 gives 7 and still passes kMatchThreshold, 2048
// gives 8 and does not.
int Distance(const uint8_t* a, const uint8_t* b) {
    int sum = 0;
    for (int i = 0; i < kCells; ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / kCells;
}

void WriteFeatures(const Descriptor& d, int32_t quality, uint8_t* out) {
    std::memset(out, 0, FT_FEATURES_LENGTH);
    std::memcpy(out, kFeaturesMagic, 4);
    PutU32(out + 4, 1);
    PutU32(out + 8, static_cast<uint32_t>(quality));
    PutU32(out + 12, kCells);
    std::memcpy(out + kHeader, d.data(), kCells);
}

// Checks the first four bytes only, so the caller must supply the full length. The returned
// pointer lives no longer than features.
bool ReadFeatures(const uint8_t* features, const uint8_t** cells) {
    if (!features || std::memcmp(features, kFeaturesMagic, 4) != 0) return false;
    *cells = features + kHeader;
    return true;
}

bool WriteTemplate(const std::vector<Descriptor>& samples, uint8_t* out) {
    if (samples.empty()) return false;
    // Compares all pairs, because closeness does not carry over: with A to B and B to C at 7, A to
    // C can be 14. A failure returns before out is touched.
    for (const auto& s : samples)
        for (const auto& t : samples)
            if (Distance(s.data(), t.data()) > kMatchThreshold) return false;
    std::memset(out, 0, FT_TEMPLATE_LENGTH);
    std::memcpy(out, kTemplateMagic, 4);
    PutU32(out + 4, 1);
    PutU32(out + 8, static_cast<uint32_t>(samples.size()));
    PutU32(out + 12, kCells);
    for (int i = 0; i < kCells; ++i) {
        int sum = 0, lo = 255, hi = 0;
        for (const auto& s : samples) {
            sum += s[i];
            lo = std::min<int>(lo, s[i]);
            hi = std::max<int>(hi, s[i]);
        }
        // Samples 100, 102, 103 and 104 store the mean 409 / 4 = 102 here and the spread 4 kCells
        // bytes further on.
        out[kHeader + i] = static_cast<uint8_t>(sum / static_cast<int>(samples.size()));
        out[kHeader + kCells + i] = static_cast<uint8_t>(hi - lo);
    }
    return true;
}

// Hands out the mean cells, the half that DB_authenticate passes to Distance; the spread follows
// them in the buffer.
bool ReadTemplate(const uint8_t* templ, const uint8_t** meanCells) {
    if (!templ || std::memcmp(templ, kTemplateMagic, 4) != 0) return false;
    *meanCells = templ + kHeader;
    return true;
}

}  // namespace fingersdk
