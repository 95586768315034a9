// The tablet's file as the administrator makes it (solvane-admin tablet make, the program behind
// db/make-tablet-db), from a cluster of the test's own: the file the client opens in tablet mode,
// never written through a link someone planted, the rows the import left out told, and names
// that carry quotes, SQL or shell words taken as they are.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin/Adminrun.h"
#include "client/Sqlite3ex.h"
#include "manager/tablet/Tabletfile.h"
#include "tests/admin/AdminCluster.h"

namespace fs = std::filesystem;

namespace {

using admintest::ReadText;
using admintest::WriteText;

class AdminTablet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/solvane-admintablet-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ::chmod(root_.c_str(), 0755);  // the server's account passes through to its cluster
        var_ = root_ + "/var";
        fs::create_directories(var_);
        ::chmod(var_.c_str(), 0711);
        port_ = std::to_string(53000 + ::getpid() % 3000);
        // The maker finds the server as on the server machine: var/pg/port and var/pgpass.
        for (const char* v : {"PGHOST", "PGPORT", "PGUSER", "PGPASSFILE", "PGSSLROOTCERT"})
            ::unsetenv(v);
        std::string error;
        ASSERT_TRUE(admintest::MakeCluster(var_, port_, &started_, &error)) << error;
        Sql("INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES (1, 'A', "
            "'あおば苑')");
        AddPerson(10, "山田", "花子");
    }

    static void TearDownTestSuite() {
        if (started_) Admin({"cluster", "stop", var_ + "/pg"});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static admin::CToolResult Admin(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), SOLVANE_ADMIN);
        return admin::RunTool(args, input);
    }

    // The maker as the README gives it: db/make-tablet-db FOLDER.
    static admin::CToolResult Make(const std::string& folder, bool discard = false,
                                   const std::string& database = "velmora") {
        std::vector<std::string> argv{std::string(SOLVANE_SOURCE_DIR) + "/db/make-tablet-db"};
        if (discard) argv.push_back("--discard-unsent");
        for (const std::string& a : {std::string("--database"), database, folder})
            argv.push_back(a);
        return admin::RunTool(argv);
    }

    static std::string Sql(const std::string& sql, const std::vector<std::string>& params = {}) {
        admin::CInstallation at;
        at.Var = var_;
        admin::CDbLink su = admin::SuperuserLink(at, "velmora");
        std::vector<std::vector<std::string>> rows;
        EXPECT_TRUE(su.Exec(sql, params, &rows)) << sql << ": " << su.Error();
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }

    static void AddPerson(int id, const std::string& family, const std::string& name) {
        Sql("INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
            "NameKana, FamilyName, Name, Birthday, Sex, SchoolEducation, DominantHand) VALUES "
            "($1, $2, '', 1, 'カナ', 'カナ', $3, $4, '19400315', 2, 1, 1)",
            {std::to_string(id), "login" + std::to_string(id), family, name});
    }

    // A folder of this account's own for a file.
    std::string Folder(const std::string& name = "") {
        const std::string d = root_ + "/" + std::to_string(++made_) + name;
        fs::create_directories(d);
        ::chmod(d.c_str(), 0700);
        return d;
    }

    static std::string FileScalar(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        std::string v = "(no file)";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            v = "(no row)";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                v = t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }

    static inline std::string root_, var_, port_;
    static inline bool started_ = false;
    static inline int made_ = 0;
};

// The file made from the server (0600) opens in the client's tablet mode (its driver, its own
// way of opening the file) with the server's people in it, and the manager's import takes it as
// this installation's file with nothing to bring back.
TEST_F(AdminTablet, TheMadeFileOpensInTheClientsTabletMode) {
    // Into a folder such as var/, which the server's account passes through: it keeps its mode.
    const std::string dir = Folder();
    ::chmod(dir.c_str(), 0711);
    const admin::CToolResult r = Make(dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir + "/velmora.db\n");
    const std::string path = dir + "/velmora.db";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0711u);
    EXPECT_EQ(client::CheckTabletFile(path), client::TabletFileState::Ready);

    client::CLibSQLite3Database db;
    db.DatabaseName = dir + "/velmora";
    ASSERT_TRUE(db.TryConnect());
    client::CLibSQLite3ExQuery q;
    q.Database = &db;
    q.SQL.Add("SELECT FamilyName, Name FROM mst_User WHERE UserID = $1 AND Deleted = false");
    q.Params.Add(10);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString("FamilyName") + q.FieldAsString("Name"), "山田花子");
    q.Close();
    db.Disconnect();

    manager::CTabletFile file;
    file.Open(path);
    EXPECT_EQ(file.Installation(), Sql("SELECT InstallationID FROM mst_Installation"));
    EXPECT_TRUE(file.ReadUnsent().empty());
}

