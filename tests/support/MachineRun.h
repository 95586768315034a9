#pragma once
// The run the machines' tests save: one training with every condition set.
#include "client/Playresult.h"

namespace solvane::test {

inline client::PlayResult MachineRun(int mark, int time) {
    client::PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1;
    r.Conditions.Kind2 = 2;
    r.Conditions.Level = 1;
    r.Conditions.Speed = 1;
    r.Conditions.Count = 10;
    r.ResultMark = mark;
    r.ResultTime = time;
    return r;
}

}  // namespace solvane::test
