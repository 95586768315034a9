#pragma once
// The stand-alone trainer's entry: one copy per machine (shared with the
// training client), font smoothing on, the host window and the message loop.
namespace holm {

int WinMain(int argc, char** argv);

}  // namespace holm
