// The cluster set-up hands passwords to the server's programs only through files of mode 0600 or
// standard input: stand-ins for initdb and psql, first on the path, record what they are given.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestDb.h"

namespace solvane::test {
namespace {

namespace fs = std::filesystem;

const char* const kStandIn = R"sh(#!/bin/sh
rec=$STUB_RECORD
me=$(basename "$0")
data=
prev=
for a in "$@"; do
  printf 'ARG %s %s\n' "$me" "$a" >>"$rec/log"
  [ "$prev" = "-D" ] && data=$a
  prev=$a
  for f in "$a" "${a#*=}"; do
    if [ -f "$f" ]; then
      n=$(ls "$rec" | wc -l)
      cp "$f" "$rec/file$n" 2>/dev/null || echo unreadable >"$rec/file$n"
      printf 'FILE %s %s\n' "$(stat -c %a "$f")" "$rec/file$n" >>"$rec/log"
    fi
  done
done
n=$(ls "$rec" | wc -l)
cat >"$rec/stdin$n"
[ -n "$data" ] && mkdir -p "$data"
exit 0
)sh";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ClusterSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "solvane-setup-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The set-up runs the server's programs as the server's account when started by root.
        fs::permissions(dir_, fs::perms(0755));
        fs::create_directories(dir_ + "/bin");
        fs::create_directories(dir_ + "/rec");
        fs::permissions(dir_ + "/rec", fs::perms(0777));
        for (const char* name : {"initdb", "psql"}) {
            const std::string p = dir_ + "/bin/" + name;
            std::ofstream(p) << kStandIn;
            fs::permissions(p, fs::perms(0755));
        }
        pgpass_ = dir_ + "/pgpass";
        std::ofstream(pgpass_) << "127.0.0.1:5999:*:postgres:" << kSuperPass << "\n"
                               << "127.0.0.1:5999:*:velmora:" << kAppPass << "\n";
        fs::permissions(pgpass_, fs::perms(0600));
        saved_ = {{"PATH", Env("PATH")},
                  {"PGPASSFILE", Env("PGPASSFILE")},
                  {"PGBIN", Env("PGBIN")},
                  {"PGHOST", Env("PGHOST")},
                  {"PGPORT", Env("PGPORT")}};
        setenv("PATH", (dir_ + "/bin:" + Env("PATH")).c_str(), 1);
        setenv("PGPASSFILE", pgpass_.c_str(), 1);
        setenv("PGBIN", (dir_ + "/bin").c_str(), 1);
        setenv("STUB_RECORD", (dir_ + "/rec").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        unsetenv("STUB_RECORD");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the set-up script with args, its standard input from the file input (none when empty).
    int Cluster(const std::string& args, const std::string& input = "") {
        const std::string script = DbDir() + "/../scripts/pgcluster";
        const std::string in = input.empty() ? std::string("/dev/null") : input;
        return RunProgram(
            {"/bin/sh", "-c", "exec \"$0\" " + args + " <\"$1\" >/dev/null 2>&1", script, in});
    }

    static constexpr const char* kSuperPass = "Xy7SuperSecret42";
    static constexpr const char* kAppPass = "qMuXpaR7";
    static constexpr const char* kHash = "$argon2id$v=19$m=65536,t=2,p=1$stand-in";
    std::string dir_, pgpass_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ClusterSetUp, PasswordsNeverOnACommandLineNorInAFileOthersMayRead) {
    ASSERT_EQ(Cluster("init '" + dir_ + "/pg' 5999"), 0);
    // The first account's hash goes in on standard input too, never as the script's argument.
    const std::string hashFile = dir_ + "/hash";
    std::ofstream(hashFile) << kHash << "\n";
    fs::permissions(hashFile, fs::perms(0600));
    ASSERT_EQ(Cluster("load '" + dir_ + "/pg' velmora"), 2) << "no hash, no load";
    ASSERT_EQ(Cluster("load '" + dir_ + "/pg' velmora", hashFile), 0);

    std::istringstream log(ReadAll(dir_ + "/rec/log"));
    bool superPassGiven = false;
    int args = 0;
    for (std::string line; std::getline(log, line);) {
        SCOPED_TRACE(line);
        if (line.rfind("ARG ", 0) == 0) {
            ++args;
            EXPECT_EQ(line.find(kSuperPass), std::string::npos);
            EXPECT_EQ(line.find(kAppPass), std::string::npos);
            EXPECT_EQ(line.find("argon2id"), std::string::npos) << "a hash is a secret too";
        } else if (line.rfind("FILE ", 0) == 0) {
            std::istringstream f(line.substr(5));
            std::string mode, copy;
            f >> mode >> copy;
            const std::string text = ReadAll(copy);
            ASSERT_NE(text, "unreadable\n") << "the program it was meant for cannot read it";
            if (text.find(kSuperPass) != std::string::npos ||
                text.find(kAppPass) != std::string::npos) {
                superPassGiven = superPassGiven || text.find(kSuperPass) != std::string::npos;
                EXPECT_EQ(mode, "600") << "a password file others may read";
            }
        }
    }
    EXPECT_GT(args, 5);
    EXPECT_TRUE(superPassGiven) << "initdb got the superuser's password file";

    // The application role's password still reaches the server, on standard input.
    // So do the first account's hash and the seed rows.
    bool appPassOnStdin = false, hashOnStdin = false;
    for (const auto& e : fs::directory_iterator(dir_ + "/rec")) {
        if (e.path().filename().string().rfind("stdin", 0) != 0) continue;
        const std::string in = ReadAll(e.path().string());
        appPassOnStdin = appPassOnStdin || in.find(kAppPass) != std::string::npos;
        hashOnStdin = hashOnStdin ||
                      in.find(std::string("\\set admin_hash '") + kHash + "'") != std::string::npos;
    }
    EXPECT_TRUE(appPassOnStdin);
    EXPECT_TRUE(hashOnStdin);
}

// scripts/run's later starts: the packages are checked and the tree configured only when something
// changed since the last start that built; a fresh clone, a changed package list, a failed build
// and a tree never configured get both (or the configure). Stand-ins for dpkg-query, cmake and
// ninja record their calls.
TEST_F(ClusterSetUp, LaterStartsCheckPackagesAndConfigureOnlyAfterAChange) {
    const std::string calls = dir_ + "/rec/calls";
    std::ofstream(dir_ + "/bin/dpkg-query")
        << "#!/bin/sh\necho dpkg-query >>\"" << calls << "\"\nprintf 'install ok installed'\n";
    // cmake -S . -B DIR writes DIR/build.ninja as a configure does; a build fails when asked to.
    std::ofstream(dir_ + "/bin/cmake") << "#!/bin/sh\necho \"cmake $*\" >>\"" << calls << "\"\n"
                                       << "prev=\nfor a in \"$@\"; do\n"
                                       << "  [ \"$prev\" = -B ] && mkdir -p \"$a\" && : "
                                          ">\"$a/build.ninja\"\n"
                                       << "  prev=$a\ndone\nexit 0\n";
    std::ofstream(dir_ + "/bin/ninja") << "#!/bin/sh\necho \"ninja $*\" >>\"" << calls << "\"\n"
                                       << "echo '[1/1] progress'\n"
                                       << "[ -z \"$STUB_BUILD_FAILS\" ] || "
                                          "{ echo 'main.cpp:1: error: stub'; exit 1; }\n";
    for (const char* name : {"dpkg-query", "cmake", "ninja"})
        fs::permissions(dir_ + "/bin/" + name, fs::perms(0755));
    const std::string build = dir_ + "/build";
    const std::string common = DbDir() + "/../scripts/common.sh";

    const struct {
        const char* what;
        const char* packages;
        bool buildFails, dropNinja;
        int checked;  // dpkg-query calls: one per package, or none
        bool configured;
    } steps[] = {
        {"a fresh clone", "a b c", false, false, 3, true},
        {"nothing changed", "a b c", false, false, 0, false},
        {"a package added to the list", "a b c d", false, false, 4, true},
        {"nothing changed again", "a b c d", false, false, 0, false},
        {"a build that fails", "a b c d e", true, false, 5, true},
        {"the start after it", "a b c d e", false, false, 5, true},
        {"a tree never configured", "a b c d e", false, true, 0, true},
        {"and then nothing changed", "a b c d e", false, false, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        fs::remove(calls);
        if (s.dropNinja) fs::remove(build + "/build.ninja");
        if (s.buildFails)
            setenv("STUB_BUILD_FAILS", "1", 1);
        else
            unsetenv("STUB_BUILD_FAILS");
        const int rc = RunProgram({"/bin/bash", "-c",
                                   "set -euo pipefail; source \"$0\"; PACKAGES=($2); "
                                   "prepare_build \"$1\" ZENTClient solvane-hashpw </dev/null "
                                   "2>\"$3\"",
                                   common, build, s.packages, dir_ + "/rec/err"});
        EXPECT_EQ(rc != 0, s.buildFails);
        // quiet when it works; a failed build shows what the compiler said
        const std::string err = ReadAll(dir_ + "/rec/err");
        if (s.buildFails)
            EXPECT_NE(err.find("main.cpp:1: error: stub"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        std::istringstream log(ReadAll(calls));
        const std::string targets = " ZENTClient solvane-hashpw";
        int checked = 0, configured = 0, built = 0;
        for (std::string line; std::getline(log, line);) {
            if (line == "dpkg-query") ++checked;
            if (line.rfind("cmake -S ", 0) == 0) ++configured;
            if (line.rfind("ninja -C " + build, 0) == 0 && line.size() > targets.size() &&
                line.compare(line.size() - targets.size(), targets.size(), targets) == 0)
                ++built;
        }
        EXPECT_EQ(checked, s.checked);
        EXPECT_EQ(configured, s.configured ? 1 : 0);
        EXPECT_EQ(built, 1) << "the program and the hash tool are built every time";
    }
    unsetenv("STUB_BUILD_FAILS");
}

}  // namespace
}  // namespace solvane::test
