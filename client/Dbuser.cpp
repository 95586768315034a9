#include "client/Dbuser.h"

namespace client {

void CDBUser::Set(int32_t userId, int32_t institutionId, const std::string& loginId,
                  const std::string& familyName, const std::string& name,
                  const std::string& familyNameKana, const std::string& nameKana) {
    UserID = userId;
    InstitutionID = institutionId;
    LoginID = loginId;
    FamilyName = familyName;
    Name = name;
    FamilyNameKana = familyNameKana;
    NameKana = nameKana;
    TextFontSize = 2;
    IsSet = true;
}

void CDBUser::Clear() {
    IsSet = false;
    UserID = 0;
    InstitutionID = 0;
    TextFontSize = 2;
    LoginID.clear();
    FamilyName.clear();
    Name.clear();
    FamilyNameKana.clear();
    NameKana.clear();
}

}  // namespace client
