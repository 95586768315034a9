#include "client/Dbfinger.h"

#include <cstdio>
#include <utility>

#include "fingerprint/sdk/FingerSdk.h"
#include "platform/Paths.h"

namespace client {

CDBFinger::CDBFinger(std::string name, std::string directory)
    : name_(std::move(name)), directory_(std::move(directory)) {}

CDBFinger::~CDBFinger() {
    if (db_.Impl) db_.Impl->CloseDB();
}

bool CDBFinger::Open() {
    if (!db_.Impl) return false;
    bool ok = db_.Impl->OpenDB(directory_.c_str(), name_.c_str());
    if (!db_.Impl->IsOpen()) {
        // Damaged files: start again empty; the next fingerprint load refills it.
        const std::string base = platform::ToNativePath(directory_ + name_);
        std::remove((base + ".fpr").c_str());
        std::remove((base + ".fpu").c_str());
        ok = db_.Impl->OpenDB(directory_.c_str(), name_.c_str());
    }
    return ok;
}

bool CDBFinger::Recreate() { return db_.Impl && db_.Impl->RecreateDB(); }

bool CDBFinger::AddUser(const char* name, uint32_t* userNumber) {
    return db_.Impl && db_.Impl->AddUser(name, userNumber);
}

bool CDBFinger::AddFinger(uint32_t userNumber, const uint8_t* templ) {
    return db_.Impl && db_.Impl->AddFinger(userNumber, templ);
}

bool CDBFinger::AddFinger(uint32_t userNumber, const std::vector<uint8_t>& templ) {
    // The library reads a whole template; a shorter stored text must not
    // make it read past the block.
    if (templ.size() < static_cast<size_t>(FT_TEMPLATE_LENGTH)) return false;
    return AddFinger(userNumber, templ.data());
}

bool CDBFinger::Identify(const uint8_t* features, int32_t* unused, char* name) {
    return db_.Impl && db_.Impl->IdentifyUser(features, unused, name);
}

bool CDBFinger::IsOpen() { return db_.Impl && db_.Impl->IsOpen(); }

}  // namespace client
