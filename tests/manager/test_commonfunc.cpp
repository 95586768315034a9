/*
 * Checks the age calculation, the SQL builders, and the readers and writers of CCommonFunc. The
 * first two tests need no database; the others use a fixture that connects a ManagerEnv and return
 * early when none was made. Writers run inside RunInTransaction, and their rows are then read back
 * with plain SQL through env->Scalar, so a check sees what was stored. Tests of a builder join the
 * statement parts it returns, append its parameters in order and open the result as a CQuery.
 */
#include <gtest/gtest.h>

#include <set>

#include "manager/shell/Commonfunc.h"
#include "platform/Clock.h"
#include "platform/Password.h"
#include "tests/manager/ManagerEnv.h"

using namespace manager;

TEST(CommonFuncAge, CountsFullYears) {
    // The fake clock fixes today at 10 March 2024, so the ages do not depend on the day the test
    // runs: 2024 - 1950 is 74 on the birthday itself, and 73 while the birthday is still a day
    // away.
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    EXPECT_EQ(CCommonFunc::CalcAge(1950, 3, 10), 74);  // the birthday itself counts
    EXPECT_EQ(CCommonFunc::CalcAge(1950, 3, 11), 73);
    EXPECT_EQ(CCommonFunc::CalcAge(1950, 2, 28), 74);
    clock.setNow(QDateTime(QDate(2023, 2, 28), QTime(9, 0)));
    EXPECT_EQ(CCommonFunc::CalcAge(2000, 2, 29), 22);  // born on 29 February: not yet on the 28th
}

TEST(CommonFuncBuilders, KanaRowFilterBindsItsCharacters) {
    // Row 0 and numbers outside the rows give an empty condition instead of an error, so a caller
    // can append the result without testing it first.
    EXPECT_TRUE(CCommonFunc::BuildKanaRowFilter("a", 0).Sql.empty());
    EXPECT_TRUE(CCommonFunc::BuildKanaRowFilter("a", 12).Sql.empty());
    EXPECT_TRUE(CCommonFunc::BuildKanaRowFilter("a", -1).Sql.empty());
    SqlCondition c = CCommonFunc::BuildKanaRowFilter("", 2);
    // The condition has to begin with " AND ", because callers append it directly to a statement
    // that already has a WHERE.
    EXPECT_EQ(c.Sql.rfind(" AND ", 0), 0u);
    EXPECT_NE(c.Sql.find("substr(FamilyNameKana"), std::string::npos);
    // An empty alias must leave the column name bare; a leftover "a." would break a statement that
    // does not name its table a.
    EXPECT_EQ(c.Sql.find("a.FamilyNameKana"), std::string::npos);
    EXPECT_EQ(c.Params.size(), 25u);
    EXPECT_EQ(c.Sql.find("か"), std::string::npos);  // the characters are parameters, not text
    EXPECT_NE(CCommonFunc::BuildKanaRowFilter("a", 2).Sql.find("a.FamilyNameKana"),
              std::string::npos);
    // No statement part lists the password.
    UserListSql s = CCommonFunc::BuildUserListSql();
    EXPECT_EQ(s.Select.find("Passwd"), std::string::npos);
}

namespace {

// Holds one connected environment per test. env stays null when no PostgreSQL is configured, which
// is why each test body starts by testing it; Db() dereferences env and may only be called after
// that test.
class CommonFuncTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        env = std::make_unique<mtest::ManagerEnv>();
        // A fatal failure in SetUp keeps googletest from running the test body, so the bodies can
        // rely on an open connection once env is set.
        ASSERT_TRUE(env->Connect());
    }
    CDatabase& Db() { return env->Dm().Database; }
    // The runs of one guided session, as the karte's session dialog lists them.
    static void OpenSessionRuns(CQuery& q, const std::string& user, const std::string& group) {
        // The parameters are appended to whatever q already holds, so q must come in with an empty
        // Params list, or the placeholders would be filled with the wrong values.
        TrainingHistorySql s = CCommonFunc::BuildTrainingHistorySql(user, group);
        q.SQL = s.Select + s.FromOrder;
        for (auto& p : s.Params) q.Params.push_back(p);
        q.Open();
    }
    std::unique_ptr<mtest::ManagerEnv> env;
};

// Adds a person whose password and family name derive from the id ("pw20", "姓20"), so only the id,
// login and kana need care in a test. It opens no transaction of its own; the caller wraps it in
// one.
void AddPerson(CCommonFunc& f, const std::string& id, const std::string& login,
               const std::string& kana, const std::string& admin = "false") {
    f.InsertUser(id, login, "pw" + id, "0", kana, "メイ", "姓" + id, "名", "19500102", "1", "1",
                 admin, "false", "1", "2", "");
}

}  // namespace

