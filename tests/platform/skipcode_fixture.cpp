// Cases for the skip-code test, each run alone by its filter as ctest runs a case.
#include <gtest/gtest.h>

TEST(Cases, Passes) { SUCCEED(); }
TEST(Cases, Skips) { GTEST_SKIP() << "nothing to do here"; }
TEST(Cases, Fails) { ADD_FAILURE() << "a fault"; }
TEST(Cases, SkipsAfterAFailure) {
    ADD_FAILURE() << "a fault";
    GTEST_SKIP();
}

// What the cluster fixture did when its server did not start.
class SetUpFails : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(false) << "the suite's server did not start"; }
};
TEST_F(SetUpFails, Skips) { GTEST_SKIP(); }
TEST_F(SetUpFails, Passes) { SUCCEED(); }

class TearDownFails : public ::testing::Test {
protected:
    static void TearDownTestSuite() { ADD_FAILURE() << "the suite's folder stayed"; }
};
TEST_F(TearDownFails, Skips) { GTEST_SKIP(); }
