/*
 * Tests a named lock across processes: a forked helper program tries a lock name and reports the
 * outcome, which is compared with what a NamedMutex in the test process says. The fixtures point
 * environment variables at a temporary folder, and a helper inherits them at fork, so they must be
 * set before Start. Two pipes carry the exchange: the first output line is the outcome, and end of
 * input lets a holding helper finish. FirstLine comes before any check that relies on the helper's
 * lock, since it blocks until the attempt is over; Wait comes last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "tests/platform/TempDir.h"

using platform::NamedMutex;

namespace {

// A plain handle without a destructor: copies share the same child and descriptors, so Wait
// belongs on one copy only.
struct Helper {
    pid_t pid = -1;
    int toChild = -1;    // closing it ends a holding helper
    int fromChild = -1;  // first line: "held" or "refused"

    // Blocks until a newline or the end of output. A helper that exits without printing gives an
    // empty string, so the comparison fails instead of hanging.
    std::string FirstLine() {
        std::string s;
        char c;
        while (read(fromChild, &c, 1) == 1 && c != '\n') s += c;
        return s;
    }
    // Waits before it closes toChild, so a holding helper must already have been killed or had its
    // input closed, or this blocks for good.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        close(fromChild);
        close(toChild);
        // An exit code comes back as zero or more, a death by signal as a negative number: SIGKILL
        // is 9 and gives -9.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

// uid >= 0: the helper runs as that account (the test runs as root then).
Helper Start(const std::string& name, bool hold, int uid = -1) {
    // Index 0 is the reading end, 1 the writing end; in feeds the helper's standard input, out
    // takes its standard output.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    Helper h;
    h.pid = fork();
    if (h.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept this writing end, its own input would never reach an end.
        close(in[1]);
        close(out[0]);
        // The group goes first: once setuid has given up root, setgid would be refused. The uid
        // serves as the group number too.
        if (uid >= 0 &&
            (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
            _exit(126);
        // Without hold the conditional itself yields the null pointer that ends the argument list.
        execl(LOCK_HELPER_PATH, LOCK_HELPER_PATH, name.c_str(), hold ? "hold" : nullptr,
              static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and the buffered output
        // copied from the test process.
        _exit(127);
    }
    // With out[1] still open here, FirstLine would wait forever on a helper that died silently.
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
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (old) saved = old;
        // Tells an unset variable from one set to an empty text, so TearDown restores exactly that
        // state.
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

    // Another name is free while m still holds its own, so the lock is per name and not per
    // folder.
    Helper other = Start("ZENTManager", false);
    EXPECT_EQ(other.FirstLine(), "held");
    EXPECT_EQ(other.Wait(), 0);

    // m stays alive, so it is Release and not the destructor that frees the name for the next
    // helper.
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
    // Wait reaps the killed process before the retry, so the kernel has already closed its files
    // when Acquire runs.
    EXPECT_EQ(holder.Wait(), -SIGKILL);
    EXPECT_TRUE(m.Acquire());
}

TEST_F(NamedMutexTest, UnusableLockDirectoryIsAnErrorNotAnotherInstance) {
    // A file stands where a parent folder is needed, so the folder cannot be created, even by
    // root.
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

    // Changes only what later helpers inherit; the one started as a keeps accountA and goes on
    // holding its lock there.
    setenv("XDG_RUNTIME_DIR", accountB.path().c_str(), 1);
    Helper b = Start("Tessaly Solvane", false);
    EXPECT_EQ(b.FirstLine(), "held");
    EXPECT_EQ(b.Wait(), 0);

    struct stat st {};
    ASSERT_EQ(stat((accountA.path() + "/solvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // b has already exited, so this is the last writing end of a's input and a sees the end. The
    // -1 keeps Wait from closing a reused descriptor number.
    close(a.toChild);
    a.toChild = -1;
    EXPECT_EQ(a.Wait(), 0);
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The environment of a start without a runtime folder (as after su), restored afterwards.
class WithoutRuntimeFolder : public NamedMutexTest {
protected:
    // The base runs first, so this loop saves the SOLVANE_LOCK_DIR it has just set. TearDown
    // undoes both in reverse: that value comes back first, then the base restores the one from
    // before the test.
    void SetUp() override {
        NamedMutexTest::SetUp();
        for (const char* name : {"SOLVANE_LOCK_DIR", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
        setenv("HOME", dir.file("home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        NamedMutexTest::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without a runtime folder the locks are in the account's home, in its state folder, which no
// other account can make first; missing folders are made for the account alone.
TEST_F(WithoutRuntimeFolder, TheLocksAreInTheAccountsHome) {
    const std::string home = dir.file("home");
    // LockDirectory follows the environment at each call: the same question gets another answer
    // once XDG_STATE_HOME is set.
    EXPECT_EQ(NamedMutex::LockDirectory(), home + "/.local/state/solvane/locks");
    setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    EXPECT_EQ(NamedMutex::LockDirectory(), dir.file("state") + "/solvane/locks");
    unsetenv("XDG_STATE_HOME");

    NamedMutex m("Tessaly Solvane");
    ASSERT_TRUE(m.Acquire()) << m.LastError();
    for (const std::string& folder :
         {home + "/.local/state", home + "/.local/state/solvane/locks"}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    struct stat st {};
    ASSERT_EQ(stat(m.LockFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Helper second = Start("Tessaly Solvane", false);
    EXPECT_EQ(second.FirstLine(), "refused");
    EXPECT_EQ(second.Wait(), 1);
    // A second object in the same process is refused too while m holds; a plain fcntl record lock
    // would be granted here.
    NamedMutex again("Tessaly Solvane");
    EXPECT_FALSE(again.Acquire());
    EXPECT_EQ(again.RefusalText(), "アプリケーションを二重起動できません.");
}

// A lock folder that cannot be used is told as such, with the folder and the reason; it is never
// taken for a second start.
TEST_F(WithoutRuntimeFolder, AnUnusableLockFolderIsToldByNameAndReason) {
    const std::string folder = dir.file("home") + "/.local/state/solvane/locks";
    // The symlink's target is the account's own folder with mode 0700, so a refusal in that case
    // is due to the link itself.
    const std::string ours = dir.file("ours");
    ASSERT_EQ(mkdir(ours.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"another owner", [&] { ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0); },
         "別のアカウントのフォルダです"},
        {"writable by others", [&] { ASSERT_EQ(chmod(folder.c_str(), 0777), 0); },
         "他のアカウントも書き込めるフォルダです"},
        {"writable by the group", [&] { ASSERT_EQ(chmod(folder.c_str(), 0770), 0); },
         "他のアカウントも書き込めるフォルダです"},
        {"a symlink",
         [&] {
             ASSERT_EQ(rmdir(folder.c_str()), 0);
             ASSERT_EQ(symlink(ours.c_str(), folder.c_str()), 0);
         },
         "シンボリックリンク"},
        {"a file",
         [&] {
             ASSERT_EQ(rmdir(folder.c_str()), 0);
             ASSERT_TRUE(platform::WriteFileAtomic(folder, "x"));
         },
         "フォルダではありません"},
        {"cannot be made",
         [&] {
             // Keep this case last: the file put in place of the state folder is not removed, and
             // create_directories would throw on a following round.
             const std::string state = dir.file("home") + "/.local/state";
             std::filesystem::remove_all(state);
             ASSERT_TRUE(platform::WriteFileAtomic(state, "x"));
         },
         "作成できません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove(folder, ec);
        std::filesystem::create_directories(folder);
        // Sets the mode whatever the umask, so each case starts from a good folder and make spoils
        // one thing.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        if (std::string(c.what) == "another owner" && getuid() != 0) continue;  // needs chown
        c.make();
        NamedMutex m("Tessaly Solvane");
        EXPECT_FALSE(m.Acquire());
        EXPECT_FALSE(m.HeldElsewhere());
        const std::string text = m.RefusalText();
        EXPECT_NE(text.find("「" + folder + "」"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find("二重起動"), std::string::npos) << text;
        // Takes away a file, an empty folder or the link itself, not the link's target; a folder
        // that still has content is removed below.
        std::filesystem::remove(folder, ec);
        if (std::filesystem::is_directory(folder)) std::filesystem::remove_all(folder);
    }
}

// Two accounts without runtime folders (as after su) each start: neither can make the other's
// lock folder, and each holds its own lock while the other does.
TEST_F(WithoutRuntimeFolder, TwoAccountsEachStart) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as two accounts";
    // Others may pass through the temporary folder to reach their homes, but not list it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    std::vector<Helper> running;
    for (const int uid : {65534, 65533}) {
        const std::string home = dir.file("home" + std::to_string(uid));
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(chown(home.c_str(), uid, uid), 0);
        setenv("HOME", home.c_str(), 1);
        // The helper keeps holding while the next account starts, so both locks exist at once.
        Helper h = Start("Tessaly Solvane", true, uid);
        EXPECT_EQ(h.FirstLine(), "held") << uid;
        running.push_back(h);
        struct stat st {};
        ASSERT_EQ(stat((home + "/.local/state/solvane/locks").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, static_cast<uid_t>(uid));
    }
    // All told to end first: each helper holds the pipes of those started before it.
    for (Helper& h : running) {
        // The second helper inherited the first one's writing end, so waiting for the first before
        // closing the second's would hang. The reference makes the -1 reach the stored Helper.
        close(h.toChild);
        h.toChild = -1;
    }
    for (Helper& h : running) EXPECT_EQ(h.Wait(), 0);
}

// Letters, digits, underscore, hyphen and inner dots stay; other bytes become a percent sign and
// two uppercase hex digits, so a slash (0x2F) gives %2F.
TEST(NamedMutexName, EscapesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(NamedMutex::SanitizeName("ZENT_Client-1.0"), "ZENT_Client-1.0");
    EXPECT_EQ(NamedMutex::SanitizeName("a/b c"), "a%2Fb%20c");
    // Escaping the leading dot is enough to keep the result from naming the parent folder.
    EXPECT_EQ(NamedMutex::SanitizeName(".."), "%2E.");
    // An empty name still gives a usable file name.
    EXPECT_EQ(NamedMutex::SanitizeName(""), "%00");
    // Works on UTF-8 bytes, not characters: this one character is three bytes and gives three
    // escapes.
    EXPECT_EQ(NamedMutex::SanitizeName("ソ"), "%E3%82%BD");
}
