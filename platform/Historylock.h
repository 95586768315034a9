#pragma once
// The advisory lock under which a patient's training runs are numbered
// (MAX + 1) in the shared database: the first key; the second is the
// patient's UserID. Every program that numbers runs takes it in the
// numbering transaction, so two writers for one patient take their turns.
#include <cstdint>

namespace platform {

inline constexpr int32_t kPatientHistoryLock = 0x534F4C48;

// Taken (with 0 as the second key) by every writer of mst_FingerPrint that
// first checks the finger is nobody else's, so two enrolments of one finger
// for two people at once cannot both pass the check.
inline constexpr int32_t kFingerprintLock = 0x534F4C46;

}  // namespace platform
