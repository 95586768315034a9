// Both drivers against the real server of scripts/test and a real tablet file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "client/Libpqclass.h"
#include "client/Sqlite3ex.h"
#include "tests/support/TestDb.h"

using namespace client;
using solvane::test::FreshDatabase;

namespace {

// Three characters that take two bytes each in CP932, hence the FieldLength of 6 expected below,
// while the same text is 9 bytes in UTF-8. 0x5C is the ASCII backslash, so code that escapes or
// splits the text byte by byte would damage the first two characters.
const std::string kTricky = "ソ表～";  // 0x5C trail bytes and the CP932 wave

class PgDriver : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<FreshDatabase>("drv");
        conn_.DatabaseName = db_->name();
        conn_.User = db_->appUser();
        conn_.ConnectTimeout = 5;
        q_.Database = &conn_;
    }
    // Start of every statement on q_. It clears the parameters along with the text, so it has to
    // run before Params.Add, and numbering starts at $1 again.
    void Sql(const std::string& text) {
        q_.SQL.Clear();
        q_.Params.Clear();
        q_.SQL.Add(text);
    }
    // Declaration order matters: members are destroyed in reverse, so the query goes before the
    // connection it points to, and the connection before the database it is attached to.
    std::unique_ptr<FreshDatabase> db_;
    CLibpqDatabase conn_;
    CLibpqQuery q_;
};

TEST_F(PgDriver, TextRoundTripsThroughTheSjisConnection) {
    Sql("INSERT INTO mst_User (UserID, LoginID, FamilyName) VALUES ($1, $2, $3)");
    q_.Params.Add(500);
    q_.Params.Add("rt");
    q_.Params.Add(kTricky);
    q_.ExecSQL();

    // The encoding is read in the same statement as the name, so it describes the very session
    // that delivered the text.
    Sql("SELECT FamilyName, current_setting('client_encoding') AS Enc FROM mst_User WHERE UserID = "
        "$1");
    q_.Params.Add(500);
    q_.Open();
    ASSERT_EQ(q_.RecordCount, 1);
    EXPECT_EQ(q_.FieldAsString("FamilyName"), kTricky);
    EXPECT_EQ(q_.FieldLength("FamilyName"), 6);  // CP932 bytes
    EXPECT_EQ(q_.FieldAsString("Enc"), "SJIS");

    // The server holds the right characters, not bytes that merely round-trip.
    PGconn* app = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(app, "SELECT FamilyName FROM mst_User WHERE UserID = 500"),
              kTricky);
    PQfinish(app);
}

// A text is true for 't' or 'T' but not for 'true'. A native boolean passes too, since the server
// sends it as 't' in text form.
TEST_F(PgDriver, FieldReadingRules) {
    Sql("SELECT 't'::text AS a, 'true'::text AS b, 'T'::text AS c, '12a'::text AS d, ''::text AS e,"
        " NULL::text AS f, 42 AS g, 1.5::float8 AS h, true AS i");
    q_.Open();
    EXPECT_TRUE(q_.FieldAsBoolean("a"));
    EXPECT_FALSE(q_.FieldAsBoolean("b"));
    EXPECT_TRUE(q_.FieldAsBoolean("C"));  // unquoted names match regardless of case
    EXPECT_TRUE(q_.FieldAsBoolean("i"));
    // Text that is not wholly a number gives 0, not the leading 12.
    EXPECT_EQ(q_.FieldAsInteger("d"), 0);
    EXPECT_EQ(q_.FieldAsInteger("e"), 0);
    EXPECT_EQ(q_.FieldAsInteger("g"), 42);
    EXPECT_EQ(q_.FieldAsFloat("e"), 0.0);
    EXPECT_EQ(q_.FieldAsFloat("h"), 1.5);
    // NULL and an unknown column both read as an empty string, so a caller cannot tell them apart
    // by the value.
    EXPECT_EQ(q_.FieldAsString("f"), "");
    EXPECT_EQ(q_.FieldAsString("nosuch"), "");
    q_.Next();
    // The result has one row, so the first Next already reaches the end. The second shows that
    // going further is harmless, and the reads below expect empty values instead of the last row's
    // 42.
    q_.Next();
    EXPECT_TRUE(q_.Eof());
    EXPECT_EQ(q_.FieldAsString("g"), "");
    EXPECT_EQ(q_.FieldAsInteger("g"), 0);
}