TEST_F(CommonFuncTest, ReadersGiveNextKeysAndTheServerClock) {
    if (!env) return;
    CCommonFunc& f = gCommonFunc;
    // The environment starts with person 1 and no written test, hence 2 and 1 as the next keys.
    EXPECT_EQ(f.GetNextUserID(), "2");
    EXPECT_EQ(f.GetNextWriteTestNo(), "1");
    // The expected key is computed from the table and not written out, so it holds whatever groups
    // the set-up brings. Deleted groups count too, since their keys are still taken.
    const std::string next = f.GetNextTrainingGroupID();
    EXPECT_EQ(
        next,
        std::to_string(
            std::stoi(env->Scalar("SELECT max(TrainingGroupID) FROM mst_TrainingGroup")) + 1));
    // Sort number 5 belongs to a deleted group and 2 to a live one. The next number is 2 + 1 = 3,
    // so deleted groups do not hold a place in the order, unlike in the key above.
    env->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, TrainingAttribute, Deleted) "
        "VALUES "
        "(900, 5, 1, true), (901, 2, 1, false)");
    EXPECT_EQ(f.GetNextTrainingGroupSortNo("1"), "3");
    // With every group of the attribute deleted there is no highest number to add to, and counting
    // starts again at 1.
    env->Exec("UPDATE mst_TrainingGroup SET Deleted = true WHERE TrainingAttribute = 1");
    EXPECT_EQ(f.GetNextTrainingGroupSortNo("1"), "1");
    EXPECT_FALSE(f.HasFingerPrint("1"));
    const std::string now = f.GetServerDateTime();
    // Fourteen digits are a date and a time to the second. Only the eight of the date are
    // compared, because the clock moves on between the two calls.
    EXPECT_EQ(now.size(), 14u);
    EXPECT_EQ(now.substr(0, 8), env->Scalar("SELECT to_char(now(), 'YYYYMMDD')"));
}

TEST_F(CommonFuncTest, WritersStoreTheirRowsInTheCallersTransaction) {
    if (!env) return;
    CCommonFunc& f = gCommonFunc;
    RunInTransaction(Db(), [&] {
        // The key is read inside the transaction that uses it. It comes out as 2, which the
        // queries below rely on.
        const std::string id = f.GetNextUserID();
        f.InsertUser(id, "kim", "secret1", "0", "キム", "ジュン", "金", "順", "19400401", "2", "3",
                     "false", "true", "1", "2", "ABCD");
        f.InsertFingerPrint(id, "0A0B");
        f.InsertTrainingGroup("500", "1", "メニュー", "説明", "2", "true");
        f.InsertTrainingGroupDetail("500", "1", "1", "0", "0", "3", "0", "10", "80", "2", "1", "0");
        f.SetPatientTrainingGroup(id, "500");
        f.InsertWriteTestHistory(id, "20240401", f.GetNextWriteTestNo(), "1", "0", "27", "1",
                                 "所見\r\n[--MMSEDetailScore--],8,7,6,5\r\n");
    });
    // In SQL, joining with || gives NULL as soon as one part is NULL, so a match also shows that
    // PhotoFile was stored as an empty text and not left NULL.
    EXPECT_EQ(
        env->Scalar(
            "SELECT LoginID || Sex || SchoolEducation || AdminFlg || TrainerFlg || PrefectureCD || "
            "Deleted || PhotoFile || CardID FROM mst_User WHERE UserID = 2"),
        "kim23falsetrue0falseABCD");
    // the client can record the new person's login state
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_UserStatus WHERE UserID = 2"), "1");
    // The stored value is a hash, so it cannot be compared with the typed password as text and
    // goes through VerifyPassword.
    const std::string stored = env->Scalar("SELECT Passwd FROM mst_User WHERE UserID = 2");
    EXPECT_TRUE(platform::IsPasswordHash(stored));
    EXPECT_EQ(platform::VerifyPassword("secret1", stored), platform::PasswordCheck::Match);
    EXPECT_TRUE(f.HasFingerPrint("2"));
    EXPECT_EQ(
        env->Scalar(
            "SELECT Name2 || Deleted || Used FROM mst_TrainingGroup WHERE TrainingGroupID = 500"),
        "falsetrue");
    // The ninth to eleventh arguments, 80, 2 and 1, must land in LoopCondition, Loop and
    // LevelupLevel in that order; three different numbers make a swapped pair visible.
    EXPECT_EQ(env->Scalar("SELECT LoopCondition || ',' || Loop || ',' || LevelupLevel FROM "
                          "mst_TrainingGroupDetail "
                          "WHERE TrainingGroupID = 500"),
              "80,2,1");
    EXPECT_EQ(env->Scalar("SELECT Comment FROM tbl_WriteTestHistory WHERE No = 1"),
              "所見\r\n[--MMSEDetailScore--],8,7,6,5\r\n");

    RunInTransaction(Db(), [&] {
        f.SetPatientTrainingGroup("2", "501");  // the second call updates the one row
        f.DeleteTrainingGroup("500");
        f.DeleteFingerPrint("2");
    });
    EXPECT_EQ(env->Scalar("SELECT count(*) || ':' || max(TrainingGroupID) FROM mst_Patient WHERE "
                          "PatientUserID = 2"),
              "1:501");
    // Deleting a group only sets its flag, and the row stays. The flag reads "t" here because the
    // boolean is fetched as it is, whereas joining it with || above turned it into "true" or
    // "false".
    EXPECT_EQ(env->Scalar("SELECT Deleted FROM mst_TrainingGroup WHERE TrainingGroupID = 500"),
              "t");
    EXPECT_FALSE(f.HasFingerPrint("2"));
    RunInTransaction(Db(), [&] { f.DeletePatient("2"); });
    // Unlike a training group, the patient row is really removed.
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_Patient"), "0");
}

