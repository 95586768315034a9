// The local copies of the reading texts, refreshed from a source of rows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <stdexcept>

#include "client/content/Dbondokureibun.h"
#include "platform/Cp932.h"
#include "tests/client/ContentTestDir.h"

using namespace client;

namespace {

class FakeSource : public IReadingTextSource {
public:
    std::vector<ReadingTextRow> ListReadingTexts(int32_t trainingID) override {
        lastTraining = trainingID;
        if (failList) throw std::runtime_error("server down");
        return rows;
    }
    std::string GetReadingText(int32_t id) override {
        // Counted before the throw, so a fetch that fails still shows up as an attempt.
        ++fetches[id];
        if (failFetch) throw std::runtime_error("lost connection");
        return bodies[id];
    }
    std::vector<ReadingTextRow> rows;
    std::map<int32_t, std::string> bodies;
    std::map<int32_t, int> fetches;
    bool failList = false;
    bool failFetch = false;
    int lastTraining = 0;
};

ReadingTextRow Row(int id, int no, const std::string& title, const std::string& stamp,
                   bool used = true) {
    return ReadingTextRow{id, no, title, "作者", stamp, used};
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

const std::string kDir = "./sysdata/reibun/";

class ReadingCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so nothing is written by relative
        // path unless the work directory is ready.
        ASSERT_TRUE(dir.ok());
        // ED40 and FA5C are one character: only a byte copy keeps ED40.
        src.bodies[7] = "\xED\x40" + platform::ToCp932("吾輩は猫である。\r\n名前はまだ無い。\r\n");
        src.bodies[3] = platform::ToCp932("走れメロス\r\n");
        // After a full sync the entries keep this order: index 0 is text 3 and index 1 is text 7.
        src.rows = {Row(3, 1, "走れメロス", "20240101120000"),
                    Row(7, 2, "吾輩は猫である", "20240102120000")};
    }
    void SyncFresh() {
        copy.Open(kDir, 14);
        copy.Sync(src);
    }
    ScopedWorkDir dir;
    FakeSource src;
    CDBOndokuReibun copy;
};

TEST_F(ReadingCopy, FirstStartCreatesTheFolderAndCopiesBodiesByteForByte) {
    ASSERT_EQ(copy.Open(kDir, 14), 0);
    EXPECT_EQ(copy.Count, 0);
    copy.Sync(src);
    EXPECT_EQ(src.lastTraining, 14);
    ASSERT_EQ(copy.Count, 2);
    EXPECT_EQ(copy.EntryTitle(0), "走れメロス");
    EXPECT_EQ(copy.EntryAuthor(1), "作者");
    EXPECT_EQ(copy.EntryFileName(1), "7.txt");
    EXPECT_EQ(ReadBytes(kDir + "7.txt"), src.bodies[7]);
    // Each entry is six CRLF lines in CP932: ID, title, author, file name, LastDateTime and a
    // blank line. The file name is the ID plus .txt.
    EXPECT_EQ(ReadBytes(kDir + "index.txt"),
              platform::ToCp932("3\r\n走れメロス\r\n作者\r\n3.txt\r\n20240101120000\r\n\r\n"
                                "7\r\n吾輩は猫である\r\n作者\r\n7.txt\r\n20240102120000\r\n\r\n"));

    CDBOndokuReibun dokusyo;
    dokusyo.Open("./sysdata/dokusyo/", 26);
    // An empty list is a valid answer, not a failure: the index is still written, with no entries.
    FakeSource none;
    dokusyo.Sync(none);
    EXPECT_TRUE(Exists("./sysdata/dokusyo/index.txt"));
    EXPECT_EQ(dokusyo.Count, 0);
}

TEST_F(ReadingCopy, OnlyNewOrChangedTextsAreFetched) {
    SyncFresh();
    src.fetches.clear();
    src.rows[0].Title = "新しい題名";  // no new LastDateTime: not taken over
    src.rows[1].Title = "改題";
    src.rows[1].LastDateTime = "20240301000000";  // changed: fetched, entry rewritten
    src.bodies[7] = platform::ToCp932("改訂版\r\n");
    copy.Sync(src);
    EXPECT_EQ(src.fetches.count(3), 0u);
    EXPECT_EQ(src.fetches[7], 1);
    EXPECT_EQ(copy.EntryTitle(0), "走れメロス");
    EXPECT_EQ(copy.EntryTitle(1), "改題");
    EXPECT_EQ(ReadBytes(kDir + "7.txt"), src.bodies[7]);
}

