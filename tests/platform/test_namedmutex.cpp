#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Without SOLVANE_LOCK_DIR the lock lives in the account's runtime folder: two
// accounts (two runtime folders) each hold their own lock, and within one
// account a second holder is still refused.
TEST_F(NamedMutexTest, EachAccountsRuntimeFolderHoldsItsOwnLock) {
    unsetenv("SOLVANE_LOCK_DIR");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    TempDir accountA, accountB;

    setenv("XDG_RUNTIME_DIR", accountA.path().c_str(), 1);
    EXPECT_EQ(NamedMutex::LockDirectory(), accountA.path() + "/solvane");
    Helper a = Start("Tessaly Solvane", true);
    ASSERT_EQ(a.FirstLine(), "held");
    Helper againA = Start("Tessaly Solvane", false);
    EXPECT_EQ(againA.FirstLine(), "refused");
    EXPECT_EQ(againA.Wait(), 1);

    setenv("XDG_RUNTIME_DIR", accountB.path().c_str(), 1);
    Helper b = Start("Tessaly Solvane", false);
    EXPECT_EQ(b.FirstLine(), "held");
    EXPECT_EQ(b.Wait(), 0);

    struct stat st {};
    ASSERT_EQ(stat((accountA.path() + "/solvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    close(a.toChild);
    a.toChild = -1;
    EXPECT_EQ(a.Wait(), 0);
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Without a runtime folder: a folder of this user under the temporary folder,
// which another account cannot have made for us.
TEST_F(NamedMutexTest, WithoutARuntimeFolderAPrivateFolderUnderTheTemporaryOne) {
    unsetenv("SOLVANE_LOCK_DIR");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.path().c_str(), 1);
    const std::string own = dir.path() + "/solvane-locks-" + std::to_string(getuid());
    EXPECT_EQ(NamedMutex::LockDirectory(), own);
    {
        NamedMutex m("Tessaly Solvane");
        ASSERT_TRUE(m.Acquire()) << m.LastError();
        struct stat st {};
        ASSERT_EQ(stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(m.LockFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // One that others can write into is not ours to trust: an error, not "running".
    ASSERT_EQ(chmod(own.c_str(), 0777), 0);
    NamedMutex m("Tessaly Solvane");
    EXPECT_FALSE(m.Acquire());
    EXPECT_FALSE(m.HeldElsewhere());
    EXPECT_FALSE(m.LastError().empty());
    if (oldRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(NamedMutexName, EscapesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(NamedMutex::SanitizeName("ZENT_Client-1.0"), "ZENT_Client-1.0");
    EXPECT_EQ(NamedMutex::SanitizeName("a/b c"), "a%2Fb%20c");
    EXPECT_EQ(NamedMutex::SanitizeName(".."), "%2E.");
    EXPECT_EQ(NamedMutex::SanitizeName(""), "%00");
    EXPECT_EQ(NamedMutex::SanitizeName("ソ"), "%E3%82%BD");
}
