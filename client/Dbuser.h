#pragma once
// The part of one mst_User row the client keeps for a logged-in person.
#include <cstdint>
#include <string>

namespace client {

class CDBUser {
public:
    CDBUser() { Clear(); }

    // The password is never kept: nothing after the login needs it.
    void Set(int32_t userId, int32_t institutionId, const std::string& loginId,
             const std::string& familyName, const std::string& name,
             const std::string& familyNameKana, const std::string& nameKana);
    void Clear();

    int32_t UserID;
    int32_t InstitutionID;
    int32_t TextFontSize;  // 2 unless the data module set the patient's own
    std::string LoginID;
    std::string FamilyName;
    std::string Name;
    std::string FamilyNameKana;
    std::string NameKana;
    bool IsSet;
};

}  // namespace client
