// The reader's folder as a stray file or another account can make it: what
// the reader opens, reads, removes and attaches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "FingerTestSupport.h"
#include "fingerprint/Fingrel.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "tests/support/Waits.h"

extern char** environ;

using namespace fingertest;
namespace sim = fingersdk::sim;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// An account nobody uses: root makes its files with chown.
constexpr uid_t kOtherAccount = 12345;

std::string PrintOf(const char* sample) {
    std::ifstream in(std::string(SOLVANE_RESOURCES_DIR "/fingerprints/finger-") + sample + ".pgm",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Written beside the folder and moved in whole, as `mv` does; `old` keeps a
// time long before any capture.
void MoveIn(const std::string& folder, const std::string& name, const std::string& bytes,
            bool old = false) {
    const std::string tmp = folder + "/../" + name + ".part";
    Write(tmp, bytes);
    if (old) {
        const timespec times[2] = {{1, 0}, {1, 0}};
        utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    ASSERT_EQ(rename(tmp.c_str(), (folder + "/" + name).c_str()), 0);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

class ReaderFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0u) << "the files of another account are made with chown";
        sim::RemoveReader();
        sim::ClearPresented();
        sim::WaitForPnpEvents();
        reader_ = folder_.path() + "/reader";
        ASSERT_EQ(mkdir(reader_.c_str(), 0700), 0);
    }
    void TearDown() override {
        sim::RemoveReader();
        sim::WaitForPnpEvents();
    }
    TempFolder folder_;
    std::string reader_;
};

// Every entry a stray file or another account can leave among the touches:
// the capture is not held up by it (a print put after it is read, and the
// program closes within a second), memory stays bounded, and what is not a
// touch of this account is neither read nor removed.
TEST_F(ReaderFolder, EntriesThatAreNoTouchNeitherHoldTheCaptureNorGetRemoved) {
    const std::string outside = folder_.path() + "/others";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    Write(outside + "/theirs.pgm", PrintOf("a"));
    ASSERT_EQ(chown((outside + "/theirs.pgm").c_str(), kOtherAccount, kOtherAccount), 0);

    struct Row {
        const char* what;
        const char* name;
        std::function<void(const std::string& path)> make;
        bool touch;  // a regular file of ours: a failed reading, taken away
    };
    const Row rows[] = {
        // What a file swapped for a pipe between a look and an open leaves: the
        // reader meets it when it opens.
        {"named pipe", "pipe.pgm",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
        {"device", "device.pgm",
         [](const std::string& p) {
             ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);  // zeros for ever
         },
         false},
        {"link to another's print", "link.pgm",
         [&](const std::string& p) {
             ASSERT_EQ(symlink((outside + "/theirs.pgm").c_str(), p.c_str()), 0);
         },
         false},
        // Made another's before it is moved in: the reader never sees it as ours for a moment.
        {"another account's print", "stranger.pgm",
         [&](const std::string& p) {
             const std::string made = outside + "/stranger.part";
             Write(made, PrintOf("a"));
             ASSERT_EQ(chown(made.c_str(), kOtherAccount, kOtherAccount), 0);
             ASSERT_EQ(rename(made.c_str(), p.c_str()), 0);
         },
         false},
        {"huge file without a blank", "huge.pgm",
         [](const std::string& p) {
             const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);  // 1 GiB of zero bytes
             close(fd);
         },
         true},
        {"huge header token", "token.pgm",
         [](const std::string& p) { Write(p, "P5\n" + std::string(12 << 20, '7') + " 1\n255\n"); },
         true},
        {"endless comment", "comment.pgm",
         [](const std::string& p) {
             Write(p, "P5\n#" + std::string(12 << 20, 'x') + "\n254 300\n255\n" +
                          std::string(254 * 300, 'a'));
         },
         true},
    };

    // A file written in place is waited for (it may still be being written): the reader's
    // clock is held and moved past that wait once the reader has read or looked at the file.
    sim::HoldReaderClock(true);
    struct Release {
        ~Release() { sim::HoldReaderClock(false); }
    } release;
    const auto waitPassed = [](RecordingListener& l) {
        const uint64_t asks = sim::FingerAsks();
        ASSERT_TRUE(solvane::test::WaitUntil(
            [&] { return l.Count("verify") > 0 || sim::FingerAsks() >= asks + 8; }));
        sim::AdvanceReaderClock(std::chrono::milliseconds(2000));
    };

    const long before = PeakKb();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::UseFolder(reader_);
        ASSERT_TRUE(sim::IsAttached());
        const std::string path = reader_ + "/" + row.name;
        RecordingListener l;
        auto reader = std::make_unique<CFingrel>();
        ASSERT_TRUE(reader->Impl->StartCapture(false, &l, 100));
        ASSERT_TRUE(l.WaitFor("place"));
        row.make(path);
        if (row.touch) {
            waitPassed(l);
            Event e;
            ASSERT_TRUE(l.WaitFor("verify", &e));
            EXPECT_EQ(e.a, FT_CAPTURE_BAD_SAMPLE);
            EXPECT_FALSE(Exists(path));
        } else {
            MoveIn(reader_, "zz-finger.pgm", PrintOf("b"));
            Event e;
            ASSERT_TRUE(l.WaitFor("verify", &e));
            EXPECT_EQ(e.a | e.b | e.c, 0);
            EXPECT_FALSE(Exists(reader_ + "/zz-finger.pgm"));
            EXPECT_TRUE(Exists(path));
            // A capture waits again with the entry in the folder; closing
            // the program does not wait on it.
            ASSERT_TRUE(reader->Impl->StartCapture(false, &l, 100));
            ASSERT_TRUE(l.WaitFor("place", nullptr, 2));
        }
        const auto start = Clock::now();
        reader.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(Exists(outside + "/theirs.pgm"));
        sim::RemoveReader();
        sim::WaitForPnpEvents();
        std::error_code ec;
        fs::remove(path, ec);
    }
    // A print image is at most 16 MiB and a bit: nothing near the 1 GiB file.
    EXPECT_LT(PeakKb() - before, 96 * 1024);
}

