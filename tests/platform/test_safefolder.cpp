// The whole-path folder rule, the Japanese reasons of failed writes, and how
// a refusal names a character that would not show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Cp932.h"
#include "platform/ExclusiveFile.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/SafeFolder.h"
#include "platform/WholeFile.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Acl.h"

namespace {

constexpr uid_t kOtherAccount = 65534;  // an account nobody logs in as

// Outside the names in 「」 (paths may be English).
bool HasEnglishWord(const std::string& text) {
    std::string rest;
    for (size_t i = 0; i < text.size();) {
        const size_t open = text.find("「", i);
        rest += text.substr(i, open == std::string::npos ? std::string::npos : open - i);
        if (open == std::string::npos) break;
        const size_t close = text.find("」", open);
        if (close == std::string::npos) break;
        i = close + std::string("」").size();
    }
    int run = 0;
    for (const char c : rest) {
        run = (c >= 'a' && c <= 'z') ? run + 1 : 0;
        if (run >= 4) return true;
    }
    return false;
}

using solvane::test::kAclGroup;
using solvane::test::kAclUser;
using solvane::test::SetAccessAcl;

// A hostile folder in the middle of the path: ours/<hostile>/mine/deep.
struct Hostile {
    const char* what;
    std::function<void(const std::string& hostile)> make;
    const char* reason;
    bool needsRoot;
};

const Hostile kHostile[] = {
    {"writable by others", [](const std::string& h) { ASSERT_EQ(chmod(h.c_str(), 0777), 0); },
     "他のアカウントも書き込めるフォルダです", false},
    // nogroup is the primary group of the account nobody, which no group file lists.
    {"writable by another account's primary group",
     [](const std::string& h) {
         ASSERT_EQ(chown(h.c_str(), geteuid(), kOtherAccount), 0);
         ASSERT_EQ(chmod(h.c_str(), 0775), 0);
     },
     "他のアカウントも書き込めるフォルダです", true},
    {"writable by another account through its ACL entry",
     [](const std::string& h) { SetAccessAcl(h, kAclUser, kOtherAccount); },
     "アクセス制御リストで別のアカウント", true},
    {"writable by a group of another account through its ACL entry",
     [](const std::string& h) { SetAccessAcl(h, kAclGroup, kOtherAccount); },
     "アクセス制御リストでグループ", true},
    {"another account's",
     [](const std::string& h) { ASSERT_EQ(chown(h.c_str(), kOtherAccount, kOtherAccount), 0); },
     "別のアカウントのフォルダです", true},
    {"another account's sticky folder",
     [](const std::string& h) {
         ASSERT_EQ(chmod(h.c_str(), 01777), 0);
         ASSERT_EQ(chown(h.c_str(), kOtherAccount, kOtherAccount), 0);
     },
     "別のアカウントのフォルダです", true},
};

class SafeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostile = dir.file("shared");
        mine = hostile + "/mine";
        std::filesystem::create_directories(mine + "/deep");
        ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
        ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
    }
    TempDir dir;
    std::string hostile, mine;
};

}  // namespace

