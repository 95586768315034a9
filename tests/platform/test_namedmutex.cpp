#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "tests/platform/TempDir.h"

using platform::NamedMutex;

namespace {

struct Helper {
    pid_t pid = -1;
    int toChild = -1;    // closing it ends a holding helper
    int fromChild = -1;  // first line: "held" or "refused"

    std::string FirstLine() {
        std::string s;
        char c;
        while (read(fromChild, &c, 1) == 1 && c != '\n') s += c;
        return s;
    }
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        close(fromChild);
        close(toChild);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

Helper Start(const std::string& name, bool hold) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    Helper h;
    h.pid = fork();
    if (h.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(LOCK_HELPER_PATH, LOCK_HELPER_PATH, name.c_str(), hold ? "hold" : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    h.toChild = in[1];
    h.fromChild = out[0];
    return h;
}

class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("SOLVANE_LOCK_DIR");
        if (old) saved = old;
        hadOld = old != nullptr;
        // A directory that does not exist yet: Acquire creates it.
        setenv("SOLVANE_LOCK_DIR", dir.file("locks").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            setenv("SOLVANE_LOCK_DIR", saved.c_str(), 1);
        else
            unsetenv("SOLVANE_LOCK_DIR");
    }
    TempDir dir;
    std::string saved;
    bool hadOld = false;
};

}  // namespace

TEST_F(NamedMutexTest, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
    NamedMutex m("ZENTClient");
    ASSERT_TRUE(m.Acquire());
    EXPECT_TRUE(m.IsHeld());

    Helper same = Start("ZENTClient", false);
    EXPECT_EQ(same.FirstLine(), "refused");
    EXPECT_EQ(same.Wait(), 1);

    Helper other = Start("ZENTManager", false);
    EXPECT_EQ(other.FirstLine(), "held");
    EXPECT_EQ(other.Wait(), 0);

    m.Release();
    EXPECT_FALSE(m.IsHeld());
    Helper after = Start("ZENTClient", false);
    EXPECT_EQ(after.FirstLine(), "held");
    EXPECT_EQ(after.Wait(), 0);
}

TEST_F(NamedMutexTest, KilledHolderReleasesTheLock) {
    Helper holder = Start("Solvane Mutex/1", true);
    ASSERT_EQ(holder.FirstLine(), "held");
    NamedMutex m("Solvane Mutex/1");
    EXPECT_FALSE(m.Acquire());
    EXPECT_FALSE(m.IsHeld());
    EXPECT_TRUE(m.HeldElsewhere());

    kill(holder.pid, SIGKILL);
    EXPECT_EQ(holder.Wait(), -SIGKILL);
    EXPECT_TRUE(m.Acquire());
}

TEST_F(NamedMutexTest, UnusableLockDirectoryIsAnErrorNotAnotherInstance) {
    const std::string blocker = dir.file("not-a-dir");
    ASSERT_TRUE(platform::WriteFileAtomic(blocker, "x"));
    setenv("SOLVANE_LOCK_DIR", (blocker + "/locks").c_str(), 1);
    NamedMutex m("ZENTClient");
    EXPECT_FALSE(m.Acquire());
    EXPECT_FALSE(m.HeldElsewhere());
    EXPECT_FALSE(m.LastError().empty());
}

TEST(NamedMutexName, EscapesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(NamedMutex::SanitizeName("ZENT_Client-1.0"), "ZENT_Client-1.0");
    EXPECT_EQ(NamedMutex::SanitizeName("a/b c"), "a%2Fb%20c");
    EXPECT_EQ(NamedMutex::SanitizeName(".."), "%2E.");
    EXPECT_EQ(NamedMutex::SanitizeName(""), "%00");
    EXPECT_EQ(NamedMutex::SanitizeName("ソ"), "%E3%82%BD");
}