// A link planted under the file's name, by this account or by another in a shared (sticky)
// folder, to a file or to where one would be made: the maker refuses, the link's target is
// untouched (or never made), and with --discard-unsent the link is at most replaced, never
// written through.
TEST_F(AdminTablet, APlantedLinkUnderTheFilesNameIsRefusedAndTheOtherFileUntouched) {
    const struct {
        const char* what;
        bool shared, dangling, discard;
    } cases[] = {
        {"another account's link in a shared folder", true, false, false},
        {"another account's link, told to discard", true, false, true},
        {"a link to where a file would be made", false, true, false},
        {"a link of this account's, told to discard", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = Folder();
        if (c.shared) ::chmod(dir.c_str(), 01777);
        const std::string victim = Folder() + "/theirs";
        if (!c.dangling) WriteText(victim, "their own\n", 0644);
        const std::string link = dir + "/velmora.db";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        if (c.shared) {
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
            if (!c.dangling) {
                ASSERT_EQ(::chown(victim.c_str(), 65534, 65534), 0);
            }
        }

        const admin::CToolResult r = Make(dir, c.discard);
        if (c.dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "nothing made through it";
        } else {
            EXPECT_EQ(ReadText(victim), "their own\n");
        }
        if (!c.discard) {
            EXPECT_EQ(r.Status, 1) << r.Err;
            EXPECT_NE(r.Err.find("シンボリックリンク"), std::string::npos) << r.Err;
        }
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        if (!c.discard) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "left as it was";
        } else if (!c.shared) {
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link replaced by the new file";
        }
        // A shared folder's link told to discard: replaced where the sticky folder lets this
        // account (root) replace it, else refused; never written through (above).
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename(), "velmora.db") << "no temporary left behind";
    }
}

// Rows the import brought back and left out, each with its reason: named per person with the
// reason when the file is made again, which then goes ahead (they are not waiting to be sent).
TEST_F(AdminTablet, RowsTheImportLeftOutAreToldWhenTheFileIsMadeAgain) {
    const std::string dir = Folder(), path = dir + "/velmora.db";
    ASSERT_EQ(Make(dir).Status, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                           "HistoryNo, TrainingID, ResultTime, ResultAnswer) VALUES (10, "
                           "'20991201', '090000', 1, 4, 3000, 8)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        manager::CTabletFile file;
        file.Open(path);
        file.RecordSent({}, {{"run", 10, 1, 0, "今日より後の日付のため取り込みませんでした"}});
    }
    const admin::CToolResult r = Make(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("「タブレット取込」が取り込まなかった記録"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("山田 花子（ユーザーID 10）: トレーニング結果 1 件\n      "
                         "今日より後の日付のため取り込みませんでした"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("失われます"), std::string::npos) << r.Err;
    EXPECT_EQ(FileScalar(path, "SELECT COUNT(*) FROM tbl_TrainingHistory"), "0")
        << "the new file is the server's";
}

// Names that carry quotes, SQL, shell words or line breaks: a person's names copied as they
// are, a folder of such a name made and written, a database of such a name refused in words
// with nothing written.
TEST_F(AdminTablet, HostileNamesAreTakenAsTheyAre) {
    const struct {
        int id;
        const char* family;
        const char* name;
    } people[] = {
        {20, "x'); DROP TABLE mst_User; --", "Robert\""},
        {21, "true", "$(touch /tmp/solvane-admintablet-pwned)"},
        {22, "改\n行", "%s%n\\"},
    };
    for (const auto& p : people) AddPerson(p.id, p.family, p.name);
    const char* folders[] = {"-rf", " a b ", "q'\"`$(touch x)`", "new\nline", ";&|"};
    for (const char* f : folders) {
        SCOPED_TRACE(f);
        const std::string dir = Folder() + "/" + f;
        const admin::CToolResult r = Make(dir);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string path = dir + "/velmora.db";
        for (const auto& p : people)
            EXPECT_EQ(FileScalar(path,
                                 "SELECT FamilyName || '|' || Name FROM mst_User WHERE "
                                 "UserID = " +
                                     std::to_string(p.id)),
                      std::string(p.family) + "|" + p.name);
    }
    EXPECT_FALSE(fs::exists("/tmp/solvane-admintablet-pwned"));

    const std::string dir = Folder();
    const admin::CToolResult r = Make(dir, false, "velmora' OR '1'='1");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("データベース「velmora' OR '1'='1」を読み込めません"), std::string::npos)
        << r.Err;
    EXPECT_TRUE(fs::is_empty(dir));
    for (const auto& p : people)
        Sql("DELETE FROM mst_User WHERE UserID = $1", {std::to_string(p.id)});
}

}  // namespace
