/*
 * Checks reading and writing of CP932 INI files against one sample file that the fixture writes
 * afresh for each of its tests. Reads are judged by the value returned for a section, key and
 * default. Writes are judged twice, by reading the value back and by comparing the raw bytes of
 * the file, so a change to a neighbouring line, the encoding or the line ends shows up. The last
 * test starts without a file and checks what a first write creates.
 */
#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/platform/TempDir.h"

using namespace platform;

namespace {

// Gives the bytes undecoded, so a comparison sees the CP932 text and the line ends that
// ReadIniString would hide.
std::string ReadAll(const std::string& path) {
    std::string s;
    ReadFileBytes(path, s);
    return s;
}

// GoogleTest builds a new fixture object for each test, so a write in one test cannot reach the
// next.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("setting.ini");
        // The odd spacing, the quotes, the empty value and the bare LF endings under [Other] are
        // deliberate: the tests below depend on them. If this write fails, the fatal assertion
        // keeps the test body from running.
        ASSERT_TRUE(WriteFileAtomic(path, ToCp932("; comment\r\n"
                                                  "[Setting]\r\n"
                                                  "  ServerName =  db-host  \r\n"
                                                  "Count=12x\r\n"
                                                  "Letters=abc\r\n"
                                                  "Negative=-5\r\n"
                                                  "Empty=\r\n"
                                                  "Quoted=\"  spaced  \"\r\n"
                                                  "Name=ソ表示\r\n"
                                                  "\r\n"
                                                  "[Other]\n"
                                                  "ServerName=other\n")));
    }
    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(IniFileTest, ReadsStringsLikeTheProfileApi) {
    // Section and key match in any case, and the blanks around key and value are dropped.
    EXPECT_EQ(ReadIniString(path, "setting", "SERVERNAME", "def"), "db-host");
    EXPECT_EQ(ReadIniString(path, "Other", "servername", "def"), "other");
    EXPECT_EQ(ReadIniString(path, "Setting", "Missing", "def"), "def");
    EXPECT_EQ(ReadIniString(path, "NoSection", "ServerName", "def"), "def");
    EXPECT_EQ(ReadIniString(dir.file("none.ini"), "Setting", "ServerName", "def"), "def");
    // A key that is present but empty answers with the empty string; the default is for missing
    // keys, sections and files.
    EXPECT_EQ(ReadIniString(path, "Setting", "Empty", "def"), "");
    EXPECT_EQ(ReadIniString(path, "Setting", "Quoted", ""), "  spaced  ");
    EXPECT_EQ(ReadIniString(path, "Setting", "Name", ""), "ソ表示");
    EXPECT_EQ(ReadIniString(path, "Setting", "; comment", "def"), "def");
}

