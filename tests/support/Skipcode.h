#pragma once
// The exit code of a test program whose cases were all skipped and where nothing failed; ctest
// takes it as the one sign of a skip (no text of the output counts).
namespace solvane::test {
inline constexpr int kSkipExitCode = 77;
}
