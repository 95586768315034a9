// The reading-text copies refreshed from the real shared database and from the tablet file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "client/content/Readingtextsource.h"
#include "platform/Cp932.h"
#include "tests/client/ContentTestDir.h"
#include "tests/support/TestDb.h"

using namespace client;

namespace {

// Runs the sync against actual stores: the same rows go into a PostgreSQL database or the tablet's
// SQLite file, and each test runs once per store. SetUp writes the ini file, fills the tables and
// only then builds the data module. CReadingTextSourceDB reads through that module and feeds
// CDBOndokuReibun, whose files in the work directory are checked. The parameter decides the ini
// setting, the form of the SQL literals and the way statements are executed.
enum class Store { Server, Tablet };

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Server ? "Server" : "Tablet";
}

// The same rows on the real server and in the tablet's SQLite file, whose
// driver matches field names by their exact case.
class ReadingCopyDb : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        const bool tablet = GetParam() == Store::Tablet;
        if (tablet) {
            ::unsetenv("SOLVANE_PG_DBNAME");
            solvane::test::MakeTabletDb(".");
            WriteBytes("ZENTClient.ini", "[ClientInfo]\r\nTabletMode=1\r\n");
        } else {
            SOLVANE_REQUIRE_PG_OR_SKIP();
            db = std::make_unique<solvane::test::FreshDatabase>("rcopy");
            ::setenv("SOLVANE_PG_DBNAME", db->name().c_str(), 1);
            WriteBytes("ZENTClient.ini", "[ClientInfo]\r\nTabletMode=0\r\n");
        }
        // Existing rows are deleted first so that the counts depend on these alone. Training 14
        // links 11, 12 and the unused 13, which leaves two entries; training 26 links only 14.
        // Text 12 has No 1 and text 11 has No 2, so ordering by ID would give a different result.
        ASSERT_TRUE(Exec(
            "DELETE FROM mst_TrainingReadingText; DELETE FROM mst_ReadingText;"
            "INSERT INTO mst_ReadingText (ReadingTextID, No, Title, Author, ReadingText, "
            "LastDateTime, Used) VALUES"
            " (11, 2, '吾輩は猫である', '夏目漱石', " +
            Text("吾輩《わがはい》は猫である。\r\n名前はまだ無い。\r\n") + ", '20240101000000', " +
            Bool(true) + "), (12, 1, '走れメロス', '太宰治', " + Text("メロスは激怒した。\r\n") +
            ", '20240102000000', " + Bool(true) + "), (13, 3, '没', '', 'x', '20240103000000', " +
            Bool(false) + "), (14, 1, '読書', '', '本', '20240104000000', " + Bool(true) +
            ");"
            "INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 11), (14, "
            "12), (14, 13), (26, 14);"));
        CDBMain::Release();
        dm = std::make_unique<TDataModuleDB>();
    }
    void TearDown() override {
        dm.reset();
        CDBMain::Release();
        ::unsetenv("SOLVANE_PG_DBNAME");
    }

    bool Tablet() const { return GetParam() == Store::Tablet; }
    // The tablet file keeps flags as the text True or False, while the server takes a boolean
    // literal.
    std::string Bool(bool v) const {
        if (Tablet()) return v ? "'True'" : "'False'";
        return v ? "true" : "false";
    }
    // A text literal that keeps its line ends.
    std::string Text(const std::string& v) const {
        if (Tablet()) return "'" + v + "'";
        // Line ends are written as \r and \n escapes, which PostgreSQL resolves in an E'' string.
        // SQLite knows no such escapes and takes the raw bytes above.
        std::string escaped;
        for (char c : v) escaped += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        return "E'" + escaped + "'";
    }
    bool Exec(const std::string& sql) {
        if (!Tablet()) return db->exec(sql);
        sqlite3* file = nullptr;
        // The statements run only if the file opened. The close follows in both cases, because
        // sqlite3_open can hand back a handle even when it fails, and closing null does nothing.
        bool ok = sqlite3_open("velmora.db", &file) == SQLITE_OK &&
                  sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(file);
        return ok;
    }

    ScopedWorkDir dir;
    std::unique_ptr<solvane::test::FreshDatabase> db;
    std::unique_ptr<TDataModuleDB> dm;
};

TEST_P(ReadingCopyDb, BothCopiesFollowTheirTrainingsLinks) {
    CDBOndokuReibun reibun;
    CDBOndokuReibun dokusyo;
    reibun.Open("./sysdata/reibun/", 14);
    dokusyo.Open("./sysdata/dokusyo/", 26);
    // SyncReadingCopies is given no data module, so the global is pointed at this test's one for
    // the call and put back afterwards; otherwise it would dangle once TearDown destroys dm.
    TDataModuleDB* saved = DataModuleDB;
    DataModuleDB = dm.get();
    SyncReadingCopies(reibun, dokusyo);
    DataModuleDB = saved;

    ASSERT_EQ(reibun.Count, 2);
    EXPECT_EQ(reibun.EntryTitle(0), "走れメロス");  // ordered by No
    EXPECT_EQ(reibun.EntryAuthor(1), "夏目漱石");
    EXPECT_EQ(ReadBytes("sysdata/reibun/11.txt"),
              platform::ToCp932("吾輩《わがはい》は猫である。\r\n名前はまだ無い。\r\n"));
    ASSERT_EQ(reibun.Select(1), 0);
    EXPECT_EQ(reibun.Text.size(), 2u);
    ASSERT_EQ(dokusyo.Count, 1);
    EXPECT_EQ(dokusyo.EntryFileName(0), "14.txt");

    // The text is no longer used: its copy goes.
    ASSERT_TRUE(
        Exec("UPDATE mst_ReadingText SET Used = " + Bool(false) + " WHERE ReadingTextID = 11"));
    CReadingTextSourceDB source(*dm);
    reibun.Sync(source);
    EXPECT_EQ(reibun.Count, 1);
    EXPECT_FALSE(FileExists("sysdata/reibun/11.txt"));
}

TEST_P(ReadingCopyDb, UnreachableStoreLeavesTheCopyAsItWas) {
    CDBOndokuReibun reibun;
    reibun.Open("./sysdata/reibun/", 14);
    CReadingTextSourceDB source(*dm);
    reibun.Sync(source);
    ASSERT_EQ(reibun.Count, 2);
    const std::string index = ReadBytes("sysdata/reibun/index.txt");

    // The module is rebuilt after the variable names a database that does not exist, and a sync
    // through it must leave the count and the index bytes unchanged.
    dm.reset();
    ::setenv("SOLVANE_PG_DBNAME", "no_such_database_here", 1);
    dm = std::make_unique<TDataModuleDB>();
    CReadingTextSourceDB gone(*dm);
    reibun.Sync(gone);
    EXPECT_EQ(reibun.Count, 2);
    EXPECT_EQ(ReadBytes("sysdata/reibun/index.txt"), index);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadingCopyDb, ::testing::Values(Store::Server, Store::Tablet),
                         StoreName);

}  // namespace
