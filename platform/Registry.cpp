#include "platform/Registry.h"

#include <cstdlib>

#include "platform/IniFile.h"

namespace platform {
namespace {

constexpr const char* kMissing = "\x01missing";

}  // namespace

std::string Registry::FilePath() {
    const char* env = std::getenv("SOLVANE_REGISTRY_FILE");
    if (env && *env) return env;
    return "./registry.ini";
}

std::optional<std::string> Registry::Read(const std::string& keyPath,
                                          const std::string& valueName) {
    std::string v = ReadIniString(FilePath(), keyPath, valueName, kMissing);
    if (v == kMissing) return std::nullopt;
    return v;
}

bool Registry::Write(const std::string& keyPath, const std::string& valueName,
                     const std::string& value) {
    // It holds the restore access code's hash.
    return WriteIniString(FilePath(), keyPath, valueName, value, FileMode::Private);
}

}  // namespace platform
