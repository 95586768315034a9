#include "client/Dbserver.h"

#include "platform/IniFile.h"

namespace client {

bool CDBServer::GetServerName(std::string& name) const {
    name = platform::ReadIniString("ZENTClient.ini", "ServerInfo", "ServerName", "");
    return !name.empty();
}

}  // namespace client