TEST_F(CommonFuncTest, AFailingWriterRollsBackEverythingBeforeIt) {
    if (!env) return;
    CCommonFunc& f = gCommonFunc;
    EXPECT_THROW(RunInTransaction(Db(),
                                  [&] {
                                      AddPerson(f, "10", "newone", "ア");
                                      f.InsertFingerPrint("10", "0A");
                                      AddPerson(f, "11", "admin", "イ");  // the login ID is taken
                                  }),
                 EDatabaseError);
    // Both people, the login state that InsertUser adds and the fingerprint must all be gone,
    // although everything before the second AddPerson had succeeded.
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_User WHERE UserID IN (10, 11)"), "0");
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_UserStatus WHERE UserID = 10"), "0");
    EXPECT_EQ(env->Scalar("SELECT count(*) FROM mst_FingerPrint"), "0");
    // A number that is not a number is the server's error, also rolled back.
    EXPECT_THROW(RunInTransaction(
                     Db(), [&] { f.InsertWriteTestHistory("x", "", "1", "1", "0", "1", "1", ""); }),
                 EDatabaseError);
}

TEST_F(CommonFuncTest, PersonListFiltersByKanaRow) {
    if (!env) return;
    CCommonFunc& f = gCommonFunc;
    RunInTransaction(Db(), [&] {
        // The kana cover the spellings a row must recognise: voiced hiragana, half-width katakana,
        // ヴ, a small vowel, plain katakana, and a person who is deleted below.
        AddPerson(f, "20", "u20", "ぎん");
        AddPerson(f, "21", "u21", "ｷﾑﾗ");
        AddPerson(f, "22", "u22", "ヴィラ");
        AddPerson(f, "23", "u23", "ぁさ");
        AddPerson(f, "24", "u24", "アベ");
        AddPerson(f, "25", "u25", "ガモウ");
    });
    // A person without kana matches no row's characters, so 26 may appear only when no row filter
    // is set.
    env->Exec(
        "INSERT INTO mst_User (UserID, LoginID, FamilyNameKana, Sex, InstitutionID) VALUES (26, "
        "'u26', NULL, 1, 0)");
    env->Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 25");

    // Lists the ids a row number gives. The limit of 20 keeps the set-up's own people out, and
    // c.Sql can follow it because it brings its own " AND ". The ids go into a set, so the order
    // of the list is not checked here.
    auto list = [&](int row) {
        UserListSql s = CCommonFunc::BuildUserListSql();
        SqlCondition c = CCommonFunc::BuildKanaRowFilter("a", row);
        CQuery q(&Db());
        q.SQL = s.Select + s.FromWhere + " AND a.UserID >= 20" + c.Sql + s.Order;
        for (auto& p : c.Params) q.Params.push_back(p);
        q.Open();
        std::set<int> ids;
        for (q.First(); !q.Eof(); q.Next()) ids.insert(q.FieldByName("UserID").AsInteger());
        return ids;
    };
    EXPECT_EQ(list(2), (std::set<int>{20, 21}));
    // Row 11 takes the kana that the ordinary rows leave out: the small ぁ puts ぁさ here and not
    // beside アベ in row 1.
    EXPECT_EQ(list(11), (std::set<int>{22, 23}));
    EXPECT_EQ(list(1), (std::set<int>{24}));
    EXPECT_EQ(list(0), (std::set<int>{20, 21, 22, 23, 24, 26}));  // the deleted one is never listed

    UserListSql s = CCommonFunc::BuildUserListSql();
    CQuery q(&Db());
    // Parameters are passed as strings, so the statement casts this one to compare it with the
    // integer key.
    q.SQL = s.Select + s.FromWhere + " AND a.UserID = CAST(? AS integer)" + s.Order;
    q.SetParams({"20"});
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // Family and given name are joined by a full-width space, in the kana as well.
    EXPECT_EQ(q.FieldByName("FullName").AsString(), "姓20　名");
    EXPECT_EQ(q.FieldByName("FullNameKana").AsString(), "ぎん　メイ");
    EXPECT_EQ(q.FieldByName("SexName").AsString(), "男性");
    EXPECT_EQ(q.FieldByName("InstitutionName").AsString(), "スタッフ");
    EXPECT_EQ(q.FieldByName("AdminFlgName").AsString(), "");
    EXPECT_TRUE(q.FieldByName("PrefectureName").IsNull());  // outer join, code 0
    EXPECT_FALSE(q.HasField("Passwd"));
    // Pins the width of the list: a column added to or taken from BuildUserListSql has to change
    // this number too.
    EXPECT_EQ(q.FieldCount(), 33);
}