TEST_F(PgDriver, FailuresRaiseAndLeaveNoResult) {
    CLibpqQuery orphan;
    orphan.SQL.Add("SELECT 1");
    try {
        orphan.Open();
        // Reached only when Open does not throw; the same pattern is used in the other try blocks.
        FAIL() << "Open without a connection object";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Database parameter error.");
    }
    EXPECT_THROW(orphan.ExecSQL(), EDatabaseError);

    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (777)");
    EXPECT_THROW(q_.Open(), EDatabaseError);  // a command through Open
    EXPECT_EQ(q_.RecordCount, 0);
    EXPECT_TRUE(q_.Eof());

    // The same key again. The violation is expected because the INSERT sent through Open had
    // already taken effect on the server when Open raised, so an exception from Open does not mean
    // that nothing was written.
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (777)");
    try {
        q_.ExecSQL();
        FAIL() << "duplicate key";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
    }
    Sql("SELECT nosuchcolumn FROM mst_User");
    EXPECT_THROW(q_.Open(), EDatabaseError);
}

TEST_F(PgDriver, RowsStayReadableAfterDisconnect) {
    Sql("SELECT g AS n FROM generate_series(1, 3) g ORDER BY g");
    q_.Open();
    // The rows were fetched whole by Open, so the loop still adds 1 + 2 + 3 = 6 without a
    // connection.
    conn_.Disconnect();
    EXPECT_FALSE(conn_.IsConnected());
    int sum = 0;
    for (; !q_.Eof(); q_.Next()) sum += q_.FieldAsInteger("n");
    EXPECT_EQ(sum, 6);
}

// What a server restart does to a held connection: its backend ends while
// the client's handle still reads CONNECTION_OK.
TEST_F(PgDriver, AConnectionTheServerDroppedIsOpenedAgainWhereNothingCanBeWrittenTwice) {
    // Runs on q_ and so replaces its text, parameters and result. Callers have to set up their own
    // statement after it, not before.
    auto pid = [&] {
        Sql("SELECT pg_backend_pid() AS pid");
        q_.Open();
        const std::string p = q_.FieldAsString("pid");
        q_.Release();
        return p;
    };
    auto drop = [&](const std::string& p) {
        // Waits until that backend has gone.
        ASSERT_TRUE(db_->exec("SELECT pg_terminate_backend(" + p + ", 5000)"));
        // The handle's status is only the client's last knowledge. This confirms that the driver
        // has to learn of the loss from its next statement and cannot find it by asking the handle
        // beforehand.
        ASSERT_EQ(PQstatus(conn_.Handle()), CONNECTION_OK);  // not seen yet
    };
    // Counts over a separate connection, so it sees committed rows only and neither uses nor
    // repairs the connection under test.
    auto rows = [&] {
        PGconn* app = db_->appConnect();
        const std::string n = solvane::test::QueryScalar(
            app, "SELECT COUNT(*) FROM mst_UserStatus WHERE UserID > 800");
        PQfinish(app);
        return n;
    };
    ASSERT_TRUE(conn_.TryConnect());
    // Rows another query holds stay readable through it all.
    CLibpqQuery held;
    held.Database = &conn_;
    held.SQL.Add("SELECT g AS n FROM generate_series(1, 3) g ORDER BY g");
    held.Open();

    // A read outside a transaction runs again on a new connection.
    std::string before = pid();
    drop(before);
    // A different pid proves that a new backend answered, and SJIS proves that the new session
    // received the encoding setting again.
    Sql("SELECT current_setting('client_encoding') AS enc, pg_backend_pid() AS pid");
    q_.Open();
    EXPECT_EQ(q_.FieldAsString("enc"), "SJIS");
    EXPECT_NE(q_.FieldAsString("pid"), before);

    // A write outside a transaction may have been done: it reports, once.
    drop(pid());
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (801)");
    // After a lost connection the client cannot know whether a write was carried out, and a silent
    // repeat could store it twice. The caller gets the exception and the count stays 0.
    EXPECT_THROW(q_.ExecSQL(), EDatabaseError);
    EXPECT_EQ(rows(), "0");

    // BEGIN and the first statement of a transaction start it again.
    drop(pid());
    conn_.BeginTransaction();
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (802)");
    q_.ExecSQL();
    conn_.EndTransaction();
    EXPECT_EQ(rows(), "1");
    // The pid is taken before BEGIN because asking for it is itself a statement. Inside the
    // transaction it would become the first one, and the INSERT of 803 would no longer test that
    // case.
    before = pid();
    conn_.BeginTransaction();
    // The backend ends between BEGIN and the first statement. No work is lost yet, so the
    // transaction can be started anew; 803 and 804 then commit together and raise the count from 1
    // to 3.
    drop(before);
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (803)");
    q_.ExecSQL();
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (804)");
    q_.ExecSQL();
    conn_.EndTransaction();
    EXPECT_EQ(rows(), "3");

    // A later statement of a transaction never runs outside it.
    conn_.BeginTransaction();
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (805)");
    q_.ExecSQL();
    // Here the pid query may run inside the transaction, because 805 has already made it more than
    // an empty BEGIN.
    drop(pid());
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (806)");
    // 805 vanished with its backend. Running 806 alone on a new connection would commit half of
    // the transaction, so it has to raise, and the count stays at 802, 803 and 804.
    EXPECT_THROW(q_.ExecSQL(), EDatabaseError);
    conn_.Rollback();
    EXPECT_EQ(rows(), "3");
    Sql("SELECT 1 AS one");
    q_.Open();  // the next action works
    EXPECT_EQ(q_.FieldAsInteger("one"), 1);

    int sum = 0;
    // First read of these rows since they were opened, after several backends have come and gone.
    for (; !held.Eof(); held.Next()) sum += held.FieldAsInteger("n");
    EXPECT_EQ(sum, 6);
}