// The folder itself: only a real folder of this account that nobody else
// may write is the reader. Any other is not attached, the reason is given,
// and nothing in it is read or removed.
TEST_F(ReaderFolder, AFolderThatIsNotTheAccountsOwnIsNoReader) {
    const std::string theirs = folder_.path() + "/theirs";
    struct Row {
        const char* what;
        std::function<std::string()> make;  // returns the folder to name
    };
    const Row rows[] = {
        {"link to another account's folder",
         [&] {
             mkdir(theirs.c_str(), 0700);
             chown(theirs.c_str(), kOtherAccount, kOtherAccount);
             const std::string link = folder_.path() + "/link";
             symlink(theirs.c_str(), link.c_str());
             return link;
         }},
        {"link to a folder of ours",
         [&] {
             const std::string link = folder_.path() + "/ourlink";
             symlink(reader_.c_str(), link.c_str());
             return link;
         }},
        {"another account's folder",
         [&] {
             mkdir(theirs.c_str(), 0700);
             chown(theirs.c_str(), kOtherAccount, kOtherAccount);
             return theirs;
         }},
        {"writable by others",
         [&] {
             chmod(reader_.c_str(), 0777);
             return reader_;
         }},
        {"writable by a group of others",
         [&] {
             chown(reader_.c_str(), geteuid(), kOtherAccount);
             chmod(reader_.c_str(), 0770);
             return reader_;
         }},
        {"writable by another account through its ACL entry",
         [&] {
             // owner rwx, user nobody rwx, group ---, mask rwx, other ---
             const uint32_t any = 0xFFFFFFFF;
             const struct {
                 uint16_t tag, perm;
                 uint32_t id;
             } acl[] = {{0x01, 7, any},
                        {0x02, 7, kOtherAccount},
                        {0x04, 0, any},
                        {0x10, 7, any},
                        {0x20, 0, any}};
             std::string blob("\x02\0\0\0", 4);
             blob.append(reinterpret_cast<const char*>(acl), sizeof acl);
             setxattr(reader_.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0);
             return reader_;
         }},
        {"inside a folder others may write",
         [&] {
             chmod(folder_.path().c_str(), 0777);
             return reader_;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = row.make();
        const std::string print = folder + "/old.pgm";
        MoveIn(folder, "old.pgm", PrintOf("a"), true);
        RecordingListener l;
        {
            CFingrel reader;
            sim::UseFolder(folder);
            sim::WaitForPnpEvents();
            EXPECT_FALSE(sim::IsAttached());
            EXPECT_NE(sim::FolderRefusal(), "");
            EXPECT_NE(sim::FolderRefusal().find(folder), std::string::npos);
            EXPECT_EQ(reader.Impl->GetDeviceCount(), 0);
            EXPECT_FALSE(reader.Impl->StartCapture(false, &l, 100));
            EXPECT_FALSE(sim::AttachReader(folder));
        }
        EXPECT_EQ(l.Count("attached"), 0);
        EXPECT_TRUE(Exists(print));
        sim::RemoveReader();
        unlink(print.c_str());
        std::error_code ec;
        fs::remove(folder_.path() + "/link", ec);
        fs::remove(folder_.path() + "/ourlink", ec);
        fs::remove(theirs, ec);
        removexattr(reader_.c_str(), "system.posix_acl_access");
        chmod(folder_.path().c_str(), 0700);
        chown(reader_.c_str(), geteuid(), getegid());
        chmod(reader_.c_str(), 0700);
    }
    // Made the account's own again, it is the reader; so it is when only the
    // account's own group (of its name, without members) may write too.
    sim::UseFolder(reader_);
    EXPECT_TRUE(sim::IsAttached());
    EXPECT_EQ(sim::FolderRefusal(), "");
    chmod(reader_.c_str(), 0770);
    sim::UseFolder(reader_);
    EXPECT_TRUE(sim::IsAttached());
}

// A print that was in the folder before the capture began is not its touch
// and stays; one moved in afterwards is a touch whatever its file time.
TEST_F(ReaderFolder, OnlyPrintsThatCameAfterTheCaptureBeganAreItsTouches) {
    sim::UseFolder(reader_);
    MoveIn(reader_, "left.pgm", PrintOf("a"));
    RecordingListener l;
    CFingrel reader;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    ASSERT_TRUE(l.WaitFor("place"));
    MoveIn(reader_, "moved.pgm", PrintOf("b"), true);
    Event e;
    ASSERT_TRUE(l.WaitFor("verify", &e));
    EXPECT_EQ(e.a | e.b | e.c, 0);
    EXPECT_FALSE(Exists(reader_ + "/moved.pgm"));
    EXPECT_TRUE(Exists(reader_ + "/left.pgm"));
    EXPECT_EQ(l.Count("verify"), 1);

    // Copied again under its name, it is a new touch: however soon after the
    // capture began, and whichever clock the file's time was taken by.
    for (int nth = 2; nth <= 21; ++nth) {
        SCOPED_TRACE(nth);
        if (nth > 2) MoveIn(reader_, "left.pgm", PrintOf("a"));
        ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
        ASSERT_TRUE(l.WaitFor("place", nullptr, nth));
        EXPECT_EQ(l.Count("verify"), nth - 1);
        Write(reader_ + "/left.pgm", PrintOf("a"));
        ASSERT_TRUE(l.WaitFor("verify", &e, nth));
        EXPECT_EQ(e.a | e.b | e.c, 0);
        EXPECT_FALSE(Exists(reader_ + "/left.pgm"));
    }
    reader.Impl->StopCapture();
}

// Two programs, one reader: a touch goes to the capture that began waiting
// last; the one behind it gets the touches again once that one ends.
TEST_F(ReaderFolder, ATouchGoesToTheCaptureThatBeganWaitingLast) {
    sim::UseFolder(reader_);
    RecordingListener login, enrol;
    CFingrel behind, front;
    ASSERT_TRUE(behind.Impl->StartCapture(false, &login, 100));
    ASSERT_TRUE(login.WaitFor("place"));
    ASSERT_TRUE(front.Impl->StartCapture(true, &enrol, 1000));
    ASSERT_TRUE(enrol.WaitFor("place"));
    for (int i = 1; i <= FT_ENROLMENT_SAMPLES; ++i) {
        MoveIn(reader_, "a" + std::to_string(i) + ".pgm", PrintOf("a"));
        ASSERT_TRUE(enrol.WaitFor("sample", nullptr, i));
    }
    Event e;
    ASSERT_TRUE(enrol.WaitFor("enrol", &e));
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(enrol.Count("sample"), FT_ENROLMENT_SAMPLES);
    EXPECT_EQ(login.Count("sample"), 0);
    EXPECT_EQ(login.Count("verify"), 0);
    front.Impl->StopCapture();

    MoveIn(reader_, "b.pgm", PrintOf("b"));
    ASSERT_TRUE(login.WaitFor("verify", &e));
    EXPECT_EQ(e.a | e.b | e.c, 0);
    EXPECT_EQ(enrol.Count("sample"), FT_ENROLMENT_SAMPLES);
}

// The same between two processes: a capture of another program that began
// earlier gets nothing while ours waits, and the next print once ours ended.
// The other program is this test program run again for ReaderChild.
TEST_F(ReaderFolder, TwoProgramsEachCaptureGetsItsOwnPrints) {
    const std::string result = folder_.path() + "/child-result";
    const std::string envFolder = "SOLVANE_TEST_CHILD_READER=" + reader_;
    const std::string envResult = "SOLVANE_TEST_CHILD_RESULT=" + result;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(envFolder);
    env.push_back(envResult);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ReaderChild.WaitsForOneTouch";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // The other program waits once its mark is in the folder.
    const std::string mark = "-" + std::to_string(child) + "-";
    auto childWaits = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(reader_ + "/.captures", ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".capture-", 0) == 0 && name.find(mark) != std::string::npos)
                return true;
        }
        return false;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!childWaits() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(childWaits());

    sim::UseFolder(reader_);
    RecordingListener l;
    {
        CFingrel reader;
        ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
        ASSERT_TRUE(l.WaitFor("place"));
        for (const char* name : {"m1.pgm", "m2.pgm"}) {
            // Counted before the touch: the capture may answer before MoveIn returns.
            const int nth = l.Count("verify") + 1;
            MoveIn(reader_, name, PrintOf("a"));
            Event e;
            ASSERT_TRUE(l.WaitFor("verify", &e, nth));
            EXPECT_EQ(e.a | e.b | e.c, 0);
            ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
            ASSERT_TRUE(l.WaitFor("place", nullptr, nth + 1));
        }
        EXPECT_FALSE(Exists(result));
    }
    MoveIn(reader_, "c.pgm", PrintOf("b"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(result);
    std::string got;
    std::getline(in, got);
    EXPECT_EQ(got, "verify 0");
    EXPECT_EQ(l.Count("verify"), 2);
}

// A folder flooded with entries: 45,000 images that stood there before the
// capture began (more than one look goes through). The capture still takes a
// print moved in, looks again only when something changed, keeps what it
// holds bounded, leaves the flood where it is and closes at once.
TEST_F(ReaderFolder, AFolderFloodedWithEntriesNeitherHoldsTheCaptureNorGrowsMemory) {
    constexpr int kFlood = 45000;
    for (int i = 0; i < kFlood; ++i) {
        const std::string path = reader_ + "/flood-" + std::to_string(i) + ".pgm";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    sim::UseFolder(reader_);
    ASSERT_TRUE(sim::IsAttached());
    const long memoryBefore = PeakKb();
    RecordingListener l;
    auto reader = std::make_unique<CFingrel>();
    ASSERT_TRUE(reader->Impl->StartCapture(false, &l, 100));
    ASSERT_TRUE(l.WaitFor("place"));

    // Twenty polls of a folder where nothing changes: the first way through
    // it and no more (each look takes at most 30,000 entries).
    const uint64_t looked = sim::EntriesLookedAt();
    const uint64_t asks = sim::FingerAsks();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (sim::FingerAsks() < asks + 20 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(sim::FingerAsks(), asks + 20);
    EXPECT_LE(sim::EntriesLookedAt() - looked, uint64_t(2 * (kFlood + 3)));

    for (const char* name : {"finger-1.pgm", "finger-2.pgm"}) {
        SCOPED_TRACE(name);
        const int nth = l.Count("verify") + 1;
        MoveIn(reader_, name, PrintOf("a"));
        Event e;
        ASSERT_TRUE(l.WaitFor("verify", &e, nth));
        EXPECT_EQ(e.a | e.b | e.c, 0);
        EXPECT_FALSE(Exists(reader_ + "/" + name));
        ASSERT_TRUE(reader->Impl->StartCapture(false, &l, 100));
        ASSERT_TRUE(l.WaitFor("place", nullptr, nth + 1));
    }
    // Closing waits for one look at most (30,000 entries).
    const auto start = Clock::now();
    reader.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_LT(PeakKb() - memoryBefore, 16 * 1024);
    int left = 0;
    for (const auto& e : fs::directory_iterator(reader_))
        left += e.path().filename().string().rfind("flood-", 0) == 0;
    EXPECT_EQ(left, kFlood);
}

// A print written in two halves with a pause between them longer than a poll
// and shorter than the wait is read whole: one verify, no failed reading. One
// left half-written for the whole wait is one failed reading, taken away. The
// reader's clock is held, so the pause is the test's and not the machine's.
TEST_F(ReaderFolder, APrintStillBeingWrittenIsWaitedForTwoSeconds) {
    sim::HoldReaderClock(true);
    struct Release {
        ~Release() { sim::HoldReaderClock(false); }
    } release;
    sim::UseFolder(reader_);
    const std::string print = PrintOf("a");
    const std::string path = reader_ + "/slow.pgm";
    RecordingListener l;
    CFingrel reader;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    ASSERT_TRUE(l.WaitFor("place"));
    // Each ask after a write ends in a look at the folder.
    const auto looked = [](int times) {
        const uint64_t asks = sim::FingerAsks();
        return solvane::test::WaitUntil([&] { return sim::FingerAsks() >= asks + times; });
    };

    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const size_t half = print.size() / 2;
    ASSERT_EQ(write(fd, print.data(), half), ssize_t(half));
    ASSERT_TRUE(looked(8));
    sim::AdvanceReaderClock(std::chrono::milliseconds(1900));
    ASSERT_TRUE(looked(8));
    EXPECT_EQ(l.Count("verify"), 0) << "the half was taken before the wait was over";
    ASSERT_EQ(write(fd, print.data() + half, print.size() - half), ssize_t(print.size() - half));
    close(fd);
    Event e;
    ASSERT_TRUE(l.WaitFor("verify", &e));
    EXPECT_EQ(e.a | e.b | e.c, 0) << "the half was taken for a failed reading";
    EXPECT_EQ(l.Count("verify"), 1);
    EXPECT_FALSE(Exists(path));

    // Left half-written: nothing until the wait is over, then one failed reading.
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    ASSERT_TRUE(l.WaitFor("place", nullptr, 2));
    Write(path, print.substr(0, half));
    ASSERT_TRUE(looked(8));
    sim::AdvanceReaderClock(std::chrono::milliseconds(1900));
    ASSERT_TRUE(looked(8));
    EXPECT_EQ(l.Count("verify"), 1) << "taken before the wait was over";
    sim::AdvanceReaderClock(std::chrono::milliseconds(100));
    ASSERT_TRUE(l.WaitFor("verify", &e, 2));
    EXPECT_EQ(e.a, FT_CAPTURE_BAD_SAMPLE);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(l.Count("verify"), 2);
    reader.Impl->StopCapture();
}

// The other program of the test above; skipped when run on its own.
TEST(ReaderChild, WaitsForOneTouch) {
    const char* folder = std::getenv("SOLVANE_TEST_CHILD_READER");
    const char* result = std::getenv("SOLVANE_TEST_CHILD_RESULT");
    if (!folder || !result) GTEST_SKIP() << "run by TwoProgramsEachCaptureGetsItsOwnPrints";
    sim::UseFolder(folder);
    RecordingListener l;
    CFingrel reader;
    ASSERT_TRUE(reader.Impl->StartCapture(false, &l, 100));
    Event e;
    ASSERT_TRUE(l.WaitFor("verify", &e));
    reader.Impl->StopCapture();
    std::ofstream(result) << "verify " << (e.a | e.b | e.c) << "\n";
}

}  // namespace
