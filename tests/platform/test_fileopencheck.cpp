// The check in scripts/test that every file is opened through the file layer: each way it
// refuses, planted in a tree of its own, fails it, naming the place; the tree passes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/TempDir.h"

namespace {

const std::string kCheck = std::string(SOLVANE_SOURCE_DIR) + "/scripts/check-file-opens";

struct CheckRun {
    int status = -1;
    std::string output;
};

CheckRun RunCheck(const std::string& args) {
    CheckRun r;
    FILE* p = popen((kCheck + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct Rule {
    std::string language, name, sample;
};

// The check's own rules, each with a line it refuses.
std::vector<Rule> Rules() {
    std::vector<Rule> rules;
    std::istringstream lines(RunCheck("--rules").output);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        rules.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rules;
}

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(FileOpenCheck, TheTreePasses) {
    const CheckRun r = RunCheck(SOLVANE_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.output;
}

// One planted file per rule, all in one tree (the check runs in one go over them).
TEST(FileOpenCheck, EachRawOpenPlantedOutsideTheLayerFailsItNamingThePlace) {
    const std::vector<Rule> rules = Rules();
    // Python's ways; C++ is held on the built objects (scripts/check-symbols).
    ASSERT_GE(rules.size(), 3u);
    TempDir tree;
    std::vector<std::string> files, bodies, quiet;
    std::string exceptions;
    for (size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        const bool py = rule.language == "py";
        files.push_back(py ? "db/tool" + std::to_string(i) + ".py"
                           : "manager/screen/Planted" + std::to_string(i) + ".cpp");
        bodies.push_back(py ? "def f(path):\n    " + rule.sample + "\n"
                            : "void F() {\n    " + rule.sample + "\n}\n");
        // The same line in a comment or a string is no open.
        quiet.push_back(py ? "# " + rule.sample + "\nx = 'open(p)'\n"
                           : "// " + rule.sample + "\nconst char* x = \"fopen(p)\";\n");
        exceptions += files.back() + " `" + rule.sample + "` planted for the test\n";
    }
    for (size_t i = 0; i < rules.size(); ++i) Write(tree.file(files[i]), bodies[i]);
    CheckRun r = RunCheck(tree.path());
    EXPECT_EQ(r.status, 1) << r.output;
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_NE(r.output.find(files[i] + ":2: " + rules[i].name), std::string::npos)
            << rules[i].sample << "\n"
            << r.output;

    for (size_t i = 0; i < rules.size(); ++i) Write(tree.file(files[i]), quiet[i]);
    r = RunCheck(tree.path());
    EXPECT_EQ(r.status, 0) << r.output;

    // Named with its reason beside the check, each passes; an exception nothing needs fails.
    for (size_t i = 0; i < rules.size(); ++i) Write(tree.file(files[i]), bodies[i]);
    Write(tree.file("scripts/file-open-exceptions"), exceptions);
    r = RunCheck(tree.path());
    EXPECT_EQ(r.status, 0) << r.output;
    std::filesystem::remove(tree.file(files[0]));
    r = RunCheck(tree.path());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("matches nothing"), std::string::npos) << r.output;
}
