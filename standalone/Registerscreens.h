#pragma once
// Registers the stand-alone trainer's screens: the shell's own and every
// exercise's in its stand-alone configuration.
namespace holm {

void RegisterHolmScreens();

}  // namespace holm
