#pragma once
// The run the save benchmarks store: the i-th of a series, with values its training
// (計算（暗算三択）: kinds, levels and a count, no second kind and no speed) can give.
#include "client/Playresult.h"

namespace benchrun {

inline client::PlayResult Run(int i) {
    client::PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1 + i % 3;
    r.Conditions.Kind2 = 0;
    r.Conditions.Level = 1 + i % 10;
    r.Conditions.Speed = 0;
    r.Conditions.Count = 10;
    r.ResultMark = (i * 37 % 10000) / 100.0;
    r.ResultTime = 5000 + i % 1000;
    r.ResultAnswer = 7;
    return r;
}

}  // namespace benchrun
