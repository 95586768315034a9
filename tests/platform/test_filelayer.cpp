// Every opener of the file layer that the programs call (found by the check in scripts/test),
// under what another account or a full disk can do: a link in the file's place, a named pipe, a
// device, another account's file, a folder on the path another account may change (mode,
// owner, ACL, primary group), a full disk. Each is refused or told; nothing of another's is
// read, written or removed; nothing hangs; nothing stands under the chosen name that is not
// whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ExclusiveFile.h"
#include "platform/FileLayer.h"
#include "platform/Paths.h"
#include "platform/PrintedFile.h"
#include "platform/SafeFolder.h"
#include "platform/WholeFile.h"
#include "platform/WriteLimit.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Acl.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;  // nobody, whose primary group is nogroup (65534)

// The openers the programs call, as the check of scripts/test finds them.
std::set<std::string> OpenersTheProgramsCall() {
    std::set<std::string> names;
    FILE* p = popen((std::string(SOLVANE_SOURCE_DIR) + "/scripts/check-file-opens --layer-calls " +
                     SOLVANE_SOURCE_DIR)
                        .c_str(),
                    "r");
    if (!p) return names;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        names.insert(s.substr(0, s.find('\t')));
    }
    pclose(p);
    return names;
}

std::string Slurp(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, FileKind::Dump, bytes);
    return bytes;
}

// A reader: the bytes it got, or the error that refused the file.
struct Reader {
    std::string opener;
    FileKind kind;
    std::function<int(const std::string& path, std::string& out)> read;
};

std::vector<Reader> Readers() {
    std::vector<Reader> readers;
    for (const FileKindRule& rule : FileKindRules()) {
        const FileKind kind = rule.Kind;
        readers.push_back({"ReadWholeFile", kind, [kind](const std::string& p, std::string& out) {
                               int error = 0;
                               return ReadWholeFile(p, kind, out, &error) ? 0 : error;
                           }});
        readers.push_back({"ReadOnlyFile", kind, [kind](const std::string& p, std::string& out) {
                               ReadOnlyFile f;
                               return f.Open(p, kind) && f.ReadAll(out) ? 0 : f.ErrorNumber();
                           }});
    }
    readers.push_back(
        {"ReadFileBytes", FileKind::Content, [](const std::string& p, std::string& out) {
             errno = 0;
             return ReadFileBytes(p, out) ? 0 : (errno ? errno : EIO);
         }});
    readers.push_back(
        {"ExclusiveFile", FileKind::PersonalData, [](const std::string& p, std::string& out) {
             ExclusiveFile f;
             if (!f.OpenForRead(p)) return errno ? errno : EIO;
             out.resize(f.BytesLeft());
             return f.Read(out.data(), out.size()) ? 0 : EIO;
         }});
    return readers;
}

// Runs a read on its own thread and gives up waiting after a while: a hang is a failure, not a
// stuck test (the pipe is then opened for writing so that the thread ends).
int ReadWithoutHanging(const Reader& r, const std::string& path, std::string& out, bool& hung) {
    auto job = std::async(std::launch::async, [&] { return r.read(path, out); });
    hung = job.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    if (hung) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    return job.get();
}

// A writer: writes `bytes` (or a whole PDF of about that size) under `path`; 0 or why not.
struct Writer {
    std::string opener;
    std::function<int(const std::string& path, size_t bytes)> write;
};

bool PaintPages(QPrinter& printer, size_t bytes) {
    QPainter p;
    if (!p.begin(&printer)) return false;
    // Noise does not compress: the file is about as large as asked.
    const int side = 256;
    QImage noise(side, side, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (size_t done = 0; done < bytes; done += side * side * 3) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) noise.setPixel(x, y, random->generate());
        if (done > 0 && !printer.newPage()) return false;
        p.drawImage(QRect(0, 0, 2000, 2000), noise);
    }
    return p.end();
}