TEST_F(PgDriver, UnreachableServerFailsCleanly) {
    CLibpqDatabase dead;
    dead.Host = "127.0.0.1";
    dead.Port = 1;  // nothing listens there
    dead.DatabaseName = db_->name();
    dead.ConnectTimeout = 1;
    // The same failure in both forms: TryConnect answers false, Connect raises.
    EXPECT_FALSE(dead.TryConnect());
    EXPECT_THROW(dead.Connect(), EDatabaseError);
    CLibpqQuery q;
    q.Database = &dead;
    q.SQL.Add("SELECT 1");
    try {
        // Open connects by itself when needed, so the connection failure surfaces here as a
        // database error with a message.
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

// ---------------------------------------------------------------------------

class SqliteDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        solvane::test::MakeTabletDb(dir_.path().toStdString());
        // The name carries no extension; the file on disk has ".db" added, as the direct open
        // further down shows.
        conn_.DatabaseName = dir_.path().toStdString() + "/velmora";
        q_.Database = &conn_;
    }
    void TearDown() override {
        // The result is released before the connection closes, and both happen before the
        // temporary directory is removed with the fixture.
        q_.Release();
        conn_.Disconnect();
    }
    void Sql(const std::string& text) {
        q_.SQL.Clear();
        q_.Params.Clear();
        q_.SQL.Add(text);
    }
    // Adds runs numbered 1 to n with marks of 1.5 times the number, so 30 runs end at 45.0. It
    // works through q_, so call it before preparing a statement of your own.
    void AddRuns(int user, int n) {
        for (int i = 1; i <= n; ++i) {
            Sql("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, ResultMark) VALUES ($1, $2, "
                "$3)");
            q_.Params.Add(user);
            q_.Params.Add(i);
            q_.Params.Add(i * 1.5);
            q_.ExecSQL();
        }
    }
    QTemporaryDir dir_;
    CLibSQLite3Database conn_;
    CLibSQLite3ExQuery q_;
};

TEST_F(SqliteDriver, TextRoundTripsAndIsStoredAsUtf8) {
    // The literal false ends up as the text "False" in the file, as the direct read below checks.
    // The filter in the following SELECT has to be translated the same way or it would find no
    // row.
    Sql("INSERT INTO mst_User (UserID, LoginID, FamilyName, Deleted) VALUES ($1, $2, $3, false)");
    q_.Params.Add(500);
    q_.Params.Add("rt");
    q_.Params.Add(kTricky);
    q_.ExecSQL();
    Sql("SELECT FamilyName FROM mst_User WHERE UserID = $1 AND Deleted = false");
    q_.Params.Add(500);
    q_.Open();
    ASSERT_EQ(q_.RecordCount, 1);
    EXPECT_EQ(q_.FieldAsString("FamilyName"), kTricky);
    // The length is counted in CP932 bytes here too, although the file holds UTF-8.
    EXPECT_EQ(q_.FieldLength("FamilyName"), 6);
    q_.Release();
    conn_.Disconnect();

    // Reads the file with the plain SQLite API, bypassing the driver's conversions, so that a
    // matching pair of wrong conversions cannot hide.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((conn_.DatabaseName + ".db").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT FamilyName, Deleted FROM mst_User WHERE UserID = 500", -1, &st,
                       nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), kTricky);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), "False");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(SqliteDriver, BooleansAndTheTabletClock) {
    // PostgreSQL syntax that SQLite does not know, with mixed-case booleans and a line break and
    // tab inside, all of which the driver has to cope with.
    Sql("SELECT AdminFlg, TrainerFlg, to_char(timestamp 'now','YYYYMMDD') AS NowDate\r\n"
        "\tFROM mst_User WHERE Deleted = FALSE AND AdminFlg = true AND UserID = 1");
    q_.Open();
    ASSERT_EQ(q_.RecordCount, 1);
    EXPECT_TRUE(q_.FieldAsBoolean("AdminFlg"));
    EXPECT_FALSE(q_.FieldAsBoolean("TrainerFlg"));
    // Compared with the local date. A clock in UTC would give the wrong day for part of the day in
    // other time zones.
    EXPECT_EQ(q_.FieldAsString("NowDate"), QDate::currentDate().toString("yyyyMMdd").toStdString());
}