// A run of a training no row names (another program's, one removed since) stays in the
// session's runs, under its stored number, with the score and time it stored.
TEST_F(CommonFuncTest, AGuidedRunOfATrainingNoRowNamesIsListedUnderItsNumber) {
    if (!env) return;
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, GroupHistoryNo, TrainingSecond, Level, Count, ResultMark, ResultTime) VALUES "
        "(1, '20240402', '101500', 1, 1, 3, 42, 2, 10, 85, 1549),"
        "(1, '20240402', '102000', 2, 9999, 3, 30, 1, 7, 61.5, 2000)");
    CQuery q(&env->Dm().Database);
    OpenSessionRuns(q, "1", "3");
    ASSERT_EQ(q.RecordCount(), 2);
    q.Next();
    EXPECT_EQ(q.FieldByName("TrainingName").AsString(), "9999（登録値）");
    // The score is cut to a whole number, 61.5 to 61, and the time is stored in milliseconds, so
    // 2000 becomes 2.0 seconds.
    EXPECT_EQ(q.FieldByName("ResultMark").AsString(), "61");
    EXPECT_EQ(q.FieldByName("ResultTime").AsString(), "2.0秒");
    EXPECT_EQ(q.FieldByName("CountName3").AsString(), "7問");
    // These flags normally come from the training's own row, as the next test shows for
    // ResultMarkFlg. Without such a row they read true, so the stored values still count as shown.
    EXPECT_TRUE(q.FieldByName("ResultMarkFlg").AsBoolean());
    EXPECT_TRUE(q.FieldByName("ResultTimeFlg").AsBoolean());
    EXPECT_TRUE(q.FieldByName("CountFlg").AsBoolean());
}

TEST_F(CommonFuncTest, GuidedTrainingRunsShowWholeScoresByFloor) {
    if (!env) return;
    // The run numbered 2 is earlier than the run numbered 1, so ordering by HistoryNo would fail
    // the checks below. The third run belongs to group history 4 and must not be listed for 3.
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, "
        "GroupHistoryNo, TrainingSecond, Level, Count, ResultMark, ResultTime) VALUES "
        "(1, '20240402', '101500', 1, 1, 3, 42, 2, 10, 85, 1549),"
        "(1, '20240402', '101000', 2, 1, 3, 30, 99, 5, 84.99, 2000),"
        "(1, '20240402', '103000', 3, 1, 4, 30, 1, 5, 10, 2000)");
    CQuery q(&env->Dm().Database);
    OpenSessionRuns(q, "1", "3");
    ASSERT_EQ(q.RecordCount(), 2);
    // ordered by date and time: the 10:10 run first
    EXPECT_EQ(q.FieldByName("ResultMark").AsString(), "84");
    EXPECT_EQ(q.FieldByName("LevelName").AsString(), "");  // no such level
    EXPECT_EQ(q.FieldByName("CountName3").AsString(), "5問");
    q.Next();
    EXPECT_EQ(q.FieldByName("TrainingDate").AsString(), "2024/04/02");
    EXPECT_EQ(q.FieldByName("ResultMark").AsString(), "85");
    EXPECT_EQ(q.FieldByName("TrainingSecond").AsString(), "42秒");
    EXPECT_EQ(q.FieldByName("ResultTime").AsString(), "1.5秒");
    EXPECT_EQ(q.FieldByName("LevelName").AsString(), "レベル2");
    EXPECT_EQ(q.FieldByName("TrainingName").AsString(), "クリック１２３");
    // CQuery gives booleans as "1" and "0", so the expected flag is brought into the same form by
    // the CASE.
    EXPECT_EQ(q.FieldByName("ResultMarkFlg").AsString(),
              env->Scalar("SELECT CASE WHEN ResultMarkFlg THEN 1 ELSE 0 END FROM mst_Training "
                          "WHERE TrainingID = 1"));
}
