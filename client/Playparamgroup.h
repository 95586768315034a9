#pragma once
// One training menu with its items.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace client {

// How one training is played; also one row of mst_TrainingGroupDetail.
struct PlayConditions {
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

class CPlayParamGroup {
public:
    CPlayParamGroup(int32_t trainingGroupId, int32_t trainingAttribute, const std::string& name,
                    const std::string& name2, const std::string& note);
    CPlayParamGroup(const CPlayParamGroup& other);
    CPlayParamGroup& operator=(const CPlayParamGroup&) = delete;
    virtual ~CPlayParamGroup();

    void AddItem(const PlayConditions& item);
    int GetCount() const;
    PlayConditions* GetItem(int i);
    const PlayConditions* GetItem(int i) const;

    int32_t TrainingGroupID;
    int32_t TrainingAttribute;  // 1 recommended, 2 the patient's own
    std::string Name;
    std::string Name2;
    std::string Note;

private:
    std::vector<std::unique_ptr<PlayConditions>> Items;
};

}  // namespace client
