/*
 * Pins down the path helpers: which names count as plain, how backslashes are turned, which
 * folders are made for a path, and that a write replaces a file whole or fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Paths.h"
#include "tests/platform/TempDir.h"

using namespace platform;

TEST(Paths, PlainFileNames) {
    for (const char* ok : {"12.txt", "0001.txt", "photo.bmp", "ソ.txt", ".hidden"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    for (const char* bad :
         {"", ".", "..", "../x.txt", "a/b.txt", "a\\b.txt", "/etc/passwd", "x..txt", "C:\\x.txt"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    // The explicit length keeps the NUL in the view; as a C string this would be just "a", which
    // is plain.
    EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}

TEST(Paths, WindowsPathsBecomeNative) {
    EXPECT_EQ(ToNativePath(".\\DB\\x.fpr"), "./DB/x.fpr");
    // ソ has a backslash byte in Shift-JIS but none in UTF-8, so only the real separators change.
    EXPECT_EQ(ToNativePath("Data\\ソ表\\a.txt"), "Data/ソ表/a.txt");
    EXPECT_EQ(ToNativePath("plain.txt"), "plain.txt");
}

TEST(Paths, MakeSurePathExistsCreatesDirectoriesUpToTheLastSeparator) {
    TempDir dir;
    ASSERT_TRUE(MakeSurePathExists(dir.file("a/b/c.txt")));
    struct stat st {};
    EXPECT_EQ(stat(dir.file("a/b").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(stat(dir.file("a/b/c.txt").c_str(), &st), 0);  // the file part is not made
    ASSERT_TRUE(MakeSurePathExists(dir.file("d/e/")));
    EXPECT_EQ(stat(dir.file("d/e").c_str(), &st), 0);
    // Without a separator there is no folder to make, which counts as success.
    EXPECT_TRUE(MakeSurePathExists("relative-name-only.txt"));
    // A file in the way is a failure, not a silent success.
    ASSERT_TRUE(WriteFileAtomic(dir.file("f"), "x"));
    EXPECT_FALSE(MakeSurePathExists(dir.file("f/g/h.txt")));
}

TEST(Paths, AtomicWriteReplacesWholeFiles) {
    TempDir dir;
    const std::string p = dir.file("index.txt");
    ASSERT_TRUE(WriteFileAtomic(p, "first"));
    // The length is 6 + 1 + 5 = 12; without it the text would stop at the NUL.
    ASSERT_TRUE(WriteFileAtomic(p, std::string("second\0bytes", 12)));
    std::string got;
    ASSERT_TRUE(ReadFileBytes(p, got));
    EXPECT_EQ(got, std::string("second\0bytes", 12));
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);
    // The writer does not create missing folders; that is left to MakeSurePathExists.
    EXPECT_FALSE(WriteFileAtomic(dir.file("missing-dir/x.txt"), "x"));
    EXPECT_FALSE(ReadFileBytes(dir.file("nothing"), got));
}
