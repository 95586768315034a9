#pragma once
// The program's local fingerprint template database: a cache of the
// templates in mst_FingerPrint, emptied and refilled before fingerprint
// logins. Users are named by the decimal UserID. No widgets here: the
// manager uses this class too, under its own database name.
#include <cstdint>
#include <string>
#include <vector>

#include "fingerprint/Fingrel.h"

namespace client {

class CDBFinger {
public:
    static constexpr const char* kClientName = "ZENTFingerDB";
    static constexpr const char* kManagerName = "ZENTFingerDBMgr";
    static constexpr const char* kDirectory = ".\\DB\\";

    explicit CDBFinger(std::string name = kClientName, std::string directory = kDirectory);
    ~CDBFinger();
    CDBFinger(const CDBFinger&) = delete;
    CDBFinger& operator=(const CDBFinger&) = delete;

    // Always ends with a usable database when one can be made: files that
    // will not open are kept aside under a name of their own (KeptAside) and
    // the database is created anew beside them.
    bool Open();
    // The files a failed open moved aside, each under its new name.
    const std::vector<std::string>& KeptAside() const { return keptAside_; }
    bool Recreate();
    bool AddUser(const char* name, uint32_t* userNumber);
    bool AddUser(const std::string& name, uint32_t* userNumber) {
        return AddUser(name.c_str(), userNumber);
    }
    bool AddFinger(uint32_t userNumber, const uint8_t* templ);
    // Refuses a block shorter than the library's template length.
    bool AddFinger(uint32_t userNumber, const std::vector<uint8_t>& templ);
    // name: a buffer of 80 characters; receives the matching user's name.
    bool Identify(const uint8_t* features, int32_t* unused, char* name);
    bool IsOpen();

    const std::string& Name() const { return name_; }
    const std::string& Directory() const { return directory_; }

private:
    CFingrelDB db_;
    std::string name_;
    std::string directory_;
    std::vector<std::string> keptAside_;
};

}  // namespace client
