#include "manager/shell/Dbserver.h"

#include <odbcinst.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace manager {

bool CDBServer::GetServerName(char* buffer, int size) const {
    if (!buffer || size <= 0) return true;
    // Read whole and cut here: the installer keeps what a short read returned, and the next
    // reader, the server dialog among them, would get the cut name and write it back.
    const std::string name = GetServerName();
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return true;
}

std::string CDBServer::GetServerName() const { return GetDataSourceValue("Servername"); }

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
    // As long as the installer's reader gives it (about a thousand characters): a value read
    // shorter than stored would be written back cut by the next save.
    std::vector<char> buf(4096, '\0');
    SQLGetPrivateProfileString(DataSource, key.c_str(), "", buf.data(),
                               static_cast<int>(buf.size()), "odbc.ini");
    buf.back() = '\0';
    return buf.data();
}

}  // namespace manager
