// The tablet's SQLite file made by db/make-tablet-db: the client's tables with the shared column
// lists, booleans as 'True'/'False', the seed rows the client reads, and the statements the client
// sends in tablet form.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "admin/Messages.h"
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

// make-tablet-db writes patients and their password hashes: through the tools' file layer, by
// the same rules as the programs' (a folder on the path another account may change refuses the
// write; a link, a pipe or another account's file in the file's place is never read).
TEST(TabletDbMaker, WritesOnlyWhereNoOtherAccountMayChangeTheFolderAndReadsOnlyItsOwnFile) {
    std::string tmpl = (fs::temp_directory_path() / "solvane-tablet-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string root = tmpl, hostile = root + "/hostile", out = hostile + "/out";
    fs::create_directories(out);
    ASSERT_EQ(chmod(out.c_str(), 0700), 0);
    const std::string hash = platform::HashPassword("first");
    // Its exit status and what it said.
    auto make = [&](const std::string& dir, std::string* said) {
        const std::string cmd = "printf '%s\\n' '" + hash + "' | " + DbDir() +
                                "/make-tablet-db --seed " + dir + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        said->clear();
        while (size_t n = fread(buf, 1, sizeof buf, p)) said->append(buf, n);
        const int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    auto acl = [](const std::string& path, uint16_t tag) {
        struct Entry {
            uint16_t tag, perm;
            uint32_t id;
        };
        std::vector<Entry> e = {{0x01, 7, 0xFFFFFFFF},
                                {tag, 7, 65534},
                                {0x04, 0, 0xFFFFFFFF},
                                {0x10, 7, 0xFFFFFFFF},
                                {0x20, 0, 0xFFFFFFFF}};
        std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        std::string blob("\x02\0\0\0", 4);
        for (const Entry& x : e) blob.append(reinterpret_cast<const char*>(&x), sizeof x);
        return setxattr(path.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0) == 0;
    };
    const struct {
        const char* what;
        bool needsRoot;
        std::function<bool()> make;
    } folders[] = {
        {"writable by others", false, [&] { return chmod(hostile.c_str(), 0777) == 0; }},
        {"another account's", true, [&] { return chown(hostile.c_str(), 65534, 65534) == 0; }},
        {"another account's ACL entry", false, [&] { return acl(hostile, 0x02); }},
        {"an ACL entry of another account's group", false, [&] { return acl(hostile, 0x08); }},
        {"another account's primary group", true,
         [&] {
             return chown(hostile.c_str(), geteuid(), 65534) == 0 &&
                    chmod(hostile.c_str(), 0775) == 0;
         }},
    };
    std::string said;
    for (const auto& f : folders) {
        SCOPED_TRACE(f.what);
        if (f.needsRoot && geteuid() != 0) continue;
        ASSERT_TRUE(f.make());
        EXPECT_NE(make(out, &said), 0) << said;
        EXPECT_NE(said.find("「" + hostile + "」"), std::string::npos) << said;
        EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
        removexattr(hostile.c_str(), "system.posix_acl_access");
        ASSERT_EQ(chown(hostile.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    // What stands in the file's place is never read: a pipe (no hang), a link, another's file.
    const std::string target = out + "/velmora.db", victim = root + "/victim.db";
    ASSERT_EQ(MakeTabletDb(root, hash), root + "/velmora.db");
    fs::rename(root + "/velmora.db", victim);
    const auto victimSize = fs::file_size(victim);
    const struct {
        const char* what;
        bool needsRoot;
        std::function<bool()> make;
        const char* reason;
    } places[] = {
        {"a named pipe", false, [&] { return mkfifo(target.c_str(), 0600) == 0; },
         "普通のファイルではなく"},
        {"a link", false, [&] { return symlink(victim.c_str(), target.c_str()) == 0; },
         "シンボリックリンク"},
        {"another account's file", true,
         [&] {
             fs::copy_file(victim, target);
             return chown(target.c_str(), 65534, 65534) == 0;
         },
         "別のアカウントのファイル"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        if (p.needsRoot && geteuid() != 0) continue;
        ASSERT_TRUE(p.make());
        EXPECT_NE(make(out, &said), 0) << said;
        EXPECT_NE(said.find(p.reason), std::string::npos) << said;
        EXPECT_EQ(fs::file_size(victim), victimSize);
        fs::remove(target);
    }
    EXPECT_EQ(make(out, &said), 0) << said;
    fs::remove_all(root);
}

}  // namespace
}  // namespace solvane::test

namespace solvane::test {

namespace {

// A line of Japanese: some kana or kanji, and no English words beyond the programs' and tools' own
// names and the options a carer types; what it quotes, paths and table names aside.
bool ReadsAsJapanese(const std::string& text, std::string* foreign) {
    // What it quotes (「…」), paths and table names are not its own words.
    std::string rest =
        std::regex_replace(text, std::regex("「[^」]*」|\\S*/\\S*|(mst|tbl)_\\w+"), " ");
    static const std::set<std::string> own = {
        "ZENTManager", "PostgreSQL", "SQLite", "psql",  "make",  "tablet", "discard", "unsent",
        "database",    "seed",       "INSERT", "argon", "Argon", "admin",  "mst",     "tbl"};
    const std::regex ascii("[A-Za-z]{3,}");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), ascii);
         it != std::sregex_iterator(); ++it)
        if (!own.count(it->str())) {
            *foreign = it->str();
            return false;
        }
    // Some kana or kanji: UTF-8 lead bytes of U+3040..U+9FFF.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xE3 && c <= 0xE9) return true;
    }
    *foreign = "(no Japanese)";
    return false;
}

// The longest piece of fixed text of a message's first line: what shows it was said.
std::string Sample(admin::Msg id) {
    const std::string text = admin::RawText(id);
    const std::string first = text.substr(0, text.find('\n'));
    static const std::regex value("\\{[0-9]+\\}");
    std::string best;
    for (auto it = std::sregex_token_iterator(first.begin(), first.end(), value, -1);
         it != std::sregex_token_iterator(); ++it)
        if (const std::string piece = *it; piece.size() > best.size()) best = piece;
    return best;
}

}  // namespace

// Everything make-tablet-db can say, from the administration program's catalogue: each one is
// caused here, as a carer or the set-up would meet it, and reads as Japanese. A message added to
// the tool's part of the catalogue without a case here fails the test.
TEST(TabletDbMaker, EveryMessageItGivesIsJapanese) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    const std::string tool = DbDir() + "/make-tablet-db";
    // The tool's messages are the catalogue's from TabletUsage to TabletSqliteOther. SQLite's
    // reasons beyond a failed write (a full disk, a file in use, read only, not opened, any
    // other) and a server's failure on a statement cannot be brought about from outside.
    const std::set<admin::Msg> unreachable = {
        admin::Msg::TabletServerFault,    admin::Msg::TabletSqliteDamaged,
        admin::Msg::TabletSqliteBusy,     admin::Msg::TabletSqliteReadOnly,
        admin::Msg::TabletSqliteCantOpen, admin::Msg::TabletSqliteFull,
        admin::Msg::TabletSqliteOther};
    std::set<admin::Msg> keys;
    for (int i = static_cast<int>(admin::Msg::TabletUsage);
         i <= static_cast<int>(admin::Msg::TabletSqliteOther); ++i)
        if (!unreachable.count(static_cast<admin::Msg>(i))) keys.insert(static_cast<admin::Msg>(i));

    std::string tmpl = (fs::temp_directory_path() / "solvane-tablet-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string root = tmpl;
    FreshDatabase server("tabletwords");
    ASSERT_TRUE(server.exec(
        "INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES (1, 'A', "
        "'あおば苑');"
        "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, NameKana, "
        "FamilyName, Name, Birthday, Sex, SchoolEducation, DominantHand) VALUES (10, 'yamada', '', "
        "1, 'ヤマダ', 'ハナコ', '山田', '花子', '19400315', 2, 1, 1)"));
    const std::string hash = platform::HashPassword("words") + "\n";
    const std::string appUser = "PGUSER=" + Env("SOLVANE_PG_APPUSER", "velmora");
    int n = 0;
    auto fresh = [&] {
        const std::string d = root + "/" + std::to_string(++n);
        fs::create_directories(d);
        chmod(d.c_str(), 0700);
        return d;
    };
    // The program over an installation of its own schema and seed files: its argument list.
    auto copyOfTool = [&](const std::string& schema, const std::string& seed) {
        const std::string d = fresh();
        fs::create_directories(d + "/db");
        auto put = [&](const std::string& name, const std::string& text) {
            if (text == "*") {
                fs::copy_file(DbDir() + "/" + name, d + "/db/" + name);
            } else {
                std::ofstream(d + "/db/" + name) << text;
            }
            chmod((d + "/db/" + name).c_str(), 0600);
        };
        put("schema.sql", schema);
        put("seed.sql", seed);
        return std::vector<std::string>{"SOLVANE_ROOT=" + d, SOLVANE_ADMIN, "tablet", "make"};
    };
    auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    };
    // A file made from the server with one run the tablet recorded since.
    auto withUnsentRun = [&](bool leftOut) {
        const std::string d = fresh();
        MakeTabletDbFrom(d, server.name());
        sqlite3* f = nullptr;
        EXPECT_EQ(sqlite3_open((d + "/velmora.db").c_str(), &f), SQLITE_OK);
        std::string sql =
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
            "TrainingID, ResultTime, ResultAnswer) VALUES (10, '20261201', '090000', 1, 4, 3000, "
            "8);";
        if (leftOut)
            sql +=
                "CREATE TABLE tbl_TabletLeftOut (Kind TEXT NOT NULL, UserID INTEGER NOT NULL, "
                "LocalNo INTEGER NOT NULL, LocalSub INTEGER NOT NULL, Reason TEXT DEFAULT '', "
                "PRIMARY KEY (Kind, UserID, LocalNo, LocalSub)); INSERT INTO tbl_TabletLeftOut "
                "VALUES ('run', 10, 1, 0, '今日より後の日付のため取り込みませんでした');";
        EXPECT_EQ(sqlite3_exec(f, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(f);
        return d;
    };
    // A file holding a run the tablet recorded, whose table of people is damaged (its first page
    // overwritten): the run can be read, the people cannot.
    auto damaged = [&] {
        const std::string d = withUnsentRun(false), path = d + "/velmora.db";
        sqlite3* f = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &f), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(f,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                           "sqlite_master WHERE name = 'mst_User'",
                           -1, &st, nullptr);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const long at = (sqlite3_column_int64(st, 0) - 1) * sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(f);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(at);
        file << std::string(64, '\xff');
        return d;
    };
    auto garbage = [&] {
        const std::string d = fresh();
        std::ofstream(d + "/velmora.db") << "これはタブレットのファイルではありません";
        chmod((d + "/velmora.db").c_str(), 0600);
        return d;
    };
    // The tool's argument list after "env", its standard input, its exit status and what it
    // says.
    struct Case {
        std::vector<admin::Msg> says;
        std::function<std::vector<std::string>()> args;
        std::string input;
        int status;
    };
    auto from = [&](std::vector<std::string> extra, bool discard = false) {
        std::vector<std::string> a{appUser, tool};
        if (discard) a.push_back("--discard-unsent");
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    using admin::Msg;
    const std::vector<Case> cases = {
        {{Msg::TabletUsage},
         [&] {
             return std::vector<std::string>{tool, "--bogus"};
         },
         "",
         1},
        {{Msg::TabletSchemaLine},
         [&] {
             return with(
                 copyOfTool("CREATE TABLE mst_User (\n  UserID integer,\n  odd words here\n);\n",
                            "*"),
                 {"--seed", fresh()});
         },
         hash,
         1},
        {{Msg::TabletSchemaMissing},
         [&] {
             return with(copyOfTool("", "*"), {"--seed", fresh()});
         },
         hash,
         1},
        {{Msg::TabletSeedUnterminated},
         [&] {
             return with(copyOfTool("*", "INSERT INTO mst_User VALUES (1,\n"), {"--seed", fresh()});
         },
         hash,
         1},
        {{Msg::TabletAdminHash},
         [&] {
             return std::vector<std::string>{tool, "--seed", fresh()};
         },
         "secret\n",
         1},
        {{Msg::TabletFolder},
         [&] {
             const std::string d = fresh() + "/open";
             fs::create_directories(d);
             chmod(d.c_str(), 0777);
             return std::vector<std::string>{tool, "--seed", d + "/out"};
         },
         hash,
         1},
        {{Msg::TabletWrite, Msg::TabletSqliteIo},
         [&] {
             return std::vector<std::string>{"sh", "-c",     "ulimit -f 16; exec \"$0\" \"$@\"",
                                             tool, "--seed", fresh()};
         },
         hash,
         1},
        {{Msg::TabletServer, Msg::TabletNoDatabase},
         [&] {
             return from({"--database", "no_such_database", fresh()});
         },
         "",
         1},
        {{Msg::TabletUnreadable},
         [&] {
             return from({"--database", server.name(), garbage()});
         },
         "",
         1},
        {{Msg::TabletUnreadable, Msg::TabletDamaged},
         [&] {
             return from({"--database", server.name(), damaged()});
         },
         "",
         1},
        {{Msg::TabletReplacingUnreadable},
         [&] {
             return from({"--database", server.name(), garbage()}, true);
         },
         "",
         0},
        {{Msg::TabletUnsent, Msg::TabletRecords},
         [&] {
             return from({"--database", server.name(), withUnsentRun(false)});
         },
         "",
         1},
        {{Msg::TabletDiscarding},
         [&] {
             return from({"--database", server.name(), withUnsentRun(false)}, true);
         },
         "",
         0},
        {{Msg::TabletLeftOut},
         [&] {
             return from({"--database", server.name(), withUnsentRun(true)});
         },
         "",
         0},
        {{Msg::TabletNotShown, Msg::TabletReason},
         [&] {
             // A name the client could not show, as an older installation may hold one.
             EXPECT_TRUE(server.exec(
                 "UPDATE mst_User SET FamilyName = '山田〓' WHERE UserID = 10; CREATE OR REPLACE "
                 "FUNCTION public.sjis_ok(t text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$ "
                 "SELECT t IS NULL OR position('〓' IN t) = 0 $$"));
             return from({"--database", server.name(), fresh()});
         },
         "",
         0},
        {{Msg::TabletCopied},
         [&] {
             return from({"--database", server.name(), fresh()});
         },
         "",
         0},
    };
    std::set<admin::Msg> caused;
    for (const Case& c : cases) {
        SCOPED_TRACE(admin::RawText(c.says.front()));
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>&1", "env"};
        for (const std::string& a : c.args()) argv.push_back(a);
        std::string said;
        const int status = RunProgram(argv, &said, c.input.empty() ? nullptr : &c.input);
        EXPECT_EQ(status, c.status) << said;
        for (const admin::Msg m : c.says) {
            const std::string sample = Sample(m);
            if (said.find(sample) != std::string::npos) caused.insert(m);
            EXPECT_NE(said.find(sample), std::string::npos) << "not said: " << sample << "\n"
                                                            << said;
        }
        std::istringstream out(said);
        for (std::string line; std::getline(out, line);) {
            if (line.rfind(root, 0) == 0) continue;  // the path it made, on standard output
            std::string foreign;
            EXPECT_TRUE(ReadsAsJapanese(line, &foreign)) << "「" << foreign << "」 in: " << line;
        }
    }
    for (const admin::Msg k : keys)
        EXPECT_TRUE(caused.count(k)) << "no case causes " << admin::RawText(k);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace solvane::test
