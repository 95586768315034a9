#pragma once
// Reads the database host from the client's settings file.
#include <string>

namespace client {

class CDBServer {
public:
    // "ServerInfo"/"ServerName" of .\ZENTClient.ini; true when not empty.
    bool GetServerName(std::string& name) const;
};

}  // namespace client