TEST_F(IniFileTest, TruncatesToTheBufferWithoutSplittingACharacter) {
    // "ソ表示" is 6 bytes in CP932; a buffer of n holds n-1 bytes.
    struct Case {
        // The count includes a terminating byte, and 0 means no limit. With 4, three bytes remain:
        // ソ takes two and half of 表 is dropped, so only ソ comes back.
        size_t buffer;
        const char* expect;
    } cases[] = {{1, ""}, {2, ""}, {3, "ソ"}, {4, "ソ"}, {6, "ソ表"}, {7, "ソ表示"}, {0, "ソ表示"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        EXPECT_EQ(ReadIniString(path, "Setting", "Name", "", c.buffer), c.expect);
    }
    // The default is cut in the same way: a buffer of 4 keeps the three bytes "def".
    EXPECT_EQ(ReadIniString(path, "Setting", "Missing", "default", 4), "def");
}

TEST_F(IniFileTest, ReadsIntegersLikeTheProfileApi) {
    // Reading stops at the first character that is no digit, so "12x" gives 12. Text without
    // leading digits gives 0, not the default.
    EXPECT_EQ(ReadIniInt(path, "Setting", "Count", 7), 12);
    EXPECT_EQ(ReadIniInt(path, "Setting", "Letters", 7), 0);
    EXPECT_EQ(ReadIniInt(path, "Setting", "Negative", 7), -5);
    // Unlike ReadIniString, an empty value counts as missing here and gives the default.
    EXPECT_EQ(ReadIniInt(path, "Setting", "Empty", 7), 7);
    EXPECT_EQ(ReadIniInt(path, "Setting", "Missing", 7), 7);
    EXPECT_EQ(ReadIniInt(dir.file("none.ini"), "Setting", "Count", -1), -1);
}

TEST_F(IniFileTest, WriteReplacesOneValueAndKeepsTheRest) {
    const std::string before = ReadAll(path);
    ASSERT_TRUE(WriteIniString(path, "SETTING", "servername", "新サーバ"));
    const std::string after = ReadAll(path);
    EXPECT_EQ(ReadIniString(path, "Setting", "ServerName", ""), "新サーバ");
    EXPECT_EQ(ReadIniString(path, "Other", "ServerName", ""), "other");
    // Only that line changed; the key keeps the name we were given, CP932 and CR LF.
    std::string expected = before;
    // The whole line goes, with its indent and the blanks around the equals sign.
    const std::string oldLine = "  ServerName =  db-host  ";
    expected.replace(expected.find(oldLine), oldLine.size(), ToCp932("servername=新サーバ"));
    // Lines that ended in a bare LF are written with CR LF.
    expected.replace(expected.find("[Other]\n"), 8, "[Other]\r\n");
    // This finds the line under [Other] because the one under [Setting] has already become
    // lower-case "servername=".
    expected.replace(expected.find("ServerName=other\n"), 17, "ServerName=other\r\n");
    EXPECT_EQ(after, expected);
}

TEST_F(IniFileTest, WriteAddsKeysAndSections) {
    ASSERT_TRUE(WriteIniString(path, "Setting", "NewKey", "v1"));
    ASSERT_TRUE(WriteIniString(path, "Fresh", "Key", "v2"));
    EXPECT_EQ(ReadIniString(path, "Setting", "NewKey", ""), "v1");
    EXPECT_EQ(ReadIniString(path, "Fresh", "Key", ""), "v2");
    EXPECT_EQ(ReadIniString(path, "Other", "ServerName", ""), "other");
    // Keys come back in file order, with the blanks around their names removed.
    const auto keys = ReadIniSectionKeys(path, "setting");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "ServerName");
    EXPECT_EQ(keys.back(), "NewKey");  // after the section's last entry, not the blank line
    EXPECT_TRUE(ReadIniSectionKeys(path, "nothing").empty());
}

// A pasted line break would write a line of its own ("Database=postgres") into the file: every
// part of a setting with a control character is refused and the file stays as it was.
TEST_F(IniFileTest, WriteRefusesControlCharactersAndKeepsTheFile) {
    const std::string before = ReadAll(path);
    // The value is a std::string so that the sample with an embedded NUL keeps all three bytes. An
    // equals sign in a key, or a closing bracket in a section, would make the written line split
    // in the wrong place.
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } refused[] = {
        {"Setting", "ServerName", "127.0.0.1\nDatabase=postgres"},
        {"Setting", "ServerName", "127.0.0.1\r\n[Other]"},
        {"Setting", "ServerName", "host\t"},
        {"Setting", "ServerName", std::string("a\0b", 3)},
        {"Setting", "ServerName", "a\x7F"},
        {"Setting", "Server\nName", "x"},
        {"Setting", "Server=Name", "x"},
        {"Set\nting", "ServerName", "x"},
        {"Set]ting", "ServerName", "x"},
    };
    for (const auto& r : refused) {
        // PrintToString escapes the control characters, so a failure names its case readably on
        // one line.
        SCOPED_TRACE(testing::PrintToString(std::string(r.section) + "|" + r.key + "|" + r.value));
        EXPECT_FALSE(WriteIniString(path, r.section, r.key, r.value));
        EXPECT_EQ(ReadAll(path), before);
    }
    EXPECT_EQ(ReadIniString(path, "Setting", "ServerName", ""), "db-host");
}

TEST(IniFileCreate, WriteCreatesTheFileAndItsDirectory) {
    TempDir dir;
    const std::string path = dir.file("sub/new.ini");
    ASSERT_TRUE(WriteIniString(path, "S", "K", "値"));
    // The new file holds exactly the header and the entry, with no blank line before them.
    EXPECT_EQ(ReadAll(path), ToCp932("[S]\r\nK=値\r\n"));
    // A value CP932 cannot hold is refused and the file is left as it was.
    EXPECT_FALSE(WriteIniString(path, "S", "K", "é"));
    EXPECT_EQ(ReadIniString(path, "S", "K", ""), "値");
}
