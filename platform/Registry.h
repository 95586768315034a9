#pragma once
// A small key/value store with registry-like key paths, kept in an ini file
// ($SOLVANE_REGISTRY_FILE or ./registry.ini): section = key path.
#include <optional>
#include <string>

namespace platform {

class Registry {
public:
    static std::optional<std::string> Read(const std::string& keyPath,
                                           const std::string& valueName);
    static bool Write(const std::string& keyPath, const std::string& valueName,
                      const std::string& value);
    static std::string FilePath();
};

}  // namespace platform
