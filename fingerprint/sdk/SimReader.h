#pragma once
// Simulated fingerprint reader and its test controls.
//
// A folder is the reader: it is attached while the folder exists and may be
// used (looked at every tenth of a second). It must be the account's own: a
// link, a folder of another account or one that others may write into is not
// attached, and the reason is logged once. A fingerprint image put into the
// folder (8-bit binary PGM, name ending in ".pgm", a regular file of this
// account) is a finger on the sensor: a capture reads it once, resampled to
// the sensor size, and takes it away; images that were there before a capture
// began are not its own and are left where they are; a file that is not such
// an image is a failed reading. Nothing else in the folder is read or
// removed. A touch goes to the capture that began waiting last, in this
// program or another (each waiting capture keeps a locked mark in the
// folder's ".captures"). Tests may also present fingers by id: a synthetic print that is
// the same for the same id, taken before the folder's images. Every sample is
// slightly shifted and noisy, as real readings are.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#define FINGERSDK_API __attribute__((visibility("default")))

namespace fingersdk::sim {

// Sets the reader's folder and raises the attach event; false (and nothing
// changed) when the folder does not exist or may not be used.
FINGERSDK_API bool AttachReader(const std::string& folder);
// Names the reader's folder as SOLVANE_FINGER_READER_DIR does: attached
// while it exists, whether or not it exists now.
FINGERSDK_API void UseFolder(const std::string& folder);
// Forgets the folder and raises the removal event; a capture waiting for a
// finger fails.
FINGERSDK_API void RemoveReader();
FINGERSDK_API bool IsAttached();
// Why the named folder is not attached although it exists; empty otherwise.
FINGERSDK_API std::string FolderRefusal();

// Queues one finger for the captures to take. failure: 0, or an
// FT_CAPTURE_* code the capture reports instead of reading it.
FINGERSDK_API void PresentFinger(int fingerId, int quality = 0, int failure = 0);
FINGERSDK_API void ClearPresented();
FINGERSDK_API int PresentedCount();
// How often captures have asked the reader for the next finger; a test that
// puts an image into the folder waits for a new ask to know a capture waits.
FINGERSDK_API uint64_t FingerAsks();

// Sensor image size (rows = first dimension, columns = second).
FINGERSDK_API void SetSensorSize(int rows, int columns);
FINGERSDK_API void ResetSensorSize();
constexpr int kDefaultRows = 300;
constexpr int kDefaultColumns = 254;

// The reader's clock, by which a print still being written is waited for: held, it stands
// still until a test moves it on; released, it is the steady clock again.
FINGERSDK_API void HoldReaderClock(bool hold);
FINGERSDK_API void AdvanceReaderClock(std::chrono::milliseconds by);

// Exact images: samples show the print as it is, without shift or noise.
FINGERSDK_API void SetExactImages(bool exact);

// A look at the folder goes through at most this many entries and the next
// one goes on from there; a capture looks again only when a touch name in the
// folder changed (or a file is still being written).
constexpr size_t kReaderEntriesPerLook = 30000;
// Entries the captures' looks have gone through so far.
FINGERSDK_API uint64_t EntriesLookedAt();
// Begins as a capture does and looks once, as after a change in the folder;
// the entries gone through (for benchmarks).
FINGERSDK_API size_t LookThroughFolder(const std::string& folder);

// Blocks until every plug-and-play event raised so far has been delivered.
FINGERSDK_API void WaitForPnpEvents();

// Features of finger `fingerId` as a verification capture would give them
// for its `sampleIndex`-th reading (no reader needed); for benchmarks.
FINGERSDK_API void MakeFeatures(int fingerId, uint64_t sampleIndex,
                                uint8_t* out /*FT_FEATURES_LENGTH*/);
// A template as an enrolment of that finger would give it.
FINGERSDK_API void MakeTemplate(int fingerId, uint8_t* out /*FT_TEMPLATE_LENGTH*/);

}  // namespace fingersdk::sim
