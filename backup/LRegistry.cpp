#include "backup/LRegistry.h"

#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace backup {

LRegistry::~LRegistry() { Close(); }

std::string LRegistry::KeyPath(RegistryRoot root, const std::string& subKey) {
    const char* name =
        root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    return std::string(name) + "\\" + subKey;
}

bool LRegistry::Open(RegistryRoot root, const std::string& subKey, unsigned access) {
    Close();
    const std::string file = platform::Registry::FilePath();
    // Writing rights are those of the store file itself.
    const int mode = (access & ~KEY_READ) != 0 ? (R_OK | W_OK) : R_OK;
    if (::access(file.c_str(), mode) != 0) return false;
    const std::string path = KeyPath(root, subKey);
    // A key exists in the store when it holds at least one value.
    if (platform::ReadIniSectionKeys(file, path).empty()) return false;
    key_ = path;
    return true;
}

void LRegistry::Close() { key_.reset(); }

int LRegistry::ReadString(const std::string& valueName, std::string& out, size_t bufferSize) const {
    out.clear();
    if (!key_) return 0;
    std::optional<std::string> v = platform::Registry::Read(*key_, valueName);
    if (!v) return 0;
    std::string bytes;
    if (!platform::TryToCp932(*v, bytes)) return 0;
    // A value that does not fit is not read at all: a cut path would be wrong.
    if (bytes.size() + 1 > bufferSize) return 0;
    out = *v;
    return static_cast<int>(bytes.size() + 1);
}

}  // namespace backup