std::vector<Writer> Writers() {
    auto whole = [](FileMode mode) {
        return [mode](const std::string& p, size_t n) {
            WholeFile f(p, mode);
            return f.Open() && f.Write(std::string(n, 'x')) && f.Commit() ? 0 : f.ErrorNumber();
        };
    };
    auto atomic = [](FileMode mode) {
        return [mode](const std::string& p, size_t n) {
            int error = 0;
            return WriteFileAtomic(p, std::string(n, 'x'), mode, &error) ? 0 : error;
        };
    };
    return {
        {"WholeFile", whole(FileMode::Private)},
        {"WholeFile", whole(FileMode::Shared)},
        {"WriteFileAtomic", atomic(FileMode::Private)},
        {"WriteFileAtomic", atomic(FileMode::Shared)},
        {"OpenForUpdate",
         [](const std::string& p, size_t n) {
             int error = 0;
             const int fd = OpenForUpdate(p, O_CREAT | O_APPEND, &error);
             if (fd < 0) return error;
             const std::string bytes(n, 'x');
             const bool written = WriteUpdated(fd, bytes.data(), bytes.size());
             const int e = errno;
             close(fd);
             return written ? 0 : e;
         }},
        {"ExclusiveFile",
         [](const std::string& p, size_t n) {
             ExclusiveFile f;
             if (!f.OpenForWrite(p)) return errno ? errno : EIO;
             const std::string bytes(n, 'x');
             return f.Write(bytes.data(), bytes.size()) ? 0 : (errno ? errno : EIO);
         }},
        {"PrintIntoWholeFile",
         [](const std::string& p, size_t n) {
             QPrinter printer(QPrinter::HighResolution);
             printer.setOutputFormat(QPrinter::PdfFormat);
             SetPrinterFileName(printer, QFile::decodeName(QByteArray::fromStdString(p)));
             int error = 0;
             if (PrintIntoWholeFile(
                     printer, [&] { return PaintPages(printer, n); }, error))
                 return 0;
             return error ? error : EIO;
         }},
    };
}

using solvane::test::kAclGroup;
using solvane::test::kAclUser;
using solvane::test::SetAccessAcl;

// A folder on the way to the file that another account may change.
struct HostileFolder {
    const char* what;
    bool needsRoot;
    std::function<void(const std::string&)> make;
};

const HostileFolder kHostileFolders[] = {
    {"writable by others", false, [](const std::string& h) { chmod(h.c_str(), 0777); }},
    {"another account's", true,
     [](const std::string& h) { ASSERT_EQ(chown(h.c_str(), kOtherAccount, kOtherAccount), 0); }},
    {"another account's ACL entry", false,
     [](const std::string& h) { SetAccessAcl(h, kAclUser, kOtherAccount); }},
    {"an ACL entry of another account's group", false,
     [](const std::string& h) { SetAccessAcl(h, kAclGroup, kOtherAccount); }},
    {"another account's primary group", true,
     [](const std::string& h) {
         ASSERT_EQ(chown(h.c_str(), geteuid(), kOtherAccount), 0);
         ASSERT_EQ(chmod(h.c_str(), 0775), 0);
     }},
};

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        ASSERT_EQ(chmod(root.c_str(), 0700), 0);
        mine = root + "/mine";
        fs::create_directories(mine);
        ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
    }
    TempDir dir;
    std::string root, mine;
};

}  // namespace

TEST(FileLayerOpeners, EveryOpenerTheProgramsCallIsDrivenHere) {
    std::set<std::string> driven;
    for (const Reader& r : Readers()) driven.insert(r.opener);
    for (const Writer& w : Writers()) driven.insert(w.opener);
    const std::set<std::string> called = OpenersTheProgramsCall();
    ASSERT_FALSE(called.empty());
    for (const std::string& name : called)
        EXPECT_TRUE(driven.count(name)) << name << " is called by a program and not tested here";
}

TEST_F(FileLayerTest, EveryReaderRefusesALinkAPipeADeviceAFolderAndWhatIsOverItsBound) {
    const std::string victim = root + "/victim";
    ASSERT_TRUE(WriteFileAtomic(victim, "another's secret"));
    const std::string link = mine + "/link", fifo = mine + "/fifo", big = mine + "/big";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {
        {"a link in its place", link, ELOOP},
        {"a named pipe", fifo, kNotRegularFileError},
        {"a device", "/dev/zero", kNotRegularFileError},
        {"a folder", mine, EISDIR},
    };
    for (const Reader& r : Readers()) {
        SCOPED_TRACE(r.opener + " of " + RuleOf(r.kind).Name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::string out;
            bool hung = false;
            const int error = ReadWithoutHanging(r, c.path, out, hung);
            EXPECT_FALSE(hung);
            EXPECT_NE(error, 0);
            if (r.opener != "ExclusiveFile") {
                EXPECT_EQ(error, c.error);
            }
            EXPECT_EQ(out.find("secret"), std::string::npos);
            const std::string reason = ReadErrorReason(error);
            EXPECT_EQ(reason.find("書き込"), std::string::npos) << "told as a read: " << reason;
        }
        // One byte over the kind's bound (a sparse file: nothing is written).
        if (r.opener == "ExclusiveFile") continue;
        {
            const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(RuleOf(r.kind).MaxBytes + 1)), 0);
            close(fd);
        }
        std::string out;
        EXPECT_EQ(r.read(big, out), kTooLargeError);
        EXPECT_TRUE(out.empty());
        unlink(big.c_str());
    }
    EXPECT_EQ(Slurp(victim), "another's secret");
}

