// Linked into every test program: a run whose cases were all skipped and where nothing failed
// ends with kSkipExitCode, which ctest shows as a skip. gtest itself ends such a run with 0 and
// prints "[  SKIPPED ]" even when a suite's set-up failed first, so ctest's reading of that text
// showed a case that never ran (its cluster did not start) as a skip in a green run; here a
// failure anywhere stays the failure gtest's own exit code says.
#include "tests/support/Skipcode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

void EndAsSkipped() {
    std::fflush(nullptr);
    std::_Exit(solvane::test::kSkipExitCode);
}

class SkipVerdict : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& run) override {
        // Registered now, after gtest's own objects were made, so it runs before they go.
        if (run.Passed() && run.skipped_test_count() > 0 && run.successful_test_count() == 0)
            std::atexit(EndAsSkipped);
    }
};

int Listen() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipVerdict);
    return 1;
}

}  // namespace

// Its name is what the suite's check looks for in each test program.
extern "C" const int solvane_skip_by_exit_code = Listen();
