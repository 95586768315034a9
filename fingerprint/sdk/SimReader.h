#pragma once
// Simulated fingerprint reader and its test controls.
//
// A folder of fingerprint images is the reader: attached while a folder is
// set. A presented finger id N shows the image "N.pgm" of that folder (8-bit
// binary PGM, resampled to the sensor size) or, when there is none, a
// synthetic print that is the same for the same id. Every sample of a finger
// is slightly shifted and noisy, as real readings are. Captures take the
// presented fingers in order; a presentation may carry a quality code and a
// failure (the reader could not read it).
#include <cstdint>
#include <string>

#define FINGERSDK_API __attribute__((visibility("default")))

namespace fingersdk::sim {

// Sets the reader's folder and raises the attach event; false (and no
// reader) when the folder does not exist. Replaces an attached reader.
FINGERSDK_API bool AttachReader(const std::string& folder);
// Raises the removal event; a capture waiting for a finger fails.
FINGERSDK_API void RemoveReader();
FINGERSDK_API bool IsAttached();

// Queues one finger for the captures to take. failure: 0, or an
// FT_CAPTURE_* code the capture reports instead of reading it.
FINGERSDK_API void PresentFinger(int fingerId, int quality = 0, int failure = 0);
FINGERSDK_API void ClearPresented();
FINGERSDK_API int PresentedCount();

// Sensor image size (rows = first dimension, columns = second).
FINGERSDK_API void SetSensorSize(int rows, int columns);
FINGERSDK_API void ResetSensorSize();
constexpr int kDefaultRows = 300;
constexpr int kDefaultColumns = 254;

// Exact images: samples show the print as it is, without shift or noise.
FINGERSDK_API void SetExactImages(bool exact);

// Blocks until every plug-and-play event raised so far has been delivered.
FINGERSDK_API void WaitForPnpEvents();

// Features of finger `fingerId` as a verification capture would give them
// for its `sampleIndex`-th reading (no reader needed); for benchmarks.
FINGERSDK_API void MakeFeatures(int fingerId, uint64_t sampleIndex,
                                uint8_t* out /*FT_FEATURES_LENGTH*/);
// A template as an enrolment of that finger would give it.
FINGERSDK_API void MakeTemplate(int fingerId, uint8_t* out /*FT_TEMPLATE_LENGTH*/);

}  // namespace fingersdk::sim