TEST_F(FileLayerTest, PersonalDataOfAnotherAccountIsNotRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another account";
    const std::string theirs = mine + "/theirs";
    ASSERT_TRUE(WriteFileAtomic(theirs, "their data"));
    ASSERT_EQ(chown(theirs.c_str(), kOtherAccount, kOtherAccount), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    for (const Reader& r : Readers()) {
        SCOPED_TRACE(r.opener + " of " + RuleOf(r.kind).Name);
        std::string out;
        const int error = r.read(theirs, out);
        if (RuleOf(r.kind).OwnFilesOnly) {
            EXPECT_EQ(error, kNotOwnFileError);
            EXPECT_TRUE(out.empty());
            EXPECT_NE(ReadErrorReason(error).find("別のアカウントのファイル"), std::string::npos);
        } else {
            // Content and settings may be anyone's to read.
            EXPECT_EQ(error, 0);
            EXPECT_EQ(out, "their data");
        }
    }
}

TEST_F(FileLayerTest, EveryWriterRefusesAFolderOnThePathThatAnotherAccountMayChange) {
    const std::string hostile = mine + "/hostile", below = hostile + "/below";
    fs::create_directories(below);
    ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    ASSERT_EQ(chmod(below.c_str(), 0700), 0);
    for (const HostileFolder& h : kHostileFolders) {
        if (h.needsRoot && geteuid() != 0) continue;
        h.make(hostile);
        for (const Writer& w : Writers()) {
            SCOPED_TRACE(std::string(h.what) + ", " + w.opener);
            const int error = w.write(below + "/out.pdf", 1000);
            EXPECT_EQ(error, kUnsafeFolderError);
            EXPECT_NE(FileErrorReason(error).find("「" + hostile + "」"), std::string::npos)
                << FileErrorReason(error);
            EXPECT_TRUE(fs::is_empty(below)) << "nothing written";
        }
        removexattr(hostile.c_str(), "system.posix_acl_access");
        ASSERT_EQ(chown(hostile.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // The account's own private group is its own: every writer writes there.
    if (!GroupWithOtherAccount(getegid())) {
        ASSERT_EQ(chmod(hostile.c_str(), 0775), 0);
        for (const Writer& w : Writers()) {
            SCOPED_TRACE(w.opener);
            EXPECT_EQ(w.write(below + "/out.pdf", 1000), 0);
            unlink((below + "/out.pdf").c_str());
        }
    }
}

TEST_F(FileLayerTest, ALinkInTheFilesPlaceIsNeverWrittenThrough) {
    const std::string victim = root + "/victim", link = mine + "/out.pdf";
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.opener);
        ASSERT_TRUE(WriteFileAtomic(victim, "another's file"));
        unlink(link.c_str());
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        const int error = w.write(link, 1000);
        EXPECT_EQ(Slurp(victim), "another's file") << "written through the link";
        // Either refused, or the link itself replaced by a file of ours.
        struct stat st {};
        if (error == 0) {
            ASSERT_EQ(lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
        } else {
            EXPECT_EQ(error, ELOOP);
        }
    }
}

TEST_F(FileLayerTest, OnAFullDiskNothingStandsUnderTheNameThatIsNotWhole) {
    struct Unmount {
        std::string at;
        ~Unmount() {
            if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
        }
    };
    // A small file system where the test may mount one, and always the layer's own limit (the
    // case runs where no file system may be mounted).
    const struct {
        const char* what;
        bool mounted;
    } disks[] = {{"a 256 KiB tmpfs", true}, {"the layer's write limit of 256 KiB", false}};
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.what);
        const std::string small = mine + (disk.mounted ? "/small" : "/limited");
        fs::create_directories(small);
        Unmount unmount;
        if (disk.mounted) {
            if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                        "size=256k,mode=0700") != 0) {
                std::cerr << "no tmpfs may be mounted here: the layer's limit only\n";
                continue;
            }
            unmount.at = small;
        }
        for (const Writer& w : Writers()) {
            SCOPED_TRACE(w.opener);
            if (!disk.mounted) SetWriteLimitForTests(256 * 1024);
            const std::string target = small + "/out.pdf";
            const int error = w.write(target, 1024 * 1024);
            SetWriteLimitForTests(std::nullopt);
            EXPECT_NE(error, 0);
            EXPECT_NE(FileErrorReason(error).find("ディスクの空き容量が足りません"),
                      std::string::npos)
                << FileErrorReason(error);
            // A writer that writes in place (a growing record file) keeps what fit, which its
            // reader cuts at the last whole record; every other leaves nothing.
            if (w.opener != "OpenForUpdate" && w.opener != "ExclusiveFile") {
                EXPECT_TRUE(fs::is_empty(small)) << w.opener << " left a file";
            }
            for (const auto& e : fs::directory_iterator(small)) fs::remove(e.path());
        }
    }
}
