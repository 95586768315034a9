// The tablet's SQLite file made by db/make-tablet-db: the client's tables with the shared column
// lists, booleans as 'True'/'False', the seed rows the client reads, and the statements the client
// sends in tablet form.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/Password.h"
#include "tests/db/Columns.h"
#include "tests/support/TestDb.h"

namespace solvane::test {
namespace {

namespace fs = std::filesystem;

class TabletDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "solvane-tablet-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        hash_ = platform::HashPassword("tablet-test");
        path_ = MakeTabletDb(dir_, hash_);
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    }
    void TearDown() override {
        if (db_) sqlite3_close(db_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string Scalar(const std::string& sql) {
        auto r = Rows(sql);
        return r.empty() ? "" : r.front().substr(0, r.front().find('|'));
    }
    int Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }

    std::string dir_, path_, hash_;
    sqlite3* db_ = nullptr;
};

TEST_F(TabletDbTest, HoldsTheClientsTablesWithTheSharedColumns) {
    std::set<std::string> expected, actual;
    for (const auto& t : SharedTables()) {
        if (!t.client) continue;
        expected.insert(t.table);
        std::string want, got;
        for (const auto& c : t.columns) want += (want.empty() ? "" : ",") + c;
        for (const auto& r :
             Rows("SELECT name FROM pragma_table_info('" + t.table + "') ORDER BY cid"))
            got += (got.empty() ? "" : ",") + r;
        // Same spelling as the shared schema: the client reads result columns by exact name.
        EXPECT_EQ(got, want) << t.table;
    }
    for (const auto& r : Rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
        actual.insert(r);
    // and the file's own record of what the server has
    expected.insert("tbl_TabletSent");
    EXPECT_EQ(actual, expected);
}

TEST_F(TabletDbTest, FileIsTheOwnersOnly) {
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "patients and their password hashes";
}

TEST_F(TabletDbTest, BooleansAreTrueFalseTexts) {
    EXPECT_EQ(Rows("SELECT AdminFlg, TrainerFlg, Deleted, typeof(AdminFlg), Passwd FROM mst_User "
                   "WHERE LoginID = 'admin'"),
              (std::vector<std::string>{"True|False|False|text|" + hash_}));
    // Every boolean column of the seed rows holds exactly 'True' or 'False'.
    EXPECT_EQ(
        Scalar("SELECT count(*) FROM mst_Training WHERE GroupFlg NOT IN ('True', 'False')"
               " OR CountFlg NOT IN ('True', 'False') OR ResultTimeFlg NOT IN ('True', 'False')"),
        "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_TrainingPara WHERE Deleted <> 'False'"), "0");
    // A row written without its flags takes 'False'.
    ASSERT_EQ(Exec("INSERT INTO mst_TrainingGroup (TrainingGroupID, Name) VALUES (90, 'x')"),
              SQLITE_OK);
    EXPECT_EQ(Rows("SELECT Used, Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 90"),
              (std::vector<std::string>{"False|False"}));
}

TEST_F(TabletDbTest, CarriesTheSeedRowsTheClientReads) {
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_Training"), "22");
    EXPECT_EQ(Scalar("SELECT TrainingName FROM mst_Training WHERE TrainingID = 19"), "かなひろい");
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_UserStatus WHERE UserID = 1"), "1");
    EXPECT_GT(std::stoi(Scalar("SELECT count(*) FROM mst_TrainingPara")), 0);
    EXPECT_GT(std::stoi(Scalar("SELECT count(*) FROM mst_TrainingGroupDetail")), 0);
}

TEST_F(TabletDbTest, RunsTheClientsStatementsInTabletForm) {
    // Numbering over no rows, the tablet clock, boolean conditions as the driver rewrites them.
    EXPECT_EQ(Rows("SELECT COALESCE(MAX(HistoryNo), 0)+1 AS No, length(strftime('%Y%m%d', "
                   "datetime('now', 'localtime')))"
                   " FROM tbl_TrainingHistory WHERE UserID = 1"),
              (std::vector<std::string>{"1|8"}));
    ASSERT_EQ(Exec("INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                   "HistoryNo, TrainingID,"
                   " GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, Kind2, "
                   "Level, Speed, Count,"
                   " Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, ResultTime, "
                   "ResultAnswer,"
                   " ResultUnAnswer, ResultNotAnswer) VALUES (1, '20240101', '090500', 1, 2, 0, 0, "
                   "0, 0, 0, 0, 1, 1,"
                   " 10, 0, 0, 0, 0, 66.666667, 1000, 7, 0, 3)"),
              SQLITE_OK);
    EXPECT_EQ(
        Rows("SELECT ResultMark, typeof(ResultMark) FROM tbl_TrainingHistory WHERE UserID = 1"),
        (std::vector<std::string>{"66.666667|real"}));
    // The same key twice fails here too.
    EXPECT_EQ(Exec("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo) VALUES (1, 1)"),
              SQLITE_CONSTRAINT);
    EXPECT_EQ(Exec("INSERT INTO mst_User (UserID, LoginID) VALUES (2, 'admin')"),
              SQLITE_CONSTRAINT);
    EXPECT_EQ(Rows("SELECT u.UserID, COALESCE(f.No, 0) AS No FROM mst_User AS u LEFT JOIN "
                   "mst_Fingerprint AS f"
                   " ON u.UserID = f.UserID WHERE u.Deleted = 'False' ORDER BY u.FamilyNameKana, "
                   "u.NameKana"),
              (std::vector<std::string>{"1|0"}));
}

TEST(TabletDbMaker, RefusesAPlainPasswordAndKeepsTheOldFile) {
    std::string tmpl = (fs::temp_directory_path() / "solvane-tablet-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    const std::string path = MakeTabletDb(dir, platform::HashPassword("first"));
    const auto size = fs::file_size(path);
    const std::string plain = "secret\n";
    EXPECT_NE(RunProgram({DbDir() + "/make-tablet-db", "--seed", dir}, nullptr, &plain), 0);
    EXPECT_EQ(fs::file_size(path), size);
    // Only the one file is left behind: no half-written temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A second run replaces the file in place.
    EXPECT_EQ(MakeTabletDb(dir, platform::HashPassword("second")), path);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace solvane::test
