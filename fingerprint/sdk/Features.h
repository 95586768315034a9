#pragma once
// Our own fingerprint features: a 16 x 16 grid of block means of the sensor
// picture. Templates keep the mean and the spread of the enrolment samples.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fingersdk {

constexpr int kGrid = 16;
constexpr int kCells = kGrid * kGrid;
// Largest mean cell difference that still counts as the same finger.
constexpr int kMatchThreshold = 7;

using Descriptor = std::vector<uint8_t>;  // kCells

// A print of finger `fingerId`, top row first, rows x columns.
std::vector<uint8_t> SynthesizeFinger(int fingerId, int rows, int columns);
// The largest print image: its side, its header (comments included), and the
// whole file. Nothing beyond these is read.
constexpr int kMaxPgmSide = 4096;
constexpr size_t kMaxPgmHeader = 4096;
constexpr size_t kMaxPgmBytes = kMaxPgmHeader + size_t(kMaxPgmSide) * kMaxPgmSide;
// Reads an 8-bit binary PGM held in memory and resamples it to rows x columns.
bool ParsePgm(const uint8_t* data, size_t size, int rows, int columns, std::vector<uint8_t>& out);
// One reading of a picture: shifted by up to two pixels and noisy.
std::vector<uint8_t> Perturb(const std::vector<uint8_t>& picture, int rows, int columns,
                             uint64_t seed);

Descriptor Describe(const uint8_t* picture, int rows, int columns);
// Mean absolute cell difference.
int Distance(const uint8_t* a, const uint8_t* b);

void WriteFeatures(const Descriptor& d, int32_t quality, uint8_t* out);
bool ReadFeatures(const uint8_t* features, const uint8_t** cells);
// False when the samples are not all of one finger.
bool WriteTemplate(const std::vector<Descriptor>& samples, uint8_t* out);
bool ReadTemplate(const uint8_t* templ, const uint8_t** meanCells);

uint64_t Mix(uint64_t x);

}  // namespace fingersdk
