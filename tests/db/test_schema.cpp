// The shared schema as loaded into PostgreSQL: tables and columns, keys, the spellings the programs
// use, the writers' column lists, timezone and the SJIS connection.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/db/Columns.h"
#include "tests/db/PgFixture.h"

namespace solvane::test {
namespace {

// The tests write rows under fixed keys and some of those keys recur: UserID 95, for one, is
// inserted by both upgrade tests. Each test therefore has to start from a database that holds the
// seeded rows and nothing from another test. State and ExecState are compared with an empty string
// for success and with a five-character SQLSTATE for an expected failure.
class SchemaTest : public PgFixture {};

TEST_F(SchemaTest, EveryTableHasItsColumnsInOrderAndAPrimaryKey) {
    std::set<std::string> expected;
    for (const auto& t : SharedTables()) {
        // PostgreSQL folds unquoted names to lower case and the catalog stores them that way, so
        // names are lowered before they are compared with it.
        expected.insert(Lower(t.table));
        std::string want;
        // Joins the columns in the form string_agg gives: UserID, HistoryNo becomes
        // "userid,historyno". A missing, extra, renamed or reordered column changes the string and
        // fails the comparison.
        for (const auto& c : t.columns) want += (want.empty() ? "" : ",") + Lower(c);
        EXPECT_EQ(Scalar("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                         "information_schema.columns"
                         " WHERE table_schema = 'public' AND table_name = '" +
                         Lower(t.table) + "'"),
                  want)
            << t.table;
        // The cast to regclass reads the name as an SQL identifier and folds its case, so t.table
        // can go in unlowered here. A table has at most one constraint of type 'p', so the count
        // is 1 or 0.
        EXPECT_EQ(Scalar("SELECT count(*) FROM pg_constraint WHERE contype = 'p' AND conrelid = '" +
                         t.table + "'::regclass"),
                  "1")
            << t.table << " has no primary key";
    }
    // Nothing beyond the shared tables.
    std::set<std::string> actual;
    // information_schema.tables lists views as well as tables, so a view added to the public
    // schema would also have to appear in SharedTables().
    for (const auto& r :
         Rows("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"))
        actual.insert(r);
    EXPECT_EQ(actual, expected);
}

TEST_F(SchemaTest, ColumnKindsFollowTheTables) {
    // Only integer, text, boolean and the one real score column.
    EXPECT_EQ(Rows("SELECT DISTINCT data_type FROM information_schema.columns WHERE table_schema = "
                   "'public'"
                   " ORDER BY 1"),
              (std::vector<std::string>{"boolean", "double precision", "integer", "text"}));
    // Both halves are pinned: the type list above allows double precision, and this query ties it
    // to a single column. A second floating-point column would add an entry and fail here.
    EXPECT_EQ(Rows("SELECT table_name || '.' || column_name FROM information_schema.columns"
                   " WHERE table_schema = 'public' AND data_type = 'double precision'"),
              (std::vector<std::string>{"tbl_traininghistory.resultmark"}));
    // The group history has a column of the same name but of a different type, so a change to one
    // ResultMark must not be carried over to the other.
    EXPECT_EQ(Scalar("SELECT data_type FROM information_schema.columns WHERE table_name = "
                     "'tbl_traininggrouphistory'"
                     " AND column_name = 'resultmark'"),
              "integer");
}

TEST_F(SchemaTest, InsertingAnExistingKeyFails) {
    // These rows are the ones several statements below collide with, hence ASSERT: if one were not
    // stored, its duplicate would be accepted and the later failure would mislead. The remaining
    // duplicates collide with seeded rows.
    ASSERT_EQ(State("INSERT INTO mst_User (UserID, LoginID) VALUES (500, 'dup500')"), "");
    ASSERT_EQ(
        State("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, TrainingID) VALUES (500, 1, 2)"),
        "");
    ASSERT_EQ(
        State("INSERT INTO tbl_TrainingGroupHistory (UserID, GroupHistoryNo) VALUES (500, 1)"), "");
    ASSERT_EQ(State("INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID) VALUES "
                    "(500, 13, 0)"),
              "");
    ASSERT_EQ(State("INSERT INTO tbl_WriteTestHistory (No, UserID) VALUES (1, 500)"), "");
    ASSERT_EQ(
        State("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (500, 1, '0F')"),
        "");

    // The non-key values often differ from the stored row, which shows what the key consists of.
    // Training history (500, 1) is taken even with TrainingID 5 instead of 2. For
    // tbl_WriteTestHistory the number alone is the key: No 1 is refused for user 501 although user
    // 500 holds it.
    const char* duplicates[] = {
        "INSERT INTO mst_User (UserID, LoginID) VALUES (500, 'other')",
        "INSERT INTO mst_User (UserID, LoginID) VALUES (501, 'dup500')",  // LoginID taken under
                                                                          // another UserID
        "INSERT INTO mst_User (UserID, LoginID) VALUES (502, 'admin')",   // the seeded account's
                                                                          // LoginID
        "INSERT INTO mst_UserStatus (UserID) VALUES (1)",
        "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (0, 'x')",
        "INSERT INTO mst_CdName (CodeGroup, Code, Name) VALUES ('SEX', 1, 'x')",
        "INSERT INTO mst_Training (TrainingID) VALUES (26)",
        "INSERT INTO mst_TrainingPara (TrainingID, ParaAttribute, No) VALUES (4, 1, 7)",
        "INSERT INTO mst_TrainingGroup (TrainingGroupID) VALUES (1)",
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo) VALUES (1, 1)",
        "INSERT INTO mst_WriteTest (WriteTestID) VALUES (2)",
        "INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, TrainingID) VALUES (500, 1, 5)",
        "INSERT INTO tbl_TrainingGroupHistory (UserID, GroupHistoryNo) VALUES (500, 1)",
        "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID) VALUES (500, 13, 0)",
        "INSERT INTO tbl_WriteTestHistory (No, UserID) VALUES (1, 501)",
        "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (500, 1, 'A0')",
    };
    // 23505 is unique_violation. Comparing the exact code keeps another error, such as a missing
    // table or a NULL in a required column, from passing as a duplicate.
    for (const char* sql : duplicates) EXPECT_EQ(State(sql), "23505") << sql;

