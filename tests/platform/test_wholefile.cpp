// Files written whole: nothing under the final name until complete, private
// files 0600 whatever the umask, and what a killed writer leaves is removed by
// the next writer while a running writer's file stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/WholeFile.h"
#include "tests/platform/TempDir.h"

using namespace platform;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::string Content(const std::string& path) {
    std::string s;
    return ReadFileBytes(path, s) ? s : "<none>";
}

QStringList Entries(const TempDir& dir) {
    return QDir(QString::fromStdString(dir.path()))
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override { oldMask_ = umask(022); }
    void TearDown() override { umask(oldMask_); }
    TempDir dir;
    mode_t oldMask_ = 0;
};

TEST_F(WholeFileTest, AppearsUnderItsNameOnlyWhenCommitted) {
    const std::string final = dir.file("履歴.csv");
    // An earlier export, readable by everyone, is replaced by a private one.
    ASSERT_TRUE(WriteFileAtomic(final, "old"));
    ASSERT_EQ(ModeOf(final), 0644u);

    WholeFile f(final);
    ASSERT_TRUE(f.Open()) << f.Error();
    ASSERT_TRUE(f.Write("new rows"));
    // Hidden, beside its final name, private from the first byte.
    EXPECT_EQ(f.TempPath().rfind(dir.path() + "/.履歴.csv.", 0), 0u) << f.TempPath();
    EXPECT_EQ(ModeOf(f.TempPath()), 0600u);
    EXPECT_EQ(Content(final), "old");
    const std::string temp = f.TempPath();
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(Content(final), "new rows");
    EXPECT_EQ(ModeOf(final), 0600u);
    EXPECT_EQ(Entries(dir), QStringList{"履歴.csv"}) << "no temporary file is left";

    // A shared file gets the mode the umask gives, as an ordinary open would.
    ASSERT_TRUE(WriteFileAtomic(dir.file("index.txt"), "x", FileMode::Shared));
    EXPECT_EQ(ModeOf(dir.file("index.txt")), 0644u);
    ASSERT_TRUE(WriteFileAtomic(dir.file("secret"), "x", FileMode::Private));
    EXPECT_EQ(ModeOf(dir.file("secret")), 0600u);
}

TEST_F(WholeFileTest, AWriterThatOpensTheFileByNameKeepsItPrivate) {
    // As a printer or pg_dump does: truncate and write the temporary name.
    WholeFile f(dir.file("karte.pdf"));
    ASSERT_TRUE(f.Open());
    const int fd = ::open(f.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "%PDF", 4), 4);
    ::close(fd);
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(Content(dir.file("karte.pdf")), "%PDF");
    EXPECT_EQ(ModeOf(dir.file("karte.pdf")), 0600u);
}

TEST_F(WholeFileTest, WhatIsNotCommittedLeavesNoTrace) {
    ASSERT_TRUE(WriteFileAtomic(dir.file("kept.csv"), "earlier"));
    {
        WholeFile f(dir.file("kept.csv"));
        ASSERT_TRUE(f.Open());
        ASSERT_TRUE(f.Write("half"));
    }  // given up: the destructor removes it
    {
        WholeFile f(dir.file("kept.csv"));
        ASSERT_TRUE(f.Open());
        f.Discard();
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_EQ(Content(dir.file("kept.csv")), "earlier");
    EXPECT_EQ(Entries(dir), QStringList{"kept.csv"});

    WholeFile nowhere(dir.file("no/such/folder/x.csv"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_FALSE(nowhere.Error().empty());
    // Renaming over a folder fails: the temporary file goes, the folder stays.
    QDir(QString::fromStdString(dir.path())).mkdir("taken.csv");
    WholeFile blocked(dir.file("taken.csv"));
    ASSERT_TRUE(blocked.Open());
    EXPECT_FALSE(blocked.Commit());
    EXPECT_NE(blocked.Error().find("名前を付けられません"), std::string::npos) << blocked.Error();
    EXPECT_EQ(Entries(dir), QStringList{"kept.csv"});
}

TEST_F(WholeFileTest, AbandonedFilesGoWhileARunningWritersFileStays) {
    // A writer killed before it committed: its file stays behind, unlocked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* f = new WholeFile(dir.file("ZENT20240401090000.backup"));
        _exit(f->Open() && f->Write("partial") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(Entries(dir).size(), 1);
    const QString abandoned = Entries(dir).value(0);

    WholeFile running(dir.file("ZENT20240401100000.backup"));
    ASSERT_TRUE(running.Open());
    WholeFile otherKind(dir.file("export.csv"));
    ASSERT_TRUE(otherKind.Open());
    // Names of the user's own are never touched, those shaped like a temporary file of another
    // final name included.
    for (const char* own : {"x.backup", ".x.backup.part", ".x.backup.12345.part", "x.backup.part",
                            ".notes.backup.abcdef.part", ".ZENT20240401.backup.abcdef.part",
                            ".ZENT20240401090000.backup.abc-ef.part"})
        ASSERT_TRUE(WriteFileAtomic(dir.file(own), "mine"));

    auto isDump = [](std::string_view name) {
        return name.size() == 25 && name.substr(0, 4) == "ZENT" && name.substr(18) == ".backup" &&
               name.substr(4, 14).find_first_not_of("0123456789") == std::string_view::npos;
    };
    EXPECT_EQ(RemoveAbandonedFiles(dir.path(), isDump), 1);
    const QStringList left = Entries(dir);
    EXPECT_FALSE(left.contains(abandoned)) << abandoned.toStdString();
    EXPECT_EQ(left.size(), 9) << left.join(' ').toStdString();
    ASSERT_TRUE(running.Write("whole"));
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(Content(dir.file("ZENT20240401100000.backup")), "whole");

    EXPECT_EQ(WholeFileFinalName(".a.backup.Ab3xYz.part"), "a.backup");
    EXPECT_EQ(WholeFileFinalName(".notes.backup.abcdef.part"), "notes.backup");
    EXPECT_EQ(WholeFileFinalName(".backup.Ab3xYz.part"), "backup");
    EXPECT_EQ(WholeFileFinalName("..Ab3xYz.part"), "") << "no name before it";
    EXPECT_EQ(WholeFileFinalName(".a.backup.Ab3x.z.part"), "");
    EXPECT_EQ(WholeFileFinalName(".a.backup.Ab3xYz.parts"), "");
}

// What has the temporary name when the writer commits is renamed only when it is the file the
// writer wrote through its descriptor: a link put in its place never gets the final name.
TEST_F(WholeFileTest, ATemporaryNameTakenByALinkIsNeverRenamedIntoPlace) {
    const std::string target = dir.file("elsewhere");
    ASSERT_TRUE(WriteFileAtomic(target, "theirs"));
    WholeFile f(dir.file("dump.backup"));
    ASSERT_TRUE(f.Open());
    const std::string temp = f.TempPath();
    ASSERT_EQ(unlink(temp.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), temp.c_str()), 0);
    ASSERT_TRUE(f.Write("ours"));
    EXPECT_FALSE(f.Commit());
    EXPECT_NE(f.Error().find("入れ替えられました"), std::string::npos) << f.Error();
    EXPECT_EQ(Content(target), "theirs");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("dump.backup"))));
}

}  // namespace
