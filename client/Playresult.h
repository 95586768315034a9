#pragma once
// The records of one training run and one ranking line, shared by the
// exercises, the data module and the ranking frame.
#include <cstdint>

#include "client/Playparamgroup.h"

namespace client {

struct PlayResult {
    PlayConditions Conditions;
    int32_t TrainingDate = 0;  // YYYYMMDD from the server's clock; 0 = not saved
    int32_t TrainingTime = 0;  // HHMMSS
    double ResultMark = 0.0;
    int32_t ResultTime = 0;  // milliseconds
    int32_t ResultAnswer = 0;
    int32_t ResultNotAnswer = 0;
    int32_t ResultUnAnswer = 0;  // never set by an exercise
};

struct RankingRow {
    int32_t TrainingDate = 0;  // YYYYMMDD
    int32_t TrainingTime = 0;  // HHMMSS
    double ResultMark = 0.0;
    int32_t ResultTime = 0;  // milliseconds
};

}  // namespace client
