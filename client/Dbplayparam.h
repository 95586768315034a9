#pragma once
// The built-in training catalogue and the loaded training menus.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/Playparamgroup.h"

namespace client {

// Kind1 ... LevelupSpeed: the first nine values of PlayConditions.
struct TrainingConditions {
    int32_t Kind1 = 0;
    int32_t Kind2 = 0;
    int32_t Level = 0;
    int32_t Speed = 0;
    int32_t Count = 0;
    int32_t Loop = 0;
    int32_t LoopCondition = 0;
    int32_t LevelupLevel = 0;
    int32_t LevelupSpeed = 0;
};

// How a run's ResultMark is computed.
enum ScoreMode : int32_t {
    SCORE_NONE = 0,
    SCORE_PERCENT_WITH_WRONG = 1,  // percent of Count; Count - correct recorded as wrong
    SCORE_PERCENT = 2,
    SCORE_CORRECT_MINUS_WRONG = 3,
    SCORE_BY_EXERCISE = 4,
};

struct TrainingDefinition {
    const char* Key;          // exercise screen is "Play" + Key
    const char* Caption;      // UTF-8
    const char* Explanation;  // UTF-8, "\n" breaks lines
    int32_t TrainingID;
    int32_t ScoreMode;
    int32_t ShowTime;
    int32_t Kind1Count;
    int32_t Kind2Count;
    int32_t LevelMax;
    int32_t SpeedMax;
    TrainingConditions Default;
    TrainingConditions Current;
};

constexpr int TrainingCatalogueCount = 22;
// Shared by the whole process; only Current changes at run time.
extern TrainingDefinition TrainingCatalogue[TrainingCatalogueCount];

TrainingDefinition* FindTrainingByKey(const char* key);
TrainingDefinition* FindTrainingById(int trainingId);
void ResetTrainingConditions();

// Fills the first nine values of a PlayConditions from a catalogue row's set.
void CopyConditions(const TrainingConditions& from, PlayConditions& to);
void CopyConditions(const PlayConditions& from, TrainingConditions& to);

class CDBPlayParam {
public:
    CDBPlayParam() = default;
    CDBPlayParam(const CDBPlayParam&) = delete;
    CDBPlayParam& operator=(const CDBPlayParam&) = delete;
    virtual ~CDBPlayParam() = default;

    void AddRecommendGroup(const CPlayParamGroup& group);
    void AddPatientGroup(const CPlayParamGroup& group);
    void ClearRecommendGroups();
    void ClearPatientGroups();
    int GetRecommendGroupCount() const;
    int GetPatientGroupCount() const;
    CPlayParamGroup* GetRecommendGroup(int i);
    CPlayParamGroup* GetPatientGroup(int i);

private:
    std::vector<std::unique_ptr<CPlayParamGroup>> Recommend;  // list 0
    std::vector<std::unique_ptr<CPlayParamGroup>> Patient;    // list 1
};

}  // namespace client
