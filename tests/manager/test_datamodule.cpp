/*
 * Checks TDataModuleDB against a real PostgreSQL database: value conversions, the code lists,
 * transactions, photos and reading texts, fingerprints and reconnecting. The module works over two
 * connections, the ODBC one behind Database and CQuery and the libpq one behind PgConn, and
 * several tests close or break them on purpose. Each test gets its own ManagerEnv from the fixture
 * and returns early when there is none. Rows are prepared and checked through env->Exec and
 * env->Scalar, apart from the queries under test. Fingerprints go to a recording store instead of
 * a real template database.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "manager/shell/Dbmain.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "tests/manager/ManagerEnv.h"

using namespace manager;

TEST(DataModuleValues, HexConversions) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<unsigned char> bytes;
    };
    // Each pair of digits makes one byte: 0A is 10 and 1F is 31. In "ABC" the pair AB gives 171
    // and the lone C is dropped, which still counts as success, as does an empty text.
    const Case cases[] = {
        {"0A1F", true, {10, 31}},
        {"ABC", true, {171}},  // a trailing odd character is ignored
        {"", true, {}},
        {"00FF", true, {0, 255}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        EXPECT_EQ(TDataModuleDB::HexToBin(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    std::vector<unsigned char> out;
    EXPECT_FALSE(TDataModuleDB::HexToBin("0a1f", out));  // lower case fails
    EXPECT_FALSE(TDataModuleDB::HexToBin("0G", out));
    // The length is passed separately, so a zero byte does not end the data, and each byte gives
    // two upper-case digits, the only form HexToBin reads back.
    const unsigned char b[] = {0, 255};
    EXPECT_EQ(TDataModuleDB::BinToHex(b, 2), "00FF");
    // A quote and a backslash are each doubled: two characters go in and four come out.
    EXPECT_EQ(TDataModuleDB::EscapeSql("'\\"), "''\\\\");
}

namespace {

// Records what the rebuild puts into the template database.
class RecordingStore : public IFingerStore {
public:
    // The map belongs to the test, which reads it after the rebuild; the store only writes through
    // the pointer and never frees it.
    std::map<std::string, std::vector<unsigned char>>* users;
    explicit RecordingStore(std::map<std::string, std::vector<unsigned char>>* u) : users(u) {}
    bool Open() override { return true; }
    bool IsOpen() override { return true; }
    // Both containers are emptied together, so user numbers start again at 1 and no earlier name
    // can be reached by an old number.
    bool Recreate() override {
        users->clear();
        names.clear();
        return true;
    }
    // Creates the user with an empty template, so a person added without a finger can be told from
    // one never added. The number handed back is the name's position counted from 1.
    bool AddUser(const char* name, uint32_t* no) override {
        names.push_back(name);
        (*users)[name];
        *no = static_cast<uint32_t>(names.size());
        return true;
    }
    // Turns the number back into a position: user 1 is names[0]. A number never handed out makes
    // at() throw, and so does 0, which wraps to the largest unsigned value. A second finger for
    // the same user replaces the first.
    bool AddFinger(uint32_t no, const std::vector<unsigned char>& t) override {
        (*users)[names.at(no - 1)] = t;
        return true;
    }
    bool Identify(const std::vector<unsigned char>&, char*) override { return false; }
    std::vector<std::string> names;
};

// Gives each test a fresh, connected environment. Without a configured PostgreSQL env stays null,
// and the test bodies test for that before they touch it.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        env = std::make_unique<mtest::ManagerEnv>();
        ASSERT_TRUE(env->Connect());
    }
    std::unique_ptr<mtest::ManagerEnv> env;
};

}  // namespace

TEST_F(DataModuleTest, ConnectOpensTheCodeListsAndTheListsReadByName) {
    if (!env) return;
    TDataModuleDB& dm = env->Dm();
    // These four lists are open as soon as the connection is; the lists further down are read only
    // when their own Open call is made.
    EXPECT_EQ(dm.QuerySex.RecordCount(), 2);
    EXPECT_EQ(dm.QueryPrefecture.RecordCount(), 47);
    EXPECT_TRUE(dm.QueryDominantHand.Active());
    EXPECT_GT(dm.QuerySchoolEducation.RecordCount(), 0);
    std::map<int, std::string> sex;
    for (dm.QuerySex.First(); !dm.QuerySex.Eof(); dm.QuerySex.Next())
        sex[dm.QuerySex.FieldByName("code").AsInteger()] =
            dm.QuerySex.FieldByName("NAME").AsString();
    EXPECT_EQ(sex[1], "男性");
    EXPECT_EQ(sex[2], "女性");

    dm.OpenWriteTests();
    ASSERT_EQ(dm.QueryWriteTest.RecordCount(), 2);
    EXPECT_EQ(dm.QueryWriteTest.FieldByName("WriteTestName").AsString(), "MMSE");

    env->Exec(
        "INSERT INTO mst_Institution (InstitutionID, Name, Deleted) VALUES (2, 'B施設', false), "
        "(3, 'A施設', false), (4, 'C施設', true)");
    dm.OpenInstitutions();
    ASSERT_EQ(dm.QueryInstitution.RecordCount(), 2);  // neither 0 nor the deleted one
    // Institution 3 comes first although its key is higher: A施設 sorts before B施設.
    EXPECT_EQ(dm.QueryInstitution.FieldByName("InstitutionID").AsInteger(), 3);

    dm.OpenTrainings();
    EXPECT_EQ(dm.QueryTraining.RecordCount(),
              std::stoi(env->Scalar("SELECT count(*) FROM mst_Training WHERE GroupFlg")));
    // A boolean column reads as "1" through CQuery, not as PostgreSQL's own "t".
    EXPECT_EQ(dm.QueryTraining.FieldByName("GroupFlg").AsString(), "1");

    dm.OpenTrainingLevel("1");
    // The levels of a training are its parameter rows with attribute 3 that are not deleted, so
    // the list is compared with a direct count of those.
    EXPECT_EQ(
        dm.QueryTrainingLevel.RecordCount(),
        std::stoi(env->Scalar("SELECT count(*) FROM mst_TrainingPara WHERE TrainingID = 1 AND "
                              "ParaAttribute = 3 AND NOT Deleted")));
    EXPECT_EQ(dm.QueryTrainingLevel.FieldByName("No").AsInteger(), 1);

    // An unknown test number gives 0 or an empty name quietly; the recorder is there to show that
    // no message box was raised on the way.
    platform::ScopedMessageBoxRecorder rec;
    EXPECT_EQ(dm.GetWriteTestPerfectMark("1"), 30);
    EXPECT_EQ(dm.GetWriteTestPerfectMark("99"), 0);
    EXPECT_EQ(dm.GetWriteTestName("2"), "かなひろい");
    EXPECT_EQ(dm.GetWriteTestName("99"), "");
    EXPECT_EQ(rec.Count(), 0u);

    dm.Database.Close();  // closes every dataset first
    EXPECT_FALSE(dm.QuerySex.Active());
    EXPECT_FALSE(dm.QueryTrainingLevel.Active());
}

// The ODBC driver writes its communication log (every statement, into /tmp, readable by everyone)
// whenever its own entry says so and no connection says otherwise, as while one closes: the set-up
// gives the programs the driver's entry with its logs off.
TEST_F(DataModuleTest, TheDriverLeavesNoLogFiles) {
    if (!env) return;
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // The log names end in the user name and process id, so only files of this very process are
    // looked for and those of other runs in /tmp do not count.
    const std::string ending = "_" + std::string(me->pw_name) + std::to_string(getpid()) + ".log";
    TDataModuleDB& dm = env->Dm();
    // The second round covers a connection that was opened again after a close. It does not
    // reconnect, so both connections are closed when the folder is searched.
    for (int round = 0; round < 2; ++round) {
        dm.OpenInstitutions();
        dm.Database.Close();
        dm.DisconnectPq();
        if (round == 0) {
            ASSERT_TRUE(env->Connect());
        }
    }
    std::vector<std::string> logs;
    for (const auto& e : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = e.path().filename().string();
        // The size test must come before compare: for a name shorter than the ending, the unsigned
        // subtraction would wrap and compare would throw.
        if ((name.rfind("psqlodbc_", 0) == 0 || name.rfind("mylog_", 0) == 0) &&
            name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            logs.push_back(name);
    }
    // Comparing with an empty list, and not just the count with 0, makes a failure print the names
    // of the files.
    EXPECT_EQ(logs, std::vector<std::string>{});
}

TEST_F(DataModuleTest, NoHostSetMeansNoConnection) {
    if (!env) return;
    // Rewrites the settings with an empty host after SetUp has connected. Left to itself, libpq
    // would take an empty host from PGHOST or use its default.
    mtest::WriteDataSource(env->Dir(), "", env->Db().port(), env->Db().name());
    EXPECT_FALSE(env->Dm().ConnectPq());  // not the environment's server instead
    // The failed attempt must not leave the connection from SetUp in place, or later reads would
    // go on using the old server.
    EXPECT_EQ(env->Dm().PgConn, nullptr);
}

TEST_F(DataModuleTest, ValuesComeAsTheReadersExpect) {
    if (!env) return;
    CQuery q(&env->Dm().Database);
    // The numbers are chosen for their last digits: 0.1 + 0.2 is not exactly 0.3 in binary, and a
    // third never ends. Fifteen significant digits turn them into "0.3" and "0.333333333333333".
    // The bigint does not fit into 32 bits.
    q.SQL =
        "SELECT true AS b1, false AS b0, NULL::text AS n, 0.1::float8 + 0.2::float8 AS r, "
        "1.0::float8/3 AS third, 85::float8 AS whole, 'ｶﾞ漢字' AS t, 12345678901234::bigint AS big";
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // Field names are found whatever their case: the column is b1.
    EXPECT_EQ(q.FieldByName("B1").AsString(), "1");
    EXPECT_EQ(q.FieldByName("b0").AsString(), "0");
    // A NULL reads as an empty text, so only IsNull tells it from a text that really is empty.
    EXPECT_TRUE(q.FieldByName("n").IsNull());
    EXPECT_EQ(q.FieldByName("n").AsString(), "");
    EXPECT_EQ(q.FieldByName("r").AsString(), "0.3");
    EXPECT_EQ(q.FieldByName("third").AsString(), "0.333333333333333");
    EXPECT_EQ(q.FieldByName("whole").AsString(), "85");
    EXPECT_EQ(q.FieldByName("t").AsString(), "ｶﾞ漢字");
    EXPECT_EQ(q.FieldByName("big").AsInt64(), 12345678901234LL);
    EXPECT_THROW(q.FieldByName("nothere"), EDatabaseError);

    // Exact counts and walking the rows again.
    q.SQL = "SELECT g AS v FROM generate_series(1, 2500) g ORDER BY g";
    // The same query object is opened again with new SQL, and RecordCount must be exact before any
    // row has been walked.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2500);
    int sum = 0;
    for (q.First(); !q.Eof(); q.Next()) sum += q.FieldByName("v").AsInteger();
    // First has to work after the loop ran to the end, so a reader can walk the rows twice.
    q.First();
    EXPECT_EQ(q.FieldByName("v").AsInteger(), 1);
    EXPECT_EQ(sum, 2500 * 2501 / 2);

    // A long text goes both ways unchanged.
    std::string longText(20000, 'x');
    // The text ends in multi-byte characters, so a cut at a buffer's end, or in the middle of a
    // character, would show in the comparison.
    longText += "末尾";
    q.SQL = "SELECT ? AS v";
    q.SetParams({longText});
    q.Open();
    EXPECT_EQ(q.FieldByName("v").AsString(), longText);

    q.SQL = "SELECT * FROM no_such_table";
    // The next statement has no placeholder, so the old parameter is removed and the missing table
    // is the only thing left to fail.
    q.Params.clear();
    EXPECT_THROW(q.Open(), EDatabaseError);
}

TEST_F(DataModuleTest, AFailedTransactionRollsBackWhole) {
    if (!env) return;
    CDatabase& db = env->Dm().Database;
    CQuery q(&db);
    EXPECT_THROW(
        RunInTransaction(
            db,
            [&] {
                q.SQL = "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (7, 'X')";
                q.ExecSQL();
                q.SQL = "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (7, 'Y')";
                q.ExecSQL();  // duplicate key
            }),
        EDatabaseError);
    // The error leaves RunInTransaction only after the rollback, so the connection is free for the
    // statement that follows.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_Institution WHERE InstitutionID = 7"), "0");
    // Outside a transaction every statement commits at once.
    q.SQL = "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (8, 'Z')";
    // ExecSQL returns the number of rows it changed.
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_Institution WHERE InstitutionID = 8"), "1");
}

TEST_F(DataModuleTest, PhotoAndReadingTextGoThroughTheirOwnConnection) {
    if (!env) return;
    TDataModuleDB& dm = env->Dm();
    const std::string photo = mtest::Hex(std::string("\xFF\xD8\xFF\xE0", 4));
    env->Exec("UPDATE mst_User SET PhotoFile = '" + photo + "' WHERE UserID = 1");
    EXPECT_EQ(dm.GetPhotoFile("1"), photo);
    // An unknown person gives an empty text and no error. A missing connection throws instead, as
    // the end of this test shows.
    EXPECT_EQ(dm.GetPhotoFile("999"), "");

    env->Exec(
        "INSERT INTO mst_ReadingText (ReadingTextID, Title, ReadingText) VALUES (5, 't', 'old')");
    const std::string body =
        platform::ToCp932(std::string("吾輩は猫である。\r\n名前はまだ無い。\r\n"));
    // ReadingTextBlob takes the text by reference in both directions, and its last argument
    // chooses: true writes the stream to the row, false fills it from the row. The copy keeps body
    // untouched for the comparison.
    std::string stream = body;
    RunInTransaction(dm.Database, [&] { dm.ReadingTextBlob("5", stream, "ReadingText", true); });
    std::string back = "unchanged";
    dm.ReadingTextBlob("5", back, "ReadingText", false);
    EXPECT_EQ(back, body);  // CP932 bytes, as the file had them
    // The database holds the text in its own encoding, so the CP932 bytes are converted on the way
    // in and again on the way out.
    EXPECT_EQ(env->Scalar("SELECT ReadingText FROM mst_ReadingText WHERE ReadingTextID = 5"),
              "吾輩は猫である。\r\n名前はまだ無い。\r\n");

    // No row: reading leaves the stream alone, writing fails and stores nothing.
    std::string none = "kept";
    dm.ReadingTextBlob("77", none, "ReadingText", false);
    EXPECT_EQ(none, "kept");
    EXPECT_THROW(RunInTransaction(dm.Database,
                                  [&] { dm.ReadingTextBlob("77", stream, "ReadingText", true); }),
                 EDatabaseError);
    // The column is never taken from the caller's text.
    EXPECT_THROW(dm.ReadingTextBlob("5", back, "ReadingText = '' --", false),
                 std::invalid_argument);

    // Database is still open here, yet the photo can no longer be read: it depends on the libpq
    // connection alone.
    dm.DisconnectPq();
    EXPECT_THROW(dm.GetPhotoFile("1"), std::runtime_error);
}

TEST_F(DataModuleTest, FingerprintsAreSavedAndRebuilt) {
    if (!env) return;
    TDataModuleDB& dm = env->Dm();
    std::map<std::string, std::vector<unsigned char>> users;
    // The recording store has to be in place before LoadFingerprints runs, since the rebuild
    // writes to whichever store CDBMain holds. CDBMain takes ownership of it.
    CDBMain::Instance()->SetFingerStore(std::make_unique<RecordingStore>(&users));

    platform::ScopedMessageBoxRecorder rec;
    const unsigned char t1[] = {1, 2, 3, 0xAB};
    ASSERT_TRUE(dm.SaveFingerprint(1, t1, 4));
    const unsigned char t2[] = {9, 8};
    ASSERT_TRUE(dm.SaveFingerprint(1, t2, 2));  // replaces the first
    // One row remains, with the second template as hex text: 9 and 8 become "0908".
    EXPECT_EQ(
        env->Scalar(
            "SELECT count(*) || ':' || max(FingerPrintData) FROM mst_FingerPrint WHERE UserID = 1"),
        "1:0908");

    env->Exec(
        "INSERT INTO mst_User (UserID, LoginID, Deleted) VALUES (2, 'p2', false), (3, 'p3', true), "
        "(4, 'p4', false), (5, 'p5', false)");
    env->Exec(
        "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (2, 1, 'AB'), (3, 1, "
        "'0102'), "
        "(4, 1, 'zz11'), (5, 1, '0A0B0C')");
    // Indexing creates this entry, standing for a user left over from an earlier build of the
    // template database.
    users["stale"];
    dm.LoadFingerprints();
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(users.count("stale"), 0u);  // emptied first
    EXPECT_EQ(users.count("3"), 0u);      // deleted person
    // Four characters, "0908", are enough to be loaded as a template; the two characters of person
    // 2 are not.
    EXPECT_EQ(users.at("1"), (std::vector<unsigned char>{9, 8}));
    EXPECT_TRUE(users.at("2").empty());  // 2 characters: the user without a template
    EXPECT_TRUE(users.at("4").empty());  // does not decode
    EXPECT_EQ(users.at("5"), (std::vector<unsigned char>{10, 11, 12}));

    // A failure rolls back and reports "E002"; the old template stays.
    env->Exec(
        "ALTER TABLE mst_FingerPrint ADD CONSTRAINT short_only CHECK (length(FingerPrintData) < "
        "7)");
    // Four bytes make eight hex characters, which breaks the limit of under seven. The longest
    // text already stored, "0A0B0C", has six, so the constraint itself could be added.
    const unsigned char t3[] = {1, 2, 3, 4};
    EXPECT_FALSE(dm.SaveFingerprint(1, t3, 4));
    // Exactly one message: SaveFingerprint reports the failure itself and returns false, so its
    // caller need not report it again.
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Last().text, QStringLiteral("データベースエラーが発生しました。"));
    EXPECT_EQ(env->Scalar("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = 1"), "0908");
}

// A server restart drops every connection: the action that meets the dropped one reports once, the
// next one works on a new connection, and the code lists read before are still there.
// The server drops the connection while the manager is idle (a restart): the next statement
// runs on a new connection, alone or first in a transaction, and the code lists are read again.
// A transaction that had already run a statement is not run again: it fails once.
TEST_F(DataModuleTest, AConnectionTheServerDroppedIsReopenedBeforeTheNextStatementRuns) {
    if (!env) return;
    TDataModuleDB& dm = env->Dm();
    // Taken before anything is dropped, to compare with the list after each reconnection.
    const int prefectures = dm.QueryPrefecture.RecordCount();
    ASSERT_GT(prefectures, 0);
    // Ends the manager's sessions from the server's side. The filter on database and user leaves
    // other sessions on the server alone.
    auto dropConnections = [&] {
        env->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                  env->Db().name() + "' AND usename = '" + env->Db().appUser() + "'");
    };
    // Uses a new CQuery on each call, so every count is a real statement that has to meet the
    // connection as it is then.
    auto count = [&] {
        CQuery q(&dm.Database);
        q.SQL = "SELECT COUNT(*) AS Cnt FROM mst_Training";
        q.Open();
        return q.FieldByName("Cnt").AsInteger();
    };
    ASSERT_GT(count(), 0);
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        // The drop comes before the transaction starts, so nothing done in it can be lost and its
        // first statement may run on a new connection.
        dropConnections();
        if (inTransaction)
            RunInTransaction(dm.Database, [&] { EXPECT_GT(count(), 0); });
        else
            EXPECT_GT(count(), 0);
        EXPECT_FALSE(dm.Database.InTransaction());
        EXPECT_EQ(dm.QueryPrefecture.RecordCount(), prefectures);
    }
    EXPECT_THROW(RunInTransaction(dm.Database,
                                  [&] {
                                      // This count makes the difference from the loop above: the
                                      // transaction has already run a statement, so going on over
                                      // a new connection would silently drop the first part and
                                      // commit only the rest.
                                      count();
                                      dropConnections();
                                      count();
                                  }),
                 EDatabaseError);
    // The broken transaction must not stay marked as open, or the count below could not reconnect
    // as a statement on its own.
    EXPECT_FALSE(dm.Database.InTransaction());
    EXPECT_GT(count(), 0) << "the next action works";
}