TEST_F(ReadingCopy, UnusedAndUnlinkedTextsLeaveTheIndexAndTheirFiles) {
    SyncFresh();
    WriteBytes(kDir + "stray.txt", "x");  // named by no entry: left alone
    // The row is still listed, but Used = false has the same effect as a missing row: the entry
    // and 3.txt both go.
    src.rows[0].Used = false;
    copy.Sync(src);
    ASSERT_EQ(copy.Count, 1);
    EXPECT_EQ(copy.EntryFileName(0), "7.txt");
    EXPECT_FALSE(Exists(kDir + "3.txt"));

    src.rows.clear();
    copy.Sync(src);
    EXPECT_EQ(copy.Count, 0);
    EXPECT_FALSE(Exists(kDir + "7.txt"));
    EXPECT_EQ(ReadBytes(kDir + "index.txt"), "");
    EXPECT_TRUE(Exists(kDir + "stray.txt"));
}

TEST_F(ReadingCopy, AFailedRefreshKeepsThePreviousCopy) {
    SyncFresh();
    const std::string index = ReadBytes(kDir + "index.txt");
    struct Case {
        const char* name;
        bool failList;
        bool failFetch;
    } cases[] = {{"server unreachable", true, false}, {"body fetch fails", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        src.failList = c.failList;
        src.failFetch = c.failFetch;
        // Differs from the recorded stamp, so Sync has a reason to fetch text 7. Since a failed
        // refresh leaves the old stamp in the index, the same value still counts as a change in
        // the second case and in the final sync.
        src.rows[1].LastDateTime = "20250101000000";
        copy.Sync(src);
        EXPECT_EQ(ReadBytes(kDir + "index.txt"), index);
        EXPECT_EQ(copy.Count, 2);
        ASSERT_EQ(copy.Select(1), 0);
    }
    // The next start fetches what failed.
    src.failFetch = false;
    src.fetches.clear();
    copy.Sync(src);
    EXPECT_EQ(src.fetches[7], 1);
}

TEST_F(ReadingCopy, DamagedIndexLinesAreNeverFollowed) {
    ::mkdir("sysdata", 0755);
    ::mkdir("sysdata/reibun", 0755);
    WriteBytes("victim.txt", "keep");
    // An entry naming a file outside the folder, for a text no longer linked.
    WriteBytes(kDir + "index.txt", "9\r\nt\r\na\r\n../../victim.txt\r\n1\r\n\r\n");
    copy.Open(kDir, 14);
    // The path leads two levels up to victim.txt, which exists, yet Select answers 2, as it does
    // for a missing body. ID 9 is not among the source's rows, so the following Sync drops the
    // entry but must not delete the file it names.
    EXPECT_EQ(copy.Select(0), 2);
    copy.Sync(src);
    EXPECT_EQ(ReadBytes("victim.txt"), "keep");
    EXPECT_EQ(copy.Count, 2);

    // An entry whose ID line is not a number is skipped (its file is not
    // touched); the others are refreshed.
    WriteBytes(kDir + "index.txt", "x\r\nt\r\na\r\nstray.txt\r\n1\r\n\r\n");
    WriteBytes(kDir + "stray.txt", "keep");
    copy.Open(kDir, 14);
    copy.Sync(src);
    ASSERT_EQ(copy.Count, 2);
    EXPECT_EQ(copy.EntryFileName(0), "3.txt");
    EXPECT_EQ(ReadBytes(kDir + "stray.txt"), "keep");

    // A title with a line break cannot shift the entries.
    src.rows[0].Title = "一行目\r\n二行目";
    ::unlink((kDir + "index.txt").c_str());
    // With the index removed both texts are new again; a changed title alone would not be taken
    // over. A raw line break would give the first entry seven lines, and Index[9], the place of
    // the second file name, would then hold the author.
    SyncFresh();
    ASSERT_EQ(copy.Count, 2);
    EXPECT_EQ(copy.EntryFileName(1), "7.txt");
}

// One body that cannot be fetched keeps its old copy and entry; the refresh
// goes on with the others, and only what was written whole is recorded.
TEST_F(ReadingCopy, AnUnfetchableBodyKeepsItsOldCopyAndTheOthersGoOn) {
    class OneFails : public FakeSource {
    public:
        std::string GetReadingText(int32_t id) override {
            // Throws before the base class counts the call. A failing value of 0 turns this off,
            // as no row uses that ID.
            if (id == failing) throw std::runtime_error("lost row");
            return FakeSource::GetReadingText(id);
        }
        int32_t failing = 0;
    } one;
    one.rows = src.rows;
    one.bodies = src.bodies;
    copy.Open(kDir, 14);
    copy.Sync(one);
    const std::string oldBody = ReadBytes(kDir + "7.txt");

    one.failing = 7;
    one.rows[0].LastDateTime = "20250101000000";
    one.rows[1].LastDateTime = "20250101000000";
    one.rows.push_back(Row(9, 3, "新しい文", "20250101000000"));
    one.rows.push_back(Row(11, 4, "もう一つ", "20250101000000"));
    one.bodies[3] = platform::ToCp932("改訂\r\n");
    one.bodies[9] = platform::ToCp932("九\r\n");
    one.bodies[11] = platform::ToCp932("十一\r\n");
    copy.Sync(one);
    EXPECT_EQ(ReadBytes(kDir + "3.txt"), one.bodies[3]);
    EXPECT_EQ(ReadBytes(kDir + "7.txt"), oldBody);
    EXPECT_EQ(ReadBytes(kDir + "11.txt"), one.bodies[11]);
    ASSERT_EQ(copy.Count, 4);
    // The stamp is the fifth of an entry's six lines, so entry n has it at Index[6 * n + 4]: 4
    // here and 10 for the second entry.
    EXPECT_EQ(copy.Index[4], "20250101000000");
    EXPECT_EQ(copy.Index[6 + 4], "20240102120000");  // 7: still the old stamp
    EXPECT_EQ(copy.EntryFileName(2), "9.txt");

    // A new text that fails is not listed at all; the next refresh fetches both.
    one.failing = 9;
    ::unlink((kDir + "index.txt").c_str());
    // With index.txt gone this copy knows no text, so all four count as new; 9 fails and the other
    // three are listed.
    CDBOndokuReibun fresh;
    fresh.Open(kDir, 14);
    fresh.Sync(one);
    ASSERT_EQ(fresh.Count, 3);
    for (int i = 0; i < fresh.Count; ++i) EXPECT_NE(fresh.EntryFileName(i), "9.txt");
    one.failing = 0;
    copy.Sync(one);
    EXPECT_EQ(ReadBytes(kDir + "7.txt"), one.bodies[7]);
    EXPECT_EQ(copy.Index[6 + 4], "20250101000000");
}

TEST_F(ReadingCopy, SelectCodes) {
    src.bodies[3] = "";
    SyncFresh();
    EXPECT_EQ(copy.Select(1), 0);
    EXPECT_EQ(copy.Selected, 1);
    EXPECT_EQ(copy.Text.size(), 2u);
    EXPECT_EQ(copy.Select(0), 3);  // empty body
    // A failed Select also clears the selection made above, rather than leaving text 7 selected.
    EXPECT_EQ(copy.Selected, -1);
    EXPECT_EQ(copy.Select(2), 1);
    EXPECT_EQ(copy.Select(-1), 1);
    ::unlink((kDir + "7.txt").c_str());
    EXPECT_EQ(copy.Select(1), 2);
    EXPECT_TRUE(copy.Text.empty());
}

TEST_F(ReadingCopy, IniPositionOfTheSelectedText) {
    SyncFresh();
    int a = -1;
    int b = -1;
    EXPECT_FALSE(copy.ReadIniPosition(a, b));  // nothing selected
    ASSERT_EQ(copy.Select(1), 0);
    // Blanks before a number are accepted, a blank before the comma is not: " 1, 3" gives 1 and 3,
    // while "2 ,3" is refused.
    struct Case {
        const char* value;
        bool ok;
        int first;
        int second;
    } cases[] = {{"2,15", true, 2, 15},
                 {" 1, 3", true, 1, 3},
                 {"2,x", false, 0, 0},
                 {"2 ,3", false, 0, 0},
                 {"", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteBytes("reibun.ini", std::string("[Reibun]\r\n7.txt=") + c.value + "\r\n");
        a = b = -1;
        EXPECT_EQ(copy.ReadIniPosition(a, b), c.ok);
        if (c.ok) {
            EXPECT_EQ(a, c.first);
            EXPECT_EQ(b, c.second);
        }
    }
}

TEST_F(ReadingCopy, StandaloneIndexHasFourLinesAText) {
    ::mkdir("sysdata", 0755);
    ::mkdir("sysdata/dokusyo", 0755);
    CDBOndokuReibun missing;
    EXPECT_EQ(missing.Open(1), 1);
    // Four lines here, not the six of a synced index: title, subtitle, file name and one closing
    // line.
    WriteBytes("sysdata/dokusyo/index.txt", platform::ToCp932("題名\r\n副題\r\n1.txt\r\n-\r\n"));
    WriteBytes("sysdata/dokusyo/1.txt", platform::ToCp932("本文\r\n"));
    CDBOndokuReibun books;
    ASSERT_EQ(books.Open(2), 0);
    EXPECT_EQ(books.Count, 1);
    EXPECT_EQ(books.EntryTitle(0), "題名");
    ASSERT_EQ(books.Select(0), 0);
    EXPECT_EQ(books.Text, CStringList{"本文"});
    // Three lines cannot make up one entry of four, so Open reports 2.
    WriteBytes("sysdata/dokusyo/index.txt", "a\r\nb\r\nc\r\n");
    CDBOndokuReibun shortIndex;
    EXPECT_EQ(shortIndex.Open(2), 2);
}

}  // namespace