    // Other users and other numbers of the same user are free.
    EXPECT_EQ(State("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo) VALUES (501, 1)"), "");
    EXPECT_EQ(State("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo) VALUES (500, 2)"), "");
}

TEST_F(SchemaTest, AFailedTransactionLeavesNothing) {
    // BEGIN, the inserts and COMMIT have to travel over one connection, otherwise they would not
    // belong to the same transaction.
    ASSERT_EQ(State("BEGIN"), "");
    ASSERT_EQ(State("INSERT INTO mst_User (UserID, LoginID) VALUES (600, 'first')"), "");
    // User 601 is a free key, but the LoginID belongs to the seeded account. The error aborts the
    // whole transaction, including the valid insert of user 600 before it.
    EXPECT_EQ(State("INSERT INTO mst_User (UserID, LoginID) VALUES (601, 'admin')"), "23505");
    State("COMMIT");  // the server turns the aborted transaction's COMMIT into a rollback
    // This can only be asked after the COMMIT has ended the transaction, because an aborted one
    // refuses further queries. A count of 1 would mean that user 600 survived.
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_User WHERE UserID IN (600, 601)"), "0");
}

TEST_F(SchemaTest, NamesMatchInEverySpellingTheProgramsUse) {
    // The spellings differ only in letter case, as in FingerPrint and Fingerprint or SortNO and
    // SortNo. They meet in one name because unquoted identifiers are folded; a table or column
    // created with a quoted mixed-case name would break these statements.
    const char* spellings[] = {
        "SELECT UserID, No, FingerPrintData FROM mst_FingerPrint",
        "SELECT f.UserID, f.FingerprintData FROM mst_Fingerprint f",
        "SELECT TrainingID FROM mst_Training ORDER BY SortNO",
        "SELECT TrainingID FROM mst_Training ORDER BY SortNo",
        "SELECT No FROM mst_TrainingPara ORDER BY SortNO",
        "SELECT TrainingGroupID FROM mst_TrainingGroup ORDER BY SortNo",
        "SELECT readingtext FROM mst_readingtext WHERE readingtextid = 1",
        "SELECT PhotoFile FROM mst_user WHERE UserID = 1",
        "SELECT USERID, LOGINID FROM MST_USER",
    };
    for (const char* sql : spellings) EXPECT_EQ(State(sql), "") << sql;
}

TEST_F(SchemaTest, TheProgramsInsertsSucceedWithTheirOwnColumnLists) {
    // The statements the client and manager write; columns they leave out take defaults.
    const char* inserts[] = {
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, GroupHistoryNo,"
        " TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, "
        "LoopCondition,"
        " LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer, ResultUnAnswer, "
        "ResultNotAnswer)"
        " VALUES (7, '20240101', '090500', 1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 10, 0, 0, 0, 0, "
        "66.666667, 12345, 7, 0, 3)",
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo, "
        "TrainingGroupID,"
        " TrainerUserID, TrainingSecond, ResultMark, BrainAge, Comment)"
        " VALUES (7, '20240101', '090500', 1, 0, 1, 1812, 0, 0, "
        "E'[--TeachStartStopTime--],09,05,00,09,35,12\\r\\n')",
        "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID, Date, Position)"
        " VALUES (7, 26, 3, 20240101, 120)",
        "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (7, 1, '0FA0')",
        "INSERT INTO mst_UserStatus (UserID, TrainerMessage, MessageRead, Logined, LoginDate, "
        "LoginTime)"
        " VALUES (7, '', 0, 0, 0, 0)",
        "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, AuthorKana, Title, Author, "
        "Note, LastDateTime, Used)"
        " VALUES (1, 1, '', '', 't', 'a', '', '20240101090500', true)",
        "INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (14, 1)",
        "INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (7, 5)",
        "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (1, 1)",
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, InstitutionID, "
        "ResultMark,"
        " TrainerUserID, Comment) VALUES (7, '20240101', 1, 1, 0, 27, 1, '')",
    };
    // Only success is checked here. The checks after the loop read back the rows for reading text
    // 1 and user 7, so those inserts have to stay in the list.
    for (const char* sql : inserts) EXPECT_EQ(State(sql), "") << sql;

    // A row written without the body or the flags reads back as empty text and false, never as
    // null.
    EXPECT_EQ(Scalar("SELECT ReadingText IS NOT NULL AND ReadingText = '' FROM mst_ReadingText "
                     "WHERE ReadingTextID = 1"),
              "t");
    // Leaves out Used, Deleted, Name2 and Note so that the next query sees their defaults.
    ASSERT_EQ(State("INSERT INTO mst_TrainingGroup (TrainingGroupID, Name) VALUES (50, 'm')"), "");
    // One NULL operand makes the whole || expression NULL, so this single result covers all four
    // columns: two flags cast to "false" and two empty strings that add nothing.
    EXPECT_EQ(Scalar("SELECT Used::text || Deleted::text || Name2 || Note FROM mst_TrainingGroup"
                     " WHERE TrainingGroupID = 50"),
              "falsefalse");
    // The mark comes back with the digits that were inserted, which an integer column would have
    // rounded to 67.
    EXPECT_EQ(Scalar("SELECT ResultMark FROM tbl_TrainingHistory WHERE UserID = 7"), "66.666667");
}

TEST_F(SchemaTest, HistoryLookupsHaveIndexes) {
    // Leading columns of the indexes on the history table.
    auto idx = Rows(
        "SELECT indexdef FROM pg_indexes WHERE tablename = 'tbl_traininghistory' ORDER BY "
        "indexname");
    // Searches the index definitions for the column list right after its opening parenthesis,
    // which pins the leading columns. "(trainingdate" is not found in "(userid, trainingdate)",
    // yet it is found in an index that starts with trainingdate and goes on with more columns.
    auto has = [&](const std::string& cols) {
        for (const auto& d : idx)
            if (d.find("(" + cols) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("userid, trainingid")) << "ranking look-up by user and training";
    EXPECT_TRUE(has("userid, trainingdate")) << "history by user and date";
    EXPECT_TRUE(has("trainingdate")) << "history by date";
    EXPECT_TRUE(has("userid, historyno")) << "primary key";
}

TEST_F(SchemaTest, CopiedDatabaseKeepsTheTemplateTimezone) {
    // Settings made with ALTER DATABASE are not copied when a database is created from a template,
    // so the copy has to be given its timezone separately. This test compares the two.
    const std::string templ = Env("SOLVANE_PG_TEMPLATE");
    PGconn* admin = db_->adminConnect();
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK);
    // setconfig is an array of name=value strings, and unnest turns it into one row per setting.
    // The name is lowered for the match because it may be stored as TimeZone; the value keeps its
    // own case.
    std::string set =
        QueryScalar(admin,
                    "SELECT cfg FROM pg_db_role_setting s JOIN pg_database d"
                    " ON d.oid = s.setdatabase, unnest(s.setconfig) cfg WHERE d.datname = '" +
                        templ + "' AND lower(cfg) LIKE 'timezone=%'");
    // Closed before the assertion on the result, since a failing ASSERT returns from the test at
    // once.
    PQfinish(admin);
    ASSERT_FALSE(set.empty()) << "the template has no timezone of its own";
    // Takes what follows the equals sign, so an entry such as TimeZone=Asia/Tokyo would be
    // compared as Asia/Tokyo with what a session in the copy reports.
    EXPECT_EQ(Scalar("SHOW timezone"), set.substr(set.find('=') + 1));
}

TEST_F(SchemaTest, TextReachesAnSjisClientAsCp932Bytes) {
    // The third argument sets the client encoding. The server then converts text as it sends it,
    // so the expected values below are raw bytes and not UTF-8 literals.
    PGconn* sjis = Connect(db_->name(), db_->appUser(), "SJIS");
    ASSERT_EQ(PQstatus(sjis), CONNECTION_OK) << PQerrorMessage(sjis);
    // 東京都, and the wave dash of "１～１００数え", which CP932 writes as 81 60.
    EXPECT_EQ(
        QueryScalar(sjis,
                    "SELECT Name FROM mst_CdName WHERE CodeGroup = 'PREFECTURE_ID' AND Code = 13"),
        "\x93\x8c\x8b\x9e\x93\x73");
    EXPECT_EQ(QueryScalar(sjis, "SELECT TrainingName FROM mst_Training WHERE TrainingID = 3"),
              "\x82\x50\x81\x60\x82\x50\x82\x4f\x82\x4f\x90\x94\x82\xa6");
    // Every seeded text converts (a character without an SJIS form would fail the whole query).
    EXPECT_EQ(
        ExecState(
            sjis,
            "SELECT * FROM mst_CdName, mst_Training t, mst_WriteTest, mst_Institution, mst_User"
            " WHERE t.TrainingID = 3"),
        "");
    // SELECT * makes the server convert each text value of the table on output. These two tables
    // are read on their own, as joining them to the product above would multiply its rows.
    EXPECT_EQ(ExecState(sjis, "SELECT * FROM mst_TrainingPara"), "");
    EXPECT_EQ(ExecState(sjis, "SELECT * FROM mst_TrainingGroup"), "");
    PQfinish(sjis);
}

// One character without an SJIS form would break every client statement that reads its row, so the
// database refuses it in every text column, whoever writes it.
TEST_F(SchemaTest, TextSjisCannotHoldIsRefusedInEveryTextColumn) {
    PGconn* app = db_->appConnect();
    // Takes the column list from the catalog, so a text column added to the schema later is
    // covered without a change here. The names are joined by spaces and split again by the stream
    // below.
    const std::string columns =
        QueryScalar(app,
                    "SELECT string_agg(table_name || '.' || column_name, ' ' ORDER BY 1) FROM "
                    "information_schema.columns WHERE table_schema = 'public' AND data_type = "
                    "'text'");
    ASSERT_FALSE(columns.empty());
    std::istringstream each(columns);
    int checked = 0;
    for (std::string tc; each >> tc;) {
        // Splits at the dot: "mst_user.name" gives table "mst_user" and column "name".
        const std::string table = tc.substr(0, tc.find('.')), column = tc.substr(tc.find('.') + 1);
        // The parentheses around the column name keep similar names apart: sjis_ok(name) matches
        // neither sjis_ok(familyname) nor sjis_ok(name2). The count must be exactly 1, so a
        // doubled check fails as well as a missing one.
        EXPECT_EQ(QueryScalar(app, "SELECT count(*) FROM pg_constraint WHERE conrelid = '" + table +
                                       "'::regclass AND contype = 'c' AND "
                                       "pg_get_constraintdef(oid) LIKE '%sjis_ok(" +
                                       column + ")%'"),
                  "1")
            << tc;
        ++checked;
    }
    // Guards against a loop that passes because it saw hardly any columns.
    EXPECT_GT(checked, 30);

    // Covers both inserts and updates. The updates need a row to act on, since a check is not
    // evaluated when no row matches; the seeded status row and the admin account provide it.
    const struct {
        const char* sql;
    } writes[] = {
        {"INSERT INTO mst_Institution (InstitutionID, Name) VALUES (90, 'ab\xF0\xA0\xAE\xB7')"},
        {"INSERT INTO mst_User (UserID, LoginID, Name) VALUES (90, 'p90', "
         "'\xE5\xA4\xAA\xE9\x83\x8E\xF0\x9F\x98\x80')"},
        {"UPDATE mst_UserStatus SET TrainerMessage = '\xF0\x9F\x98\x80'"},
        {"UPDATE mst_User SET FamilyName = '\xF0\xA0\xAE\xB7' WHERE LoginID = 'admin'"},
    };
    // 23514 is check_violation, so the refusal must come from the rule on the text and not from a
    // key or a syntax error.
    for (const auto& w : writes) EXPECT_EQ(ExecState(app, w.sql), "23514") << w.sql;
    // What CP932 holds, NEC and IBM extensions included, is stored.
    EXPECT_EQ(ExecState(app,
                        "INSERT INTO mst_User (UserID, LoginID, Name) VALUES (91, 'p91', "
                        "'\xE9\xAB\x99\xEF\xA8\x91\xE2\x91\xA0\xE2\x85\xB0\xEF\xBD\x9E')"),
              "");
    PQfinish(app);

    // The clients' SJIS connection still reads every row.
    PGconn* sjis = Connect(db_->name(), db_->appUser(), "SJIS");
    // Had one of the refused texts been stored after all, its conversion would fail this whole
    // query.
    EXPECT_EQ(ExecState(sjis, "SELECT * FROM mst_User, mst_UserStatus, mst_Institution"), "");
    EXPECT_EQ(QueryScalar(sjis, "SELECT count(*) FROM mst_User WHERE LoginID = 'p91'"), "1");
    PQfinish(sjis);
}

// An installation made before the checks may already hold such rows: bringing the checks in names
// each row (table, column, key) and goes on; new and changed text is refused at once, the old rows
// stay writable, and the checks take over once the rows are mended.
TEST_F(SchemaTest, AnOlderInstallationGetsTheChecksAndItsUnreadableRowsNamed) {
    PGconn* app = db_->appConnect();
    // Puts the database back into the state before the checks by dropping each constraint whose
    // name starts with sjis_. The backslash makes the underscore literal, as LIKE otherwise takes
    // it for any single character.
    ASSERT_EQ(ExecState(app, R"(DO $$ DECLARE r record; BEGIN
        FOR r IN SELECT conrelid::regclass AS t, conname FROM pg_constraint WHERE conname LIKE 'sjis\_%' LOOP
          EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', r.t, r.conname);
        END LOOP; END $$)"),
              "");
    // Rows 95 and 96 hold text that the checks would refuse, so this works only once the
    // constraints are gone. Row 97 is the counterexample: its text converts, and the upgrade must
    // not report it.
    ASSERT_EQ(ExecState(app,
                        "INSERT INTO mst_User (UserID, LoginID, FamilyName) VALUES (95, 'p95', "
                        "'\xE5\xA4\xAA\xE9\x83\x8E\xF0\x9F\x98\x80');"
                        "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (96, "
                        "'ab\xF0\xA0\xAE\xB7');"
                        "INSERT INTO mst_User (UserID, LoginID, FamilyName) VALUES (97, 'p97', "
                        "'\xE9\xAB\x99')"),
              "");

    // What the set-up knows of the cluster: the folder with its port.
    std::string cluster = (std::filesystem::temp_directory_path() / "solvane-up-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and cluster holds the real path afterwards.
    ASSERT_NE(mkdtemp(cluster.data()), nullptr);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script runs.
    std::ofstream(cluster + "/port") << Env("PGPORT") << "\n";
    // The arguments after the command text become $0, $1 and $2: the script, the folder and the
    // database name. Passed this way they need no quoting of their own. Standard error is merged
    // into the output so that messages can be searched, and the empty input keeps the script from
    // waiting for an answer.
    auto upgrade = [&](std::string* output) {
        return RunProgram({"/bin/sh", "-c", "exec \"$0\" upgrade \"$1\" \"$2\" 2>&1 </dev/null",
                           DbDir() + "/../scripts/pgcluster", cluster, db_->name()},
                          output);
    };
    // Serves as the target for the end of the test, when each text column must have one validated
    // check.
    const std::string columnCount =
        QueryScalar(app,
                    "SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                    "'public' AND data_type = 'text'");
    std::string out;
    // Unreadable rows are reported but are no reason to fail: the exit status has to be 0 even on
    // this first run.
    ASSERT_EQ(upgrade(&out), 0) << out;
    EXPECT_EQ(out.find("NOTICE"), std::string::npos) << out;
    EXPECT_NE(out.find("mst_user.familyname: 1 row(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("userid=95"), std::string::npos) << out;
    EXPECT_NE(out.find("mst_institution.name: 1 row(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("institutionid=96"), std::string::npos) << out;
    EXPECT_EQ(out.find("userid=97"), std::string::npos) << "髙 is CP932: " << out;

    // Every other text column has its check; the two with old rows are guarded by a trigger that
    // refuses new and changed text but lets the old rows' other columns be written.
    EXPECT_EQ(QueryScalar(app,
                          "SELECT string_agg(c.table_name || '.' || c.column_name, ' ' ORDER BY "
                          "c.table_name, c.column_name) "
                          "FROM information_schema.columns c WHERE table_schema = 'public' AND "
                          "data_type = 'text' AND NOT EXISTS (SELECT 1 FROM pg_constraint WHERE "
                          "conname = 'sjis_' || c.table_name || '_' || c.column_name AND "
                          "convalidated)"),
              "mst_institution.name mst_user.familyname");
    // Row 95 still holds its old family name here. A check added as NOT VALID would be evaluated
    // on this update too and refuse it, which is why the columns with old rows need a guard that
    // looks at changed text.
    EXPECT_EQ(ExecState(app, "UPDATE mst_User SET Name = 'b', Address1 = 'c' WHERE UserID = 95"),
              "");
    // Both kinds of protection are exercised: FamilyName and the institution's Name are guarded by
    // the trigger, while the user's Name already has its check. Row 95 shows that an old bad value
    // may stay but may not be replaced by another one.
    const char* refused[] = {
        "INSERT INTO mst_User (UserID, LoginID, FamilyName) VALUES (98, 'p98', '\xF0\x9F\x98\x80')",
        "UPDATE mst_User SET FamilyName = 'ab\xF0\x9F\x98\x80' WHERE UserID = 95",
        "UPDATE mst_User SET FamilyName = '\xF0\x9F\x98\x80' WHERE UserID = 97",
        "UPDATE mst_User SET Name = '\xF0\x9F\x98\x80' WHERE UserID = 97",
        "UPDATE mst_Institution SET Name = '\xF0\x9F\x98\x80' WHERE InstitutionID = 0",
    };
    // The trigger has to raise the same SQLSTATE as a real check, so a client sees no difference
    // between the two.
    for (const char* sql : refused) EXPECT_EQ(ExecState(app, sql), "23514") << sql;

    // Mended: the next run names nothing and puts both checks in place; a third changes nothing.
    ASSERT_EQ(ExecState(app,
                        "UPDATE mst_User SET FamilyName = 'x' WHERE UserID = 95;"
                        "UPDATE mst_Institution SET Name = 'ab' WHERE InstitutionID = 96"),
              "");
    // The first pass replaces the guards with checks, and the second shows that running the
    // upgrade on a finished database leaves the same state.
    for (int run = 0; run < 2; ++run) {
        out.clear();
        ASSERT_EQ(upgrade(&out), 0) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        // The doubled backslash is C++ escaping; the server receives sjis\_%. Equality with
        // columnCount means that no text column is left out and none has two checks.
        EXPECT_EQ(QueryScalar(app,
                              "SELECT count(*) FROM pg_constraint WHERE conname LIKE "
                              "'sjis\\_%' AND convalidated"),
                  columnCount);
        // Guards left behind would duplicate the checks, so none may remain once these are
        // validated.
        EXPECT_EQ(QueryScalar(app, "SELECT count(*) FROM pg_trigger WHERE tgname = 'sjis_guard'"),
                  "0");
    }
    PQfinish(app);
    std::filesystem::remove_all(cluster);
}

}  // namespace
}  // namespace solvane::test

namespace solvane::test {
namespace {

// An older installation, or another program, left NULL in columns that must hold a value (flags,
// codes, names, Deleted): the upgrade names each row it fills (table, column, key), gives it the
// column's default and makes the column NOT NULL again; a second run names nothing. The columns
// are the schema's own: every non-key column it declares NOT NULL.
TEST_F(SchemaTest, AnOlderInstallationsNullsInColumnsThatMustHoldAValueAreFilledAndNamed) {
    PGconn* app = db_->appConnect();
    // Requiring a default leaves out key columns that have none, and the upgrade needs the default
    // as the value to fill in. The fixed order matters because the same query is compared as a
    // string after the upgrade.
    const std::string filled = QueryScalar(
        app,
        "SELECT string_agg(c.table_name || '.' || c.column_name, ' ' ORDER BY c.table_name, "
        "c.column_name) FROM "
        "information_schema.columns c WHERE c.table_schema = 'public' AND c.is_nullable = 'NO' "
        "AND c.column_default IS NOT NULL");
    // Two known columns are looked for first, so that an empty or wrongly filtered list cannot
    // make the rest of the test pass.
    ASSERT_NE(filled.find("mst_user.deleted"), std::string::npos) << filled;
    ASSERT_NE(filled.find("mst_institution.prefecturecd"), std::string::npos) << filled;
    // The older schema: those columns nullable, and rows with NULL in every one of them.
    ASSERT_EQ(ExecState(app,
                        "INSERT INTO mst_User (UserID, LoginID) VALUES (95, 'p95');"
                        "INSERT INTO mst_Institution (InstitutionID) VALUES (96);"
                        "INSERT INTO mst_TrainingGroup (TrainingGroupID) VALUES (97);"
                        "INSERT INTO mst_CdName (CodeGroup, Code) VALUES ('SEX', 98);"
                        "INSERT INTO mst_WriteTest (WriteTestID) VALUES (99)"),
              "");
    // The key is written as the upgrade prints it, with the parts of a composite key separated by
    // a comma and a space, as in "SEX, 98".
    const struct {
        const char* table;
        const char* key;
    } rows[] = {{"mst_user", "95"},
                {"mst_institution", "96"},
                {"mst_traininggroup", "97"},
                {"mst_cdname", "SEX, 98"},
                {"mst_writetest", "99"}};
    std::vector<std::string> named;
    for (const auto& r : rows) {
        const std::string cols = QueryScalar(
            app, std::string("SELECT string_agg(column_name, ' ') FROM information_schema.columns "
                             "WHERE table_schema = 'public' AND is_nullable = 'NO' AND "
                             "column_default IS NOT NULL AND table_name = '") +
                     r.table + "'");
        ASSERT_FALSE(cols.empty()) << r.table;
        std::istringstream in(cols);
        for (std::string c; in >> c;) {
            // NOT NULL has to be dropped before the update, or the server would refuse the NULL.
            // The condition limits the update to the row made for this test, so the seeded rows
            // keep their values.
            ASSERT_EQ(
                ExecState(
                    app, std::string("ALTER TABLE ") + r.table + " ALTER COLUMN " + c +
                             " DROP NOT NULL; UPDATE " + r.table + " SET " + c + " = NULL WHERE " +
                             (std::string(r.table) == "mst_cdname"          ? "Code = 98"
                              : std::string(r.table) == "mst_user"          ? "UserID = 95"
                              : std::string(r.table) == "mst_institution"   ? "InstitutionID = 96"
                              : std::string(r.table) == "mst_traininggroup" ? "TrainingGroupID = 97"
                                                                            : "WriteTestID = 99")),
                "")
                << r.table << "." << c;
            // Collects the start of the message expected for this column, for example
            // "mst_user.deleted: キー (95) の値 NULL を". The list grows with the schema because the
            // columns come from the catalog.
            named.push_back(std::string(r.table) + "." + c + ": キー (" + r.key + ") の値 NULL を");
        }
    }

    std::string cluster = (std::filesystem::temp_directory_path() / "solvane-up-XXXXXX").string();
    ASSERT_NE(mkdtemp(cluster.data()), nullptr);
    std::ofstream(cluster + "/port") << Env("PGPORT") << "\n";
    auto upgrade = [&](std::string* output) {
        return RunProgram({"/bin/sh", "-c", "exec \"$0\" upgrade \"$1\" \"$2\" 2>&1 </dev/null",
                           DbDir() + "/../scripts/pgcluster", cluster, db_->name()},
                          output);
    };
    std::string out;
    ASSERT_EQ(upgrade(&out), 0) << out;
    // Looks for each message separately, so their order in the output does not matter.
    for (const std::string& n : named)
        EXPECT_NE(out.find(n), std::string::npos) << n << "\n" << out;
    // The same list as before the change means that each column is NOT NULL again and still has a
    // default.
    EXPECT_EQ(
        QueryScalar(
            app,
            "SELECT string_agg(c.table_name || '.' || c.column_name, ' ' ORDER BY c.table_name, "
            "c.column_name) "
            "FROM information_schema.columns c WHERE c.table_schema = 'public' AND "
            "c.is_nullable = 'NO' AND c.column_default IS NOT NULL"),
        filled);
    // concat_ws skips NULL arguments together with their separator, so a column left NULL would
    // shorten the result. The expected string reads as false, false, 0, an empty name and 2.
    EXPECT_EQ(QueryScalar(app,
                          "SELECT concat_ws('|', Deleted, AdminFlg, Sex, Name, TextFontSize) FROM "
                          "mst_User WHERE UserID = 95"),
              "f|f|0||2");
    out.clear();
    // With nothing left to fill, a further run must stay free of warnings.
    ASSERT_EQ(upgrade(&out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    PQfinish(app);
    std::filesystem::remove_all(cluster);
}

// An installation made before installations had an identity gets one at its next upgrade
// (scripts/run), and an upgrade never changes one it has.
TEST_F(SchemaTest, AnInstallationGetsItsIdentityOnceAndKeepsIt) {
    PGconn* app = db_->appConnect();
    // A new database already has an identity, and its value is kept to compare with after each
    // upgrade.
    const std::string made = QueryScalar(app, "SELECT InstallationID FROM mst_Installation");
    EXPECT_EQ(made.size(), 36u) << made;
    std::string cluster = (std::filesystem::temp_directory_path() / "solvane-id-XXXXXX").string();
    ASSERT_NE(mkdtemp(cluster.data()), nullptr);
    std::ofstream(cluster + "/port") << Env("PGPORT") << "\n";
    // Checks the exit status inside with EXPECT, so a failing run is reported with its output and
    // the test goes on.
    auto upgrade = [&] {
        std::string out;
        const int rc =
            RunProgram({"/bin/sh", "-c", "exec \"$0\" upgrade \"$1\" \"$2\" 2>&1 </dev/null",
                        DbDir() + "/../scripts/pgcluster", cluster, db_->name()},
                       &out);
        EXPECT_EQ(rc, 0) << out;
    };
    upgrade();
    // string_agg joins the identities of all rows, so this shows both that the value is unchanged
    // and that no second row was added.
    EXPECT_EQ(QueryScalar(app, "SELECT string_agg(InstallationID, ',') FROM mst_Installation"),
              made);
    // Without the table the database looks like an installation from before identities, and the
    // next upgrade has to create it.
    ASSERT_EQ(ExecState(app, "DROP TABLE mst_Installation"), "");
    upgrade();
    const std::string now =
        QueryScalar(app, "SELECT string_agg(InstallationID, ',') FROM mst_Installation");
    // Two identities would give 36 + 1 + 36 = 73 characters, so the length also proves that there
    // is one row.
    EXPECT_EQ(now.size(), 36u) << now;
    // The old value went with the table, so the new one must be freshly made and not a constant
    // shared by all installations.
    EXPECT_NE(now, made);
    // The table already holds its one row, so a second insert must fail; which error it raises is
    // left open.
    EXPECT_NE(
        ExecState(app, "INSERT INTO mst_Installation (InstallationID, MadeAt) VALUES ('x', '')"),
        "")
        << "one identity only";
    PQfinish(app);
    std::filesystem::remove_all(cluster);
}

}  // namespace
}  // namespace solvane::test
