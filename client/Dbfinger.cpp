#include "client/Dbfinger.h"

#include <unistd.h>

#include <QDateTime>
#include <cstdio>
#include <utility>

#include "fingerprint/sdk/FingerSdk.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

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
        // Files that do not open are kept for whoever looks into them, never deleted; a new
        // database empty beside them is refilled by the next fingerprint load.
        const std::string base = platform::ToNativePath(directory_ + name_);
        const std::string suffix =
            platform::LocalNow().toString(QStringLiteral("'damaged-'yyyyMMddHHmmss")).toStdString();
        for (const char* ext : {".fpr", ".fpu"}) {
            const std::string path = base + ext;
            if (::access(path.c_str(), F_OK) != 0) continue;
            const std::string aside = platform::KeepAside(path, suffix);
            // What cannot be moved aside stays where it is, and no new database replaces it.
            if (aside.empty()) return false;
            keptAside_.push_back(aside);
            std::fprintf(stderr, "指紋データベース %s を開けないため、%s として残しました。\n",
                         path.c_str(), aside.c_str());
        }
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
