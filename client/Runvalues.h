#pragma once
// The one rule for the values that set a run. The training client asks it
// before a menu item starts; the exchange and the tablet import ask it for
// every menu item and every run of a file. All three load the trainings'
// conditions into `TrainingRunRules` through the one loader (Runvaluesload.h:
// mst_Training's flags and counts, every mst_TrainingPara row, Deleted too).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace client {

struct TrainingRunRules {
    bool Group = false;  // GroupFlg: the menu editor offers the training
    bool Flag[5] = {};   // Kind1Flg, Kind2Flg, LevelFlg, SpeedFlg, CountFlg
    int MinCount = 0;    // the range of a count typed freely
    int MaxCount = 0;
    std::set<int> Live[5];  // the Nos of ParaAttribute 1..5 not deleted
    std::set<int> All[5];   // deleted ones included
};

// The statements of the one loader (Runvaluesload.h), nowhere else.
extern const char* const kTrainingRulesSelect;  // ... FROM mst_Training
extern const char* const kTrainingParaSelect;   // ... FROM mst_TrainingPara
// One mst_TrainingPara row; an attribute outside 1..5 sets nothing.
void AddTrainingPara(TrainingRunRules& rules, int attribute, int no, bool deleted);

// The ten values a menu item and a run both carry (the client's training
// menus hold their items as these: PlayConditions).
struct RunConditionValues {
    int32_t Kind1 = 0;
    int32_t Kind2 = 0;
    int32_t Level = 0;
    int32_t Speed = 0;
    int32_t Count = 0;
    int32_t Loop = 0;
    int32_t LoopCondition = 0;
    int32_t LevelupLevel = 0;
    int32_t LevelupSpeed = 0;
    int32_t TrainingID = 0;
};

// What a stored run says was done.
struct RunOutcomeValues {
    int32_t TrainingSecond = 0;  // whole seconds
    int32_t ResultTime = 0;      // milliseconds
    int32_t ResultAnswer = 0;
    int32_t ResultUnAnswer = 0;
    int32_t ResultNotAnswer = 0;
};

struct RunValueFault {
    std::string Field;  // the column: "Kind1", "Count", ...
    std::string Name;   // as the screens name it: "種類１", "問題数", ...
    long long Value = 0;
    std::string Why;  // "このトレーニングで選べる値ではありません。"
};

// A menu item is what the item dialog offers today (live rows); `rules` is
// null when the installation has no such training. Empty: the item may run.
std::vector<RunValueFault> MenuItemFaults(const TrainingRunRules* rules,
                                          const RunConditionValues& item);

// A run may name retired rows, carries a looped item's count times its loops,
// and cannot have answered more than it asked nor lasted longer than a day.
std::vector<RunValueFault> RunFaults(const TrainingRunRules* rules, const RunConditionValues& run,
                                     const RunOutcomeValues& outcome);

// The longest run this rule takes, in milliseconds.
constexpr long long kMaxRunMilliseconds = 24LL * 60 * 60 * 1000;

}  // namespace client
