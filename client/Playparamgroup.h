#pragma once
// One training menu with its items.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/Runvalues.h"

namespace client {

// How one training is played; also one row of mst_TrainingGroupDetail: the
// values the run-value rule judges.
using PlayConditions = RunConditionValues;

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
