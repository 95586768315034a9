/*
 * Reads the tablet-mode setting as text and converts it with atoi; ReadTabletMode leaves the
 * global TabletMode as it is, so its caller must store the result.
 */
#include "client/Cconfig.h"

#include <cstdlib>

#include "platform/IniFile.h"

namespace client {

int32_t TabletMode = 0;

bool CConfig::GetTabletMode(std::string& value, size_t size) const {
    value = platform::ReadIniString(ClientIniFile, "ClientInfo", "TabletMode", "0", size);
    return !value.empty();
}

int32_t ReadTabletMode() {
    CConfig config;
    std::string value;
    config.GetTabletMode(value);
    return static_cast<int32_t>(std::atoi(value.c_str()));
}

}  // namespace client
