#pragma once
// The last choices of a training screen's input page, kept in memory for the
// life of the process (one record per screen class; never written to a file).
#include <cstdint>
#include <cstring>

namespace holm {

struct PlayModeMemory {
    uint32_t Valid = 0;  // 1 once the screen has stored its choices
    int32_t Kind = 1;
    int32_t Level = 1;
    int32_t Speed = 1;
    unsigned char Extra[40] = {};

    int32_t ExtraInt() const {
        int32_t v;
        std::memcpy(&v, Extra, sizeof v);
        return v;
    }
    void SetExtraInt(int32_t v) { std::memcpy(Extra, &v, sizeof v); }
};
static_assert(sizeof(PlayModeMemory) == 56);

// The record of one screen class ("Click123", ...), created on first use.
PlayModeMemory& PlayModeOf(const char* screen);
// Starts every record over (tests: a fresh program start).
void ResetPlayModes();

// A choice read back from memory, held to its range (a stray value selects the default).
int32_t ChoiceInRange(int32_t value, int32_t low, int32_t high, int32_t fallback);

}  // namespace holm
