#include "client/Playparamgroup.h"

namespace client {

CPlayParamGroup::CPlayParamGroup(int32_t trainingGroupId, int32_t trainingAttribute,
                                 const std::string& name, const std::string& name2,
                                 const std::string& note)
    : TrainingGroupID(trainingGroupId),
      TrainingAttribute(trainingAttribute),
      Name(name),
      Name2(name2),
      Note(note) {}

CPlayParamGroup::CPlayParamGroup(const CPlayParamGroup& other)
    : TrainingGroupID(other.TrainingGroupID),
      TrainingAttribute(other.TrainingAttribute),
      Name(other.Name),
      Name2(other.Name2),
      Note(other.Note) {
    Items.reserve(other.Items.size());
    for (const auto& item : other.Items) Items.push_back(std::make_unique<PlayConditions>(*item));
}

CPlayParamGroup::~CPlayParamGroup() = default;

void CPlayParamGroup::AddItem(const PlayConditions& item) {
    Items.push_back(std::make_unique<PlayConditions>(item));
}

int CPlayParamGroup::GetCount() const { return static_cast<int>(Items.size()); }

PlayConditions* CPlayParamGroup::GetItem(int i) {
    if (i < 0 || i >= GetCount()) return nullptr;
    return Items[static_cast<size_t>(i)].get();
}

const PlayConditions* CPlayParamGroup::GetItem(int i) const {
    return const_cast<CPlayParamGroup*>(this)->GetItem(i);
}

}  // namespace client
