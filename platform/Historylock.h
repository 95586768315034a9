#pragma once
// The advisory lock under which a patient's training runs are numbered
// (MAX + 1) in the shared database: the first key; the second is the
// patient's UserID. Every program that numbers runs takes it in the
// numbering transaction, so two writers for one patient take their turns.
#include <cstdint>

namespace platform {

inline constexpr int32_t kPatientHistoryLock = 0x534F4C48;

}  // namespace platform