TEST_F(SqliteDriver, RecordCountComesFromTheCountingStatement) {
    AddRuns(7, 30);
    // SQLite accepts OFFSET only after LIMIT, so the clauses have to be turned round while $2
    // stays the offset of 20 and $3 the limit of 5. Of 30 runs, 30 - 20 = 10 are counted but only
    // 21 to 25 are delivered.
    Sql("SELECT HistoryNo FROM tbl_TrainingHistory WHERE UserID = $1 ORDER BY HistoryNo\r\nOFFSET "
        "$2 LIMIT $3");
    q_.Params.Add(7);
    q_.Params.Add(20);
    q_.Params.Add(5);
    q_.Open();
    EXPECT_EQ(q_.RecordCount, 10);  // rows selected less the offset; the LIMIT does not lower it
    std::vector<int> seen;
    // The loop goes by Eof, since RecordCount is 10 while five rows arrive.
    for (; !q_.Eof(); q_.Next()) seen.push_back(q_.FieldAsInteger("HistoryNo"));
    EXPECT_EQ(seen, (std::vector<int>{21, 22, 23, 24, 25}));  // never stepped past the end

    Sql("SELECT COUNT(HistoryNo) FROM tbl_TrainingHistory WHERE UserID = $1");
    q_.Params.Add(7);
    q_.Open();
    // The count is that of the 30 underlying rows, not of the single row the aggregate returns.
    EXPECT_EQ(q_.RecordCount, 30);
    EXPECT_EQ(q_.FieldAsInteger("COUNT"), 30);  // no such name: the first column

    // An aggregate over no rows reports 0 and is read once the caller says 1.
    Sql("SELECT COALESCE(MAX(HistoryNo), 0)+1 AS No FROM tbl_TrainingHistory WHERE UserID = $1");
    q_.Params.Add(99);
    q_.Open();
    EXPECT_EQ(q_.RecordCount, 0);
    EXPECT_TRUE(q_.Eof());
    EXPECT_EQ(q_.FieldAsString("No"), "");
    // Eof and the field reads go by RecordCount, so setting it opens up the row already there: MAX
    // is NULL, COALESCE makes it 0, and adding 1 gives 1.
    q_.RecordCount = 1;
    EXPECT_EQ(q_.FieldAsInteger("No"), 1);
}

TEST_F(SqliteDriver, ColumnsByBareNameExactCase) {
    Sql("SELECT us.UserID, us.LoginID FROM mst_User AS us WHERE us.UserID = 1");
    q_.Open();
    EXPECT_EQ(q_.FieldAsString("LoginID"), "admin");
    // Unlike the PostgreSQL driver, case matters here and an unknown name yields the first column,
    // UserID, rather than an empty string. A misspelt name therefore returns a plausible value.
    EXPECT_EQ(q_.FieldAsString("loginid"), "1");  // no match: the first column
}

TEST_F(SqliteDriver, RowsStayReadableWhileOtherStatementsReconnect) {
    AddRuns(8, 3);
    Sql("SELECT HistoryNo FROM tbl_TrainingHistory WHERE UserID = 8 ORDER BY HistoryNo");
    q_.Open();
    conn_.Disconnect();
    CLibSQLite3ExQuery other;
    other.Database = &conn_;
    int sum = 0;
    for (; !q_.Eof(); q_.Next()) {
        sum += q_.FieldAsInteger("HistoryNo");
        other.SQL.Clear();
        other.SQL.Add("SELECT LoginID FROM mst_User WHERE UserID = 1");
        other.Open();
        EXPECT_EQ(other.FieldAsString("LoginID"), "admin");
        other.Release();
        // Closes the connection on every pass, so each Open of the other query has to reconnect,
        // while q_ must go on reading rows that depend on no open handle.
        conn_.Disconnect();
    }
    EXPECT_EQ(sum, 6);
}

TEST_F(SqliteDriver, FailuresRaise) {
    Sql("INSERT INTO mst_UserStatus (UserID) VALUES (1)");  // seeded already
    try {
        q_.ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
    }
    // No file: the statement fails, and no empty file is left in its place.
    // (The engine handle is one for the process: the tablet file closes first.)
    conn_.Disconnect();
    CLibSQLite3Database empty;
    empty.DatabaseName = dir_.path().toStdString() + "/none";
    CLibSQLite3ExQuery q;
    q.Database = &empty;
    q.SQL.Add("SELECT * FROM mst_User");
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_EQ(q.RecordCount, 0);
    // Opening a missing file with SQLite's default flags creates it, so this guards the way the
    // driver opens its file.
    EXPECT_FALSE(std::filesystem::exists(empty.DatabaseName + ".db"));
    empty.Disconnect();
}

}  // namespace
