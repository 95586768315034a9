#pragma once
// The run the machines' tests save: one training with the conditions it uses set, so the run
// is one the client can make and every import takes.
#include "client/Playresult.h"

namespace solvane::test {

inline client::PlayResult MachineRun(int mark, int time) {
    client::PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1;
    r.Conditions.Kind2 = 0;  // 計算（暗算三択） has neither a second kind nor a speed
    r.Conditions.Level = 1;
    r.Conditions.Speed = 0;
    r.Conditions.Count = 10;
    r.ResultMark = mark;
    r.ResultTime = time;
    return r;
}

}  // namespace solvane::test
