// Every input kept from fuzzing the reader is read again, whole, as the
// import does: it must end (true or false) without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/manager/exchange/fuzz/Readwhole.h"

TEST(ExchangeFuzzInputs, KeptInputsAreReadWithoutACrash) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(SOLVANE_FUZZ_INPUTS)) {
        if (!e.is_regular_file()) continue;
        ++files;
        SCOPED_TRACE(e.path().filename().string());
        xtest::ReadWhole(e.path().string());
    }
    EXPECT_GT(files, 0);
}
