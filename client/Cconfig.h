#pragma once
// The client's settings file and the process-wide tablet-mode flag.
#include <cstdint>
#include <string>

namespace client {

// 1 = tablet mode (SQLite file, landscape display); anything else = desktop.
extern int32_t TabletMode;

// The settings file, in the working directory; never written by the client.
constexpr const char* ClientIniFile = "ZENTClient.ini";

class CConfig {
public:
    // "ClientInfo"/"TabletMode" (default "0"), at most size-1 bytes; true when
    // something was read.
    bool GetTabletMode(std::string& value, size_t size = 2) const;
};

// The value WinMain stores in TabletMode: the first character as a decimal
// number, a non-digit (or nothing) giving 0.
int32_t ReadTabletMode();

}  // namespace client