TEST_F(SafeFolderTest, AFolderOnTheWayThatAnotherAccountMayChangeIsNamed) {
    EXPECT_FALSE(platform::JudgeFolderPath(mine + "/deep"));
    EXPECT_FALSE(platform::JudgeFolderPath(mine + "/not/made/yet")) << "made by the writer";
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        if (h.needsRoot && geteuid() != 0) continue;
        h.make(hostile);
        const auto r = platform::JudgeFolderPath(mine + "/deep");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Folder, hostile) << "the folder on the way, not the last one";
        EXPECT_NE(r->Reason.find(h.reason), std::string::npos) << r->Reason;
        EXPECT_NE(r->Text().find("「" + hostile + "」"), std::string::npos);
        removexattr(hostile.c_str(), "system.posix_acl_access");
        ASSERT_EQ(chown(hostile.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // The account's own group, which no other account is in (a user private group with
    // umask 002), is the account's own.
    if (!platform::GroupWithOtherAccount(getegid())) {
        ASSERT_EQ(chmod(hostile.c_str(), 0775), 0);
        EXPECT_FALSE(platform::JudgeFolderPath(mine + "/deep"));
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // A sticky folder that others may write, of root or ours (as /tmp): each account renames
    // only its own entries.
    ASSERT_EQ(chmod(hostile.c_str(), 01777), 0);
    EXPECT_FALSE(platform::JudgeFolderPath(mine + "/deep"));
}

TEST_F(SafeFolderTest, LinksOnTheWayAreFollowedAndJudged) {
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink((hostile + "/mine").c_str(), link.c_str()), 0);
    EXPECT_FALSE(platform::JudgeFolderPath(link + "/deep"));
    ASSERT_EQ(chmod(hostile.c_str(), 0777), 0);
    auto r = platform::JudgeFolderPath(link + "/deep");
    ASSERT_TRUE(r) << "where the link leads is judged";
    EXPECT_EQ(r->Folder, hostile);
    ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    if (geteuid() != 0) return;
    ASSERT_EQ(lchown(link.c_str(), kOtherAccount, kOtherAccount), 0);
    r = platform::JudgeFolderPath(link + "/deep");
    ASSERT_TRUE(r) << "another account may point its link elsewhere";
    EXPECT_EQ(r->Folder, link);
    EXPECT_NE(r->Reason.find("シンボリックリンク"), std::string::npos);
}

// Every writer of personal data and every lock folder goes through the rule: the whole-file
// writer (dumps, exchange files, CSV, PDFs, images, the trainer's files), the exclusive file and
// the lock folder. Each is refused with the hostile folder named, and nothing is written.
TEST_F(SafeFolderTest, EveryPrivateWriterAndTheLockFolderRefuseAHostileFolderOnThePath) {
    const std::string target = mine + "/deep/personal.dat";
    const struct {
        const char* writer;
        std::function<std::string()> write;  // "" when written, else the reason shown
    } writers[] = {
        {"whole file",
         [&] {
             platform::WholeFile f(target);
             return f.Open() ? std::string() : f.Error();
         }},
        {"whole file at once",
         [&] {
             int error = 0;
             return platform::WriteFileAtomic(target, "x", platform::FileMode::Private, &error)
                        ? std::string()
                        : platform::FileErrorReason(error);
         }},
        {"exclusive file",
         [&] {
             platform::ExclusiveFile f;
             return f.OpenForWrite(target) ? std::string() : platform::FileErrorReason(errno);
         }},
        {"lock folder",
         [&] {
             setenv("SOLVANE_LOCK_DIR", (mine + "/deep/locks").c_str(), 1);
             platform::NamedMutex m("Tessaly Solvane");
             const bool held = m.Acquire();
             unsetenv("SOLVANE_LOCK_DIR");
             return held ? std::string() : m.RefusalText();
         }},
    };
    for (const Hostile& h : kHostile) {
        if (h.needsRoot && geteuid() != 0) continue;
        h.make(hostile);
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(h.what) + ", " + w.writer);
            const std::string why = w.write();
            EXPECT_NE(why.find("「" + hostile + "」"), std::string::npos) << why;
            EXPECT_NE(why.find(h.reason), std::string::npos) << why;
            EXPECT_FALSE(HasEnglishWord(why)) << why;
            EXPECT_TRUE(std::filesystem::is_empty(mine + "/deep")) << "nothing was written";
        }
        removexattr(hostile.c_str(), "system.posix_acl_access");
        ASSERT_EQ(chown(hostile.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // The account's own group, which no other account is in (a user private group with
    // umask 002), is the account's own.
    if (!platform::GroupWithOtherAccount(getegid())) {
        ASSERT_EQ(chmod(hostile.c_str(), 0775), 0);
        EXPECT_FALSE(platform::JudgeFolderPath(mine + "/deep"));
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // A shared file (a content copy, a saved text) is refused there too: another account could
    // put its own in its place.
    ASSERT_EQ(chmod(hostile.c_str(), 0777), 0);
    int error = 0;
    EXPECT_FALSE(platform::WriteFileAtomic(target, "x", platform::FileMode::Shared, &error));
    EXPECT_EQ(error, platform::kUnsafeFolderError);
    EXPECT_TRUE(std::filesystem::is_empty(mine + "/deep"));
}

// A lock folder refused tells the carer what to do, in Japanese.
TEST_F(SafeFolderTest, ALockFolderRefusalSaysWhatToDo) {
    ASSERT_EQ(chmod(hostile.c_str(), 0777), 0);
    setenv("SOLVANE_LOCK_DIR", (mine + "/locks").c_str(), 1);
    platform::NamedMutex m("Tessaly Solvane");
    EXPECT_FALSE(m.Acquire());
    unsetenv("SOLVANE_LOCK_DIR");
    const std::string text = m.RefusalText();
    EXPECT_NE(text.find("もう一度起動してください"), std::string::npos) << text;
    EXPECT_EQ(text.find("二重起動"), std::string::npos) << text;
}

TEST(FileErrorReason, EveryReasonIsJapanese) {
    for (const int e : {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, ENOSPC, EDQUOT, ENAMETOOLONG, EISDIR,
                        EEXIST, EIO, ELOOP, EBUSY, ETXTBSY, EMFILE, ENFILE, EFBIG, EXDEV}) {
        const std::string why = platform::FileErrorReason(e);
        EXPECT_FALSE(HasEnglishWord(why)) << e << ": " << why;
    }
    // One we have no words for: ours first, the system's beneath.
    const std::string odd = platform::FileErrorReason(EOVERFLOW);
    EXPECT_EQ(odd.rfind("予期しないエラーです", 0), 0u) << odd;
    EXPECT_NE(odd.find(std::strerror(EOVERFLOW)), std::string::npos) << odd;
}

// A name in a sticky shared folder that another account holds cannot be replaced: told by the
// holder, not as "Operation not permitted"; with a next name given, the next free one is taken.
TEST(WholeFileInASharedFolder, ANameAnotherAccountHoldsIsNamedOrGivesWay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    TempDir dir;
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    for (const char* name : {"/a", "/b"}) {
        ASSERT_TRUE(platform::WriteFileAtomic(shared + name, "theirs"));
        ASSERT_EQ(chown((shared + name).c_str(), kOtherAccount, kOtherAccount), 0);
    }
    // Root may replace anything: act as an ordinary account for the rename.
    ASSERT_EQ(chown(dir.path().c_str(), 65533, 65533), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65533) != 0 || setuid(65533) != 0) _exit(2);
        platform::WholeFile held(shared + "/a");
        if (!held.Open() || !held.Write("ours") || held.Commit()) _exit(3);
        if (held.Error().find("別のアカウント") == std::string::npos ||
            HasEnglishWord(held.Error()))
            _exit(4);
        platform::WholeFile gives(shared + "/a");
        gives.SetNextNameWhenTaken([&](const std::string& taken) {
            return taken.back() == 'a' ? shared + "/b" : taken.back() == 'b' ? shared + "/c" : "";
        });
        if (!gives.Open() || !gives.Write("ours") || !gives.Commit()) _exit(5);
        if (gives.FinalPath() != shared + "/c") _exit(6);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(shared + "/a", bytes));
    EXPECT_EQ(bytes, "theirs");
    ASSERT_TRUE(platform::ReadFileBytes(shared + "/c", bytes));
    EXPECT_EQ(bytes, "ours");
}

// Characters that would not show (or would join the quote mark) are named by their code.
TEST(ShownCharacter, InvisibleCharactersAreNamedByTheirCode) {
    const struct {
        const char* utf8;
        const char* shown;
    } cases[] = {
        {"\u200D", "U+200D"},                                        // zero width joiner
        {"\uFEFF", "U+FEFF"},                                        // byte order mark
        {"\u00AD", "U+00AD"},                                        // soft hyphen
        {"\u0301", "U+0301"},                                        // combining acute accent
        {"\u20DD", "U+20DD"},                                        // combining enclosing circle
        {"\u200B", "U+200B"},                                        // zero width space
        {"\u2028", "U+2028"},                                        // line separator
        {"\u00A0", "U+00A0"},                                        // no-break space
        {"\U000E0041", "U+E0041"},                                   // tag character
        {"\uFE0F", "U+FE0F"},                                        // variation selector
        {"\uE000", "U+E000"},                                        // private use
        {"\u115F", "U+115F"},                                        // Hangul choseong filler
        {"\u1160", "U+1160"},                                        // Hangul jungseong filler
        {"\u3164", "U+3164"},                                        // Hangul filler
        {"\uFFA0", "U+FFA0"},                                        // halfwidth Hangul filler
        {"\u2800", "U+2800"},                                        // blank Braille pattern
        {"\x01", "U+0001"},           {"\U0001F600", "\U0001F600"},  // an emoji shows
        {"\U00020B9F", "\U00020B9F"},  // so does a CJK extension character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(platform::ShownCharacter(c.utf8), c.shown);
        // The one refusal message names it so, never as an empty 「」.
        const std::string msg = platform::Cp932RefusalMessage("氏名", c.utf8);
        EXPECT_NE(msg.find(std::string("文字「") + c.shown + "」"), std::string::npos) << msg;
    }
}
