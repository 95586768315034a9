/*
 * Keeps the screens' choices in one map built on first use; a reference from PlayModeOf stays good
 * until ResetPlayModes clears the map.
 */
#include "standalone/Dbplaymode.h"

#include <map>
#include <string>

namespace holm {

namespace {
std::map<std::string, PlayModeMemory>& Records() {
    static std::map<std::string, PlayModeMemory> records;
    return records;
}
}  // namespace

PlayModeMemory& PlayModeOf(const char* screen) { return Records()[screen]; }

void ResetPlayModes() { Records().clear(); }

int32_t ChoiceInRange(int32_t value, int32_t low, int32_t high, int32_t fallback) {
    return value < low || value > high ? fallback : value;
}

}  // namespace holm
