#pragma once
// Holder of one open key of the registry store; reports failures by return
// values and never throws.
#include <optional>
#include <string>

namespace backup {

enum class RegistryRoot { LocalMachine, CurrentUser };

// Access masks: reading only, or reading and writing.
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;

class LRegistry {
public:
    LRegistry() = default;
    ~LRegistry();
    LRegistry(const LRegistry&) = delete;
    LRegistry& operator=(const LRegistry&) = delete;

    // Closes any held key, then opens root\subKey; true when a key is held.
    bool Open(RegistryRoot root, const std::string& subKey, unsigned access);
    bool IsOpen() const { return key_.has_value(); }
    void Close();
    // Reads a string value into out. Returns its length in bytes (the CP932
    // form, with the closing NUL), or 0 when it is missing or does not fit
    // in bufferSize bytes (out is then empty).
    int ReadString(const std::string& valueName, std::string& out, size_t bufferSize) const;

    // "HKEY_LOCAL_MACHINE\..." as the store names its keys.
    static std::string KeyPath(RegistryRoot root, const std::string& subKey);

private:
    std::optional<std::string> key_;
};

}  // namespace backup
