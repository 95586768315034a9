#pragma once
// The manager's database host: value "Servername" of the ODBC data source
// "VELMORA", read and written with the ODBC installer's profile calls (the
// file that holds the data source: $ODBCINI or the user's odbc.ini).
#include <string>

namespace manager {

class CDBServer {
public:
    static constexpr const char* DataSource = "VELMORA";

    // At most size-1 bytes and a terminating zero; "" when absent. Always true.
    bool GetServerName(char* buffer, int size) const;
    std::string GetServerName() const;
    // false, writing nothing, for a name with a control character.
    bool SetServerName(const std::string& name);

    // Another value of the same data source ("" when absent).
    std::string GetDataSourceValue(const std::string& key) const;
};

}  // namespace manager
