#pragma once
// Whether a training menu's item can start a run: its values that set the run
// are the training's own conditions, as the manager's menu-item dialog offers
// them (mst_Training's flags and counts, the live mst_TrainingPara rows).
#include <cstdint>
#include <string>
#include <vector>

#include "client/Playparamgroup.h"

namespace client {

struct TrainingRunRules {
    bool Kind1Flg = false;
    bool Kind2Flg = false;
    bool LevelFlg = false;
    bool SpeedFlg = false;
    bool CountFlg = false;
    int32_t MinCount = 0;
    int32_t MaxCount = 0;
    // The Nos of the rows not deleted, by ParaAttribute 1 Kind1 ... 5 Count.
    std::vector<int32_t> Nos[6];
};

// The name of the first value of `item` that is not one of the training's
// conditions, as the screens name it ("種類１", "難易度", "問題数", ...);
// empty when every value is.
std::string MenuItemValueFault(const TrainingRunRules& rules, const PlayConditions& item);

}  // namespace client
