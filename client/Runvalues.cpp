#include "client/Runvalues.h"

#include <algorithm>
#include <cstdlib>

namespace client {

namespace {

bool Listed(const std::vector<int32_t>& nos, int32_t value) {
    return std::find(nos.begin(), nos.end(), value) != nos.end();
}

// A value set by its flag is one of its rows; without the flag it is 0.
bool AxisFits(bool flag, const std::vector<int32_t>& nos, int32_t value) {
    return flag ? Listed(nos, value) : value == 0;
}

// A loop's step never goes past the training's own range of that axis.
bool StepFits(bool flag, const std::vector<int32_t>& nos, int32_t step) {
    if (!flag || nos.empty()) return step == 0;
    const auto [low, high] = std::minmax_element(nos.begin(), nos.end());
    return std::llabs(static_cast<long long>(step)) <= static_cast<long long>(*high) - *low;
}

}  // namespace

std::string MenuItemValueFault(const TrainingRunRules& r, const PlayConditions& c) {
    if (!AxisFits(r.Kind1Flg, r.Nos[1], c.Kind1)) return "種類１";
    if (!AxisFits(r.Kind2Flg, r.Nos[2], c.Kind2)) return "種類２";
    if (!AxisFits(r.LevelFlg, r.Nos[3], c.Level)) return "難易度";
    if (!AxisFits(r.SpeedFlg, r.Nos[4], c.Speed)) return "速度";
    const bool countFits = !r.CountFlg         ? c.Count == 0
                           : !r.Nos[5].empty() ? Listed(r.Nos[5], c.Count)
                                               : c.Count >= r.MinCount && c.Count <= r.MaxCount;
    if (!countFits) return "問題数";
    if (c.Loop < 1 || c.Loop > 10) return "繰返し回数";
    if (c.LoopCondition < 0 || c.LoopCondition > 100) return "繰返し条件";
    if (!StepFits(r.LevelFlg, r.Nos[3], c.LevelupLevel)) return "繰返し時増加レベル";
    if (!StepFits(r.SpeedFlg, r.Nos[4], c.LevelupSpeed)) return "繰返し時増加速度";
    return {};
}

}  // namespace client
