#pragma once
// Reads an exchange file the way the import page does: header, user record,
// photo, then everything after it. Bad files must end in false, never in a
// crash, a hang or a huge allocation.
#include <string>
#include <vector>

#include "manager/exchange/Dbexchange.h"

namespace xtest {

inline bool ReadWhole(const std::string& path) {
    manager::CUserDataExchange file;
    std::vector<std::string> user;
    if (!file.OpenRead(path) || !file.ReadRecord(user)) return false;
    manager::CExchangeCheck check;
    try {
        manager::CDBExchange::PersonFromRecord(user, check);
        std::string photo;
        if (file.Header().hasPhoto != 0 && !file.ReadString(photo)) return false;
        if (!photo.empty()) manager::CDBExchange::CheckPhoto(photo, check);
        manager::CDBExchange::ReadRest(file, check);
    } catch (const manager::EExchangeFile&) {
        return false;
    }
    return !check.Failed();
}

}  // namespace xtest
