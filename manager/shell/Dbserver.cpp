#include "manager/shell/Dbserver.h"

#include <odbcinst.h>

#include <cstring>

namespace manager {

bool CDBServer::GetServerName(char* buffer, int size) const {
    if (!buffer || size <= 0) return true;
    buffer[0] = '\0';
    SQLGetPrivateProfileString(DataSource, "Servername", "", buffer, size, "odbc.ini");
    buffer[size - 1] = '\0';
    return true;
}

std::string CDBServer::GetServerName() const {
    char buf[260];
    GetServerName(buf, sizeof buf);
    return buf;
}

bool CDBServer::SetServerName(const std::string& name) {
    // A control character would write lines of its own into the data source.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // The write also drops what the ODBC installer keeps of the file, so the
    // data source is read again, as it now stands, by the next connection.
    // The driver's log files (in /tmp, readable by everyone) stay off in the
    // data source it writes, one of an older installation included.
    return SQLWritePrivateProfileString(DataSource, "Servername", name.c_str(), "odbc.ini") &&
           SQLWritePrivateProfileString(DataSource, "CommLog", "0", "odbc.ini") &&
           SQLWritePrivateProfileString(DataSource, "Debug", "0", "odbc.ini");
}

std::string CDBServer::GetDataSourceValue(const std::string& key) const {
    char buf[260] = {};
    SQLGetPrivateProfileString(DataSource, key.c_str(), "", buf, sizeof buf, "odbc.ini");
    buf[sizeof buf - 1] = '\0';
    return buf;
}

}  // namespace manager
