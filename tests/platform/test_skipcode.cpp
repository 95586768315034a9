// A case shows as skipped only when it skipped and nothing failed; and every case ctest runs is
// read that way.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <set>
#include <string>

#include "tests/support/Skipcode.h"
#include "tests/support/TestDb.h"

namespace {

int RunFixture(const std::string& filter) {
    std::string out;
    return solvane::test::RunProgram({SKIPCODE_FIXTURE, "--gtest_filter=" + filter}, &out);
}

TEST(SkipCode, OnlyASkipWithNothingFailedEndsAsASkip) {
    const struct {
        const char* filter;
        int code;
    } cases[] = {
        {"Cases.Passes", 0},
        {"Cases.Skips", solvane::test::kSkipExitCode},
        {"Cases.Passes:Cases.Skips", 0},
        {"Cases.Fails", 1},
        {"Cases.SkipsAfterAFailure", 1},
        {"SetUpFails.Skips", 1},
        {"SetUpFails.Passes", 1},
        {"TearDownFails.Skips", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(RunFixture(c.filter), c.code) << c.filter;
}

// Every case of ctest's own list that runs a program takes a skip from its exit code alone, and
// the program carries the part that gives that code.
TEST(SkipCode, EveryCaseOfTheSuiteTakesItsSkipFromTheExitCode) {
    std::string json;
    ASSERT_EQ(solvane::test::RunProgram(
                  {"ctest", "--test-dir", SOLVANE_BINARY_DIR, "--show-only=json-v1"}, &json),
              0);
    const QJsonArray tests =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["tests"].toArray();
    ASSERT_GT(tests.size(), 1000);
    std::map<std::string, bool> programs;  // path: carries the skip code
    int programCases = 0;
    for (const QJsonValue& t : tests) {
        const QJsonObject test = t.toObject();
        const std::string name = test["name"].toString().toStdString();
        const QJsonArray command = test["command"].toArray();
        ASSERT_FALSE(command.isEmpty()) << name;
        const std::string program = command[0].toString().toStdString();
        bool gtest = false;  // the others (the symbol check's script, cmake scripts) skip nothing
        for (const QJsonValue& a : command)
            gtest = gtest || a.toString().startsWith("--gtest_filter=");
        if (!gtest) continue;
        ++programCases;
        int code = -1;
        bool textRule = false;
        for (const QJsonValue& p : test["properties"].toArray()) {
            const QJsonObject prop = p.toObject();
            if (prop["name"] == "SKIP_RETURN_CODE") code = prop["value"].toInt();
            textRule = textRule || prop["name"] == "SKIP_REGULAR_EXPRESSION";
        }
        EXPECT_EQ(code, solvane::test::kSkipExitCode) << name;
        EXPECT_FALSE(textRule) << name << ": a skip read from the output's text";
        if (!programs.count(program)) {
            std::string symbols;
            solvane::test::RunProgram({"nm", "--defined-only", program}, &symbols);
            programs[program] = symbols.find(" solvane_skip_by_exit_code\n") != std::string::npos;
        }
        EXPECT_TRUE(programs[program]) << name << ": " << program << " gives no skip code";
    }
    EXPECT_GT(programCases, 1000);
    EXPECT_GT(programs.size(), 30u);
}

}  // namespace
