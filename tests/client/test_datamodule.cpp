// The client's data module on both drivers: the real server of scripts/test
// (a fresh database per test) and the tablet's real SQLite file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Sqlite3ex.h"
#include "client/Unsentstore.h"
#include "client/_datamoduledb.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/OneShotTimer.h"
#include "platform/Password.h"
#include "platform/Serverlink.h"
#include "tests/client/box_answers.h"
#include "tests/support/ServerProxy.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestDb.h"

using namespace client;
using solvane::test::FreshDatabase;

namespace {

enum class Mode { Pg, Tablet };

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::Pg ? "PostgreSQL" : "Tablet";
}

// A working directory with ZENTClient.ini (and, in tablet mode, velmora.db).
class DataModuleTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::Pg) {
            SOLVANE_REQUIRE_PG_OR_SKIP();
            db_ = std::make_unique<FreshDatabase>("dm");
            ::setenv("SOLVANE_PG_DBNAME", db_->name().c_str(), 1);
        } else {
            ::unsetenv("SOLVANE_PG_DBNAME");
            solvane::test::MakeTabletDb(dir_.path().toStdString());
        }
        oldCwd_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        std::ofstream(ClientIniFile)
            << "[ClientInfo]\r\nTabletMode=" << (GetParam() == Mode::Tablet ? 1 : 0) << "\r\n";
        CDBMain::Release();
        dm_ = std::make_unique<TDataModuleDB>();
        ASSERT_EQ(TabletMode, GetParam() == Mode::Tablet ? 1 : 0);
        EXPECT_EQ(DataModuleDB, dm_.get());
    }
    void TearDown() override {
        dm_.reset();
        CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        ::unsetenv("SOLVANE_PG_DBNAME");
    }

    // Fixture rows go in through the module's own second query.
    template <class... V>
    void Exec(const std::string& sql, const V&... values) {
        ILibDBQuery& q = *dm_->Query2;
        q.SQL.Clear();
        q.Params.Clear();
        q.SQL.Add(sql);
        (q.Params.Add(values), ...);
        q.ExecSQL();
        dm_->Database->Disconnect();
    }
    template <class... V>
    std::string Scalar(const std::string& sql, const V&... values) {
        ILibDBQuery& q = *dm_->Query2;
        q.SQL.Clear();
        q.Params.Clear();
        q.SQL.Add(sql);
        (q.Params.Add(values), ...);
        q.Open();
        if (q.RecordCount == 0)
            q.RecordCount = 1;  // the tablet's count of an aggregate over nothing
        std::string v = q.FieldAsString("v");
        q.Release();
        dm_->Database->Disconnect();
        return v;
    }
    void AddUser(int id, const std::string& kana, bool admin = false, bool trainer = false,
                 const std::string& loginId = "", const std::string& passwd = "",
                 int institution = 5) {
        Exec(std::string("INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, "
                         "FamilyNameKana, NameKana,"
                         " FamilyName, Name, AdminFlg, TrainerFlg, TextFontSize, Deleted) VALUES "
                         "($1, $2, $3, $4,"
                         " $5, '', $6, $7, ") +
                 (admin ? "true" : "false") + ", " + (trainer ? "true" : "false") + ", 0, false)",
             id, loginId.empty() ? "u" + std::to_string(id) : loginId, passwd, institution, kana,
             "姓" + std::to_string(id), "名");
    }
    void LinkTrainer(int trainer, int institution) {
        Exec("INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES ($1, $2)",
             trainer, institution);
    }
    void LoginPatient(int id) { CDBMain::Instance()->SetPatient(id, 5, "p", "姓", "名", "", ""); }
    bool Pg() const { return GetParam() == Mode::Pg; }

    QTemporaryDir dir_;
    QString oldCwd_;
    std::unique_ptr<FreshDatabase> db_;
    std::unique_ptr<TDataModuleDB> dm_;
};

// ---------------------------------------------------------------------------
// Login and user lookups

TEST_P(DataModuleTest, KanaRowFilters) {
    AddUser(900, "", false, true, "trainer");
    LinkTrainer(900, 5);
    const std::vector<std::string> names = {"やまだ", "ユウキ", "ﾖｼﾀﾞ", "ぎんが",
                                            "ガクト", "smith",  "",     "ャマ"};
    for (size_t i = 0; i < names.size(); ++i) AddUser(static_cast<int>(1000 + i), names[i]);
    struct Case {
        int row, pg, tablet;
    };
    // The tablet keeps full-width katakana of the rows, and row 11 becomes Latin initials.
    const Case cases[] = {{0, 8, 8}, {8, 3, 1}, {2, 2, 1}, {11, 3, 1}, {1, 0, 0}, {12, 8, 8}};
    for (const Case& c : cases) {
        const int count = dm_->GetPatientList(900, c.row, 0, 0);
        if (!Pg()) dm_->Query1->Release();
        EXPECT_EQ(count, Pg() ? c.pg : c.tablet) << "row " << c.row;
    }
    EXPECT_EQ(TDataModuleDB::MakeKanaFilter("", 8),
              " AND FamilyNameKana SIMILAR TO '(や|ゆ|よ|ヤ|ユ|ヨ|ﾔ|ﾕ|ﾖ)%'");
    const std::string row11 = TDataModuleDB::MakeKanaFilter("us", 11);
    EXPECT_EQ(row11.rfind(" AND NOT (us.FamilyNameKana SIMILAR TO '(あ|", 0), 0u);
    EXPECT_EQ(row11.back(), ')');
}

TEST_P(DataModuleTest, PatientPaging) {
    AddUser(900, "", false, true, "trainer");
    LinkTrainer(900, 5);
    AddUser(901, "", true, false, "admin2");  // staff are never listed
    for (int i = 0; i < 24; ++i) AddUser(1000 + i, "ア" + std::to_string(100 + i));
    auto pages = [&] {
        const int count = dm_->GetPatientList(900, 0, 0, 0);
        if (!Pg()) dm_->Query1->Release();
        return (count + 23) / 24;
    };
    EXPECT_EQ(pages(), 1);
    AddUser(1024, "ア200");
    EXPECT_EQ(pages(), 2);

    // Page 1 (from 0) holds the 25th patient; the caller reads it as the user selection does.
    dm_->GetPatientList(900, 0, 1, 24);
    if (Pg()) dm_->Query1->Open();
    std::vector<int> ids;
    for (; !dm_->Query1->Eof(); dm_->Query1->Next())
        ids.push_back(dm_->Query1->FieldAsInteger("UserID"));
    dm_->Query1->Release();
    dm_->Database->Disconnect();
    EXPECT_EQ(ids, std::vector<int>{1024});

    dm_->GetPatientList(900, 0, 2, 24);
    const std::string text = dm_->Query1->SQL.Text();
    EXPECT_NE(text.find("OFFSET $2 LIMIT $3"), std::string::npos);
    EXPECT_EQ(ParamText(dm_->Query1->Params[1]), "48");
    EXPECT_EQ(ParamText(dm_->Query1->Params[2]), "24");
    dm_->Query1->Release();
}

TEST_P(DataModuleTest, LoginByPasswordVerifiesAndUpgradesOldPasswords) {
    const std::string adminPw = solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD");
    if (!adminPw.empty()) {
        EXPECT_EQ(dm_->LoginByPassword("admin", adminPw), 2);
        CDBMain::Instance()->ClearStaff();
    }
    AddUser(1000, "", false, false, "pat", "plain9");  // an older installation's plain password
    EXPECT_EQ(dm_->LoginByPassword("pat", "wrong"), 0);
    EXPECT_FALSE(CDBMain::Instance()->IsPatientSet());
    EXPECT_EQ(dm_->LoginByPassword("pat", "plain9"), 1);
    EXPECT_EQ(CDBMain::Instance()->Patient.UserID, 1000);
    EXPECT_EQ(CDBMain::Instance()->Patient.TextFontSize, 2);  // stored 0 reads as 2
    const std::string stored = Scalar("SELECT Passwd AS v FROM mst_User WHERE UserID = 1000");
    EXPECT_TRUE(platform::IsPasswordHash(stored)) << stored;
    EXPECT_EQ(dm_->LoginByPassword("pat", "plain9"), 1);  // the hash verifies next time

    AddUser(1001, "", false, true, "tr", platform::HashPassword("s3cret"));
    EXPECT_EQ(dm_->LoginByPassword("tr", "s3cret"), 2);
    EXPECT_EQ(CDBMain::Instance()->Staff.UserID, 1001);
    // A login writes no login state (the login screen does, for patients only).
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) AS v FROM mst_UserStatus WHERE Logined <> 0 OR LoginDate <> 0"),
        "0");

    Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 1001");
    EXPECT_EQ(dm_->LoginByPassword("tr", "s3cret"), 0);
    EXPECT_EQ(dm_->LoginByUserID(1001), 0);
    EXPECT_EQ(dm_->LoginByUserID(1000), 1);
}

// A stored hash stating a cost above the installation's (an exchange file, a restored dump) is
// refused at once, never computed: the login answers at once and nobody is logged in. The bound
// is far above a refusal and far below what the hash states (4 GiB, 4000 passes: hours).
TEST_P(DataModuleTest, LoginAgainstAHashAboveTheInstallationsCostIsRefusedAtOnce) {
    const std::string ours = platform::HashPassword("s3cret");
    const std::string rest = ours.substr(ours.find("p=1$") + 3);
    AddUser(1000, "", false, false, "frozen", "$argon2id$v=19$m=4194304,t=4000,p=1" + rest);
    AddUser(1001, "", false, false, "ours", ours);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dm_->LoginByPassword("frozen", "s3cret"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(CDBMain::Instance()->IsPatientSet());
    EXPECT_EQ(Scalar("SELECT Passwd AS v FROM mst_User WHERE UserID = 1000").find("m=4194304"),
              std::string("$argon2id$v=19$").size())
        << "left as it was";
    // The login screen tells it as a password a carer must set again, not as a typing error.
    EXPECT_TRUE(dm_->LastLoginHashUnusable);
    EXPECT_EQ(dm_->LoginByPassword("ours", "wrong"), 0);
    EXPECT_FALSE(dm_->LastLoginHashUnusable);
    EXPECT_EQ(dm_->LoginByPassword("ours", "s3cret"), 1);
    EXPECT_FALSE(dm_->LastLoginHashUnusable);
}

TEST_P(DataModuleTest, LoginStateTextSizeAndTrainerMessage) {
    AddUser(1000, "");
    Exec("INSERT INTO mst_UserStatus (UserID, TrainerMessage, MessageRead) VALUES ($1, $2, 1)",
         1000, "ソ表～がんばって");
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)));
    dm_->SetLogined(1000, 1);
    dm_->SetLoginDateTime(1000, 1);
    EXPECT_EQ(Scalar("SELECT CAST(Logined AS text) || ',' || CAST(LoginDate AS text) || ',' || "
                     "CAST(LoginTime AS text)"
                     " AS v FROM mst_UserStatus WHERE UserID = 1000"),
              "1,20240401,90507");  // a login before 10:00 has five digits
    dm_->SetLogined(1000, 2);
    dm_->SetLoginDateTime(1000, 2);
    clock.setNow(QDateTime(QDate(2024, 4, 1), QTime(17, 0, 0)));
    dm_->SetLogined(1000, 0);
    dm_->SetLoginDateTime(1000, 0);
    EXPECT_EQ(Scalar("SELECT CAST(Logined AS text) || ',' || CAST(LoginTime AS text) AS v FROM "
                     "mst_UserStatus"
                     " WHERE UserID = 1000"),
              "0,170000");

    EXPECT_FALSE(dm_->SetTextFontSize());  // no patient
    LoginPatient(1000);
    CDBMain::Instance()->Patient.TextFontSize = 3;
    EXPECT_TRUE(dm_->SetTextFontSize());
    EXPECT_EQ(Scalar("SELECT CAST(TextFontSize AS text) AS v FROM mst_User WHERE UserID = 1000"),
              "3");

    EXPECT_EQ(dm_->GetTrainerMessage(1000), "ソ表～がんばって");
    EXPECT_EQ(dm_->GetTrainerMessage(1000), "");  // shown once
    EXPECT_EQ(dm_->GetTrainerMessage(4242), "");  // no row
    Exec("UPDATE mst_UserStatus SET TrainerMessage = 'next', MessageRead = 1 WHERE UserID = 1000");
    EXPECT_EQ(dm_->GetTrainerMessage(1000), "next");
}

// ---------------------------------------------------------------------------
// Fingerprint rows

struct RecordingTarget : IFingerTemplateTarget {
    bool Recreate() override {
        ++recreated;
        return true;
    }
    bool AddUser(const std::string& name, uint32_t* number) override {
        users.push_back(name);
        *number = static_cast<uint32_t>(users.size());
        return true;
    }
    bool AddFinger(uint32_t number, const std::vector<uint8_t>& t) override {
        fingers[users.at(number - 1)] = t;
        return true;
    }
    int recreated = 0;
    std::vector<std::string> users;
    std::map<std::string, std::vector<uint8_t>> fingers;
};

TEST_P(DataModuleTest, FingerprintRows) {
    AddUser(1000, "");
    const uint8_t first[] = {0x0F, 0xA0};
    const uint8_t second[] = {0x01, 0x02, 0xFE};
    EXPECT_TRUE(dm_->SaveFingerprint(1000, first, 2));
    EXPECT_EQ(Scalar("SELECT FingerPrintData AS v FROM mst_FingerPrint WHERE UserID = 1000"),
              "0FA0");
    EXPECT_TRUE(dm_->SaveFingerprint(1000, second, 3));
    EXPECT_EQ(Scalar("SELECT CAST(COUNT(*) AS text) || ',' || CAST(MAX(No) AS text) || ',' || "
                     "MAX(FingerPrintData)"
                     " AS v FROM mst_FingerPrint WHERE UserID = 1000"),
              "1,1,0102FE");

    // The insertion refused after the deletion: the old template must stay.
    if (Pg()) {
        Exec(
            "ALTER TABLE mst_FingerPrint ADD CONSTRAINT short_only CHECK (length(FingerPrintData) "
            "< 10)");
    } else {
        Exec(
            "CREATE TRIGGER short_only BEFORE INSERT ON mst_FingerPrint WHEN "
            "length(NEW.FingerPrintData) >= 10"
            " BEGIN SELECT RAISE(ABORT, 'too long'); END");
    }
    const uint8_t longer[] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(dm_->SaveFingerprint(1000, longer, 6));
    EXPECT_EQ(Scalar("SELECT FingerPrintData AS v FROM mst_FingerPrint WHERE UserID = 1000"),
              "0102FE");
    EXPECT_FALSE(dm_->SaveFingerprint(1000, nullptr, 0));

    // Everyone not deleted, with No 0 where no template is stored; the rows outlive the call.
    dm_->GetFingerUserList();
    std::map<int, int> numbers;
    for (ILibDBQuery& q = *dm_->Query1; !q.Eof(); q.Next())
        numbers[q.FieldAsInteger("UserID")] = q.FieldAsInteger("No");
    dm_->Query1->Release();
    EXPECT_EQ(numbers, (std::map<int, int>{{1, 0}, {1000, 1}}));

    AddUser(1001, "");
    AddUser(1002, "");
    AddUser(1003, "");
    AddUser(1004, "");
    Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (1001, 1, '0fa0')");
    Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (1002, 1, '0F')");
    Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (1003, 1, '0FA')");
    Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (1004, 1, '0FA0')");
    Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 1004");
    RecordingTarget target;
    dm_->LoadFingerprints(target);
    EXPECT_EQ(target.recreated, 1);
    EXPECT_EQ(std::set<std::string>(target.users.begin(), target.users.end()),
              (std::set<std::string>{"1000", "1001", "1002", "1003"}));
    EXPECT_EQ(target.fingers.at("1000"), (std::vector<uint8_t>{0x01, 0x02, 0xFE}));
    EXPECT_EQ(target.fingers.count("1001"), 0u);  // lower-case hex is skipped
    EXPECT_EQ(target.fingers.count("1002"), 0u);  // too short
    EXPECT_EQ(target.fingers.at("1003"),
              std::vector<uint8_t>{0x0F});  // odd length loses the last digit
}

// ---------------------------------------------------------------------------
// Training history and ranking

PlayResult MakeRun(double mark, int time, int level = 1, int count = 10) {
    PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1;
    r.Conditions.Kind2 = 2;
    r.Conditions.Level = level;
    r.Conditions.Speed = 1;
    r.Conditions.Count = count;
    r.ResultMark = mark;
    r.ResultTime = time;
    r.ResultAnswer = 7;
    r.ResultNotAnswer = 3;
    return r;
}

TEST_P(DataModuleTest, HistoryNumbersAndStoredValues) {
    AddUser(1000, "");
    PlayResult r = MakeRun(66.6666666, 12345);
    ASSERT_TRUE(dm_->SaveHistory(1000, 0, r));
    EXPECT_EQ(r.TrainingDate, QDate::currentDate().toString("yyyyMMdd").toInt());
    PlayResult other = MakeRun(10, 1);
    other.Conditions.TrainingID = 13;
    ASSERT_TRUE(dm_->SaveHistory(1000, 0, other));
    EXPECT_EQ(
        Scalar("SELECT CAST(HistoryNo AS text) || ',' || CAST(ResultMark AS text) || ',' ||"
               " CAST(GroupHistoryNo AS text) || ',' || CAST(TrainerUserID AS text) || ',' ||"
               " CAST(ResultNotAnswer AS text) || ',' || CAST(length(TrainingTime) AS text) AS v"
               " FROM tbl_TrainingHistory WHERE UserID = 1000 AND TrainingID = 4"),
        "1,66.666667,0,0,3,6");
    EXPECT_EQ(Scalar("SELECT CAST(MAX(HistoryNo) AS text) AS v FROM tbl_TrainingHistory WHERE "
                     "UserID = 1000"),
              "2");
}

TEST_P(DataModuleTest, RankingOrder) {
    AddUser(1000, "");
    struct Row {
        const char* date;
        const char* time;
        double mark;
        int ms;
        int level, count;
    };
    const Row rows[] = {
        {"20240101", "090000", 80, 5000, 1, 10},  // older of two equal runs
        {"20240102", "090000", 80, 5000, 1, 10},  // newer: ranks first of the two
        {"20240103", "090000", 80, 4000, 1,
         20},  // same score, shorter: above both; other Count still counts
        {"20240104", "090000", 90, 9000, 1, 10},  // best
        {"20240105", "090000", 10, 1000, 1, 10},  // sixth: cut off
        {"20240105", "100000", 50, 1000, 1, 10},
        {"20240106", "090000", 100, 100, 2, 10},  // another level: not ranked
    };
    int no = 1;
    for (const Row& r : rows)
        Exec(
            "INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, TrainingDate, TrainingTime, "
            "TrainingID, Kind1,"
            " Kind2, Level, Speed, Count, ResultMark, ResultTime) VALUES (1000, $1, $2, $3, 4, 1, "
            "2, $4, 1, $5, $6, $7)",
            no++, r.date, r.time, r.level, r.count, r.mark, r.ms);
    RankingRow out[5];
    ASSERT_EQ(dm_->GetRanking(1000, MakeRun(0, 0).Conditions, 5, out), 5);
    EXPECT_EQ(out[0].ResultMark, 90);
    EXPECT_EQ(out[1].TrainingDate, 20240103);
    EXPECT_EQ(out[2].TrainingDate, 20240102);
    EXPECT_EQ(out[3].TrainingDate, 20240101);
    EXPECT_EQ(out[4].ResultMark, 50);
    EXPECT_EQ(out[4].TrainingTime, 100000);
    RankingRow more[5];
    EXPECT_EQ(dm_->GetRanking(1000, MakeRun(0, 0).Conditions, 10, more),
              5);  // never more than five
    EXPECT_EQ(dm_->GetRanking(1000, MakeRun(0, 0, 3).Conditions, 5, more), 0);
}

// ---------------------------------------------------------------------------
// Training menus

TEST_P(DataModuleTest, TrainingMenus) {
    Exec("INSERT INTO mst_Training (TrainingID, TrainingName) VALUES (99, 'テスト')");
    Exec(
        "INSERT INTO mst_TrainingPara (TrainingID, ParaAttribute, No, Name) VALUES (99, 1, 1, "
        "'A')");
    Exec(
        "INSERT INTO mst_TrainingPara (TrainingID, ParaAttribute, No, Name) VALUES (99, 3, 2, "
        "'B')");
    struct G {
        int id, sort, attr;
        bool used, deleted;
    };
    const G groups[] = {{101, 2, 1, true, false},
                        {102, 1, 1, true, false},
                        {103, 0, 1, false, false},
                        {104, 0, 1, true, true},
                        {105, 0, 2, true, false}};
    for (const G& g : groups)
        Exec(std::string("INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, "
                         "TrainingAttribute, Used, Deleted)"
                         " VALUES ($1, $2, $3, $4, ") +
                 (g.used ? "true" : "false") + ", " + (g.deleted ? "true" : "false") + ")",
             g.id, g.sort, "メニュー" + std::to_string(g.id), g.attr);
    for (int detail : {3, 1, 2})
        Exec(
            "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
            "Kind2, Level, Speed, Count)"
            " VALUES (101, $1, 99, 1, 5, 2, 7, $2)",
            detail, detail * 10);
    Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (1000, 105)");

    dm_->LoadRecommendGroups();
    CDBPlayParam& pp = CDBMain::Instance()->PlayParam;
    ASSERT_EQ(pp.GetRecommendGroupCount(), 2);
    EXPECT_EQ(pp.GetRecommendGroup(0)->TrainingGroupID, 102);
    CPlayParamGroup* g101 = pp.GetRecommendGroup(1);
    EXPECT_EQ(g101->Name, "メニュー101");
    ASSERT_EQ(g101->GetCount(), 3);
    EXPECT_EQ(g101->GetItem(0)->Count, 10);
    EXPECT_EQ(g101->GetItem(2)->Count, 30);
    EXPECT_EQ(pp.GetRecommendGroup(0)->GetCount(), 0);

    dm_->LoadPatientGroup(1000);
    ASSERT_EQ(pp.GetPatientGroupCount(), 1);
    EXPECT_EQ(pp.GetPatientGroup(0)->TrainingGroupID, 105);
    dm_->LoadPatientGroup(4242);
    EXPECT_EQ(pp.GetPatientGroupCount(), 0);

    EXPECT_EQ(dm_->GetGroupItemNames(101, 1, 10), "テスト A\u3000B\u300010問");
    EXPECT_EQ(dm_->GetGroupItemNames(101, 1, 0), "テスト A\u3000B");
    EXPECT_EQ(dm_->GetGroupItemNames(101, 9, 10), "");
}

// The rule's conditions as the one loader reads them from either database: a
// flag left NULL is off, a row whose Deleted is NULL is live, a retired row is
// known but not offered.
TEST_P(DataModuleTest, TrainingRunRulesReadFlagsAndRetiredRowsAsTheyAreStored) {
    Exec(
        "INSERT INTO mst_Training (TrainingID, TrainingName, GroupFlg, Kind1Flg, Kind2Flg, "
        "LevelFlg, SpeedFlg, CountFlg, MinCount, MaxCount) VALUES (71, 'a', true, true, false, "
        "true, false, true, 5, 40)");
    Exec(
        "INSERT INTO mst_Training (TrainingID, TrainingName, GroupFlg, Kind1Flg, Kind2Flg, "
        "LevelFlg, SpeedFlg, CountFlg, MinCount, MaxCount) VALUES (72, 'b', NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL)");
    struct P {
        int training, attribute, no;
        const char* deleted;
    };
    const P paras[] = {{71, 1, 3, "false"}, {71, 3, 2, "true"},  {71, 5, 10, "NULL"},
                       {71, 7, 1, "false"}, {72, 4, 9, "false"}, {73, 1, 1, "false"}};
    for (const P& p : paras)
        Exec(std::string("INSERT INTO mst_TrainingPara (TrainingID, ParaAttribute, No, Name, "
                         "Deleted) VALUES ($1, $2, $3, 'x', ") +
                 p.deleted + ")",
             p.training, p.attribute, p.no);

    TrainingRunRules r;
    ASSERT_EQ(dm_->GetTrainingRunRules(71, r), TDataModuleDB::RulesRead::Found);
    EXPECT_TRUE(r.Group);
    const bool flags71[5] = {true, false, true, false, true};
    for (int a = 0; a < 5; ++a) EXPECT_EQ(r.Flag[a], flags71[a]) << a;
    EXPECT_EQ(r.MinCount, 5);
    EXPECT_EQ(r.MaxCount, 40);
    EXPECT_EQ(r.Live[0], std::set<int>{3});
    EXPECT_TRUE(r.Live[2].empty());
    EXPECT_EQ(r.All[2], std::set<int>{2});
    EXPECT_EQ(r.Live[4], std::set<int>{10});

    ASSERT_EQ(dm_->GetTrainingRunRules(72, r), TDataModuleDB::RulesRead::Found);
    EXPECT_FALSE(r.Group);
    for (int a = 0; a < 5; ++a) EXPECT_FALSE(r.Flag[a]) << a;
    EXPECT_EQ(r.MinCount, 0);
    EXPECT_EQ(r.Live[3], std::set<int>{9});

    // Rows of a training the installation does not have make no training.
    EXPECT_EQ(dm_->GetTrainingRunRules(73, r), TDataModuleDB::RulesRead::NoSuchTraining);
}

// ---------------------------------------------------------------------------
// Reading positions, bookmarks and texts

TEST_P(DataModuleTest, ReadingPositionsAndBookmarks) {
    bool found = true;
    int32_t pos = -1, date = -1, text = -1;
    EXPECT_FALSE(dm_->GetReadingPosition(13, 0, found, pos));  // nobody logged in
    EXPECT_FALSE(found);
    EXPECT_FALSE(dm_->SetBookmark(5, 1, 0));

    LoginPatient(1000);
    const int today = QDate::currentDate().toString("yyyyMMdd").toInt();
    EXPECT_TRUE(dm_->GetReadingPosition(13, 0, found, pos));
    EXPECT_FALSE(found);
    EXPECT_TRUE(dm_->SetReadingPosition(13, 0, 4));
    EXPECT_TRUE(dm_->SetReadingPosition(13, 0, 9));
    EXPECT_TRUE(dm_->GetReadingPosition(13, 0, found, pos));
    EXPECT_TRUE(found);
    EXPECT_EQ(pos, 9);
    EXPECT_EQ(Scalar("SELECT CAST(COUNT(*) AS text) || ',' || CAST(MAX(Date) AS text) AS v FROM "
                     "tbl_ReadingTextPos"
                     " WHERE UserID = 1000 AND TrainingID = 13"),
              "1," + std::to_string(today));

    EXPECT_TRUE(dm_->SetBookmark(5, 100, 0));
    EXPECT_TRUE(dm_->SetBookmark(7, 200, 0));
    EXPECT_TRUE(dm_->GetBookmarkPosition(5, found, pos, date, 0));
    EXPECT_FALSE(found);
    EXPECT_TRUE(dm_->GetBookmarkPosition(7, found, pos, date, 0));
    EXPECT_TRUE(found);
    EXPECT_EQ(pos, 200);
    EXPECT_EQ(date, today);
    EXPECT_TRUE(dm_->GetBookmarkTextID(text, found, 0));
    EXPECT_EQ(text, 7);
    EXPECT_TRUE(dm_->SetBookmark(3, 1, 26));  // kind 26 is TrainingID 26, like kind 1
    EXPECT_TRUE(dm_->GetBookmarkTextID(text, found, 1));
    EXPECT_EQ(text, 3);
    EXPECT_EQ(
        Scalar("SELECT CAST(COUNT(*) AS text) AS v FROM tbl_ReadingTextPos WHERE UserID = 1000"),
        "3");
}

TEST_P(DataModuleTest, ReadingTextBytes) {
    Exec("INSERT INTO mst_ReadingText (ReadingTextID, ReadingText) VALUES (3, $1)",
         "ソ表～\r\n本文");
    Exec("INSERT INTO mst_ReadingText (ReadingTextID, ReadingText) VALUES (4, '')");
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    dm_->GetReadingText("3", buf);
    EXPECT_EQ(buf.data().toStdString(), platform::ToCp932(std::string("ソ表～\r\n本文")));
    const qint64 before = buf.size();
    dm_->GetReadingText("4", buf);   // empty body
    dm_->GetReadingText("77", buf);  // no such text
    EXPECT_EQ(buf.size(), before);
}

// ---------------------------------------------------------------------------
// Guided training

TEST_P(DataModuleTest, GuidedTraining) {
    platform::ScopedFakeClock clock(1000, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 0)));
    CDBMain& m = *CDBMain::Instance();
    EXPECT_FALSE(dm_->GetNextGroupHistoryNo());  // no staff, no patient
    m.SetStaff(900, 0, "t", "指導", "員", "", "");
    LoginPatient(1000);
    // A run saved earlier under number 3 whose group row was never written.
    Exec("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, GroupHistoryNo) VALUES (1000, 1, 3)");
    ASSERT_TRUE(dm_->GetNextGroupHistoryNo());
    EXPECT_EQ(m.Teach.GroupHistoryNo, 4);
    EXPECT_TRUE(m.Teach.Running);
    // The row is there from the start.
    EXPECT_EQ(Scalar("SELECT CAST(TrainingSecond AS text) || ',' || Comment AS v FROM "
                     "tbl_TrainingGroupHistory WHERE UserID = 1000 AND GroupHistoryNo = 4"),
              "0,[--TeachStartStopTime--],09,05,00,09,05,00\r\n");
    EXPECT_FALSE(dm_->SaveGroupHistory());  // nothing trained yet: nothing to complete
    PlayResult r = MakeRun(50, 1000);
    ASSERT_TRUE(dm_->SaveHistory(1000, 0, r));
    EXPECT_EQ(m.Teach.Count, 1);
    EXPECT_EQ(
        Scalar("SELECT CAST(GroupHistoryNo AS text) || ',' || CAST(TrainerUserID AS text) AS v"
               " FROM tbl_TrainingHistory WHERE UserID = 1000 AND HistoryNo = 2"),
        "4,900");
    clock.advance(1812 * 1000);
    m.Teach.Comment = "good\r\ntired";
    const std::string startDate = m.Teach.TrainingDate;
    ASSERT_TRUE(dm_->SaveGroupHistory());
    EXPECT_EQ(
        Scalar("SELECT TrainingDate || ',' || CAST(TrainingSecond AS text) || ',' ||"
               " CAST(TrainerUserID AS text) AS v FROM tbl_TrainingGroupHistory WHERE UserID = 1000"
               " AND GroupHistoryNo = 4"),
        startDate + ",1812,900");
    EXPECT_EQ(Scalar("SELECT Comment AS v FROM tbl_TrainingGroupHistory WHERE UserID = 1000"),
              "good\r\ntired\r\n[--TeachStartStopTime--],09,05,00,09,35,12\r\n");

    // Past midnight: the row keeps the day it began; the stop hour is the smaller.
    m.Teach.Reset();
    clock.setNow(QDateTime(QDate(2024, 4, 1), QTime(23, 50, 0)));
    ASSERT_TRUE(dm_->GetNextGroupHistoryNo());
    EXPECT_EQ(m.Teach.GroupHistoryNo, 5);
    const std::string began = m.Teach.TrainingDate;  // the server's date when it began
    ASSERT_TRUE(dm_->SaveHistory(1000, 0, r));
    clock.advance(20 * 60 * 1000);
    m.Teach.Comment = "";
    ASSERT_TRUE(dm_->SaveGroupHistory());
    EXPECT_EQ(Scalar("SELECT TrainingDate || ',' || Comment AS v FROM tbl_TrainingGroupHistory"
                     " WHERE UserID = 1000 AND GroupHistoryNo = 5"),
              began + ",[--TeachStartStopTime--],23,50,00,00,10,00\r\n");
}

TEST(TeachComment, LinesEndWithCrLf) {
    struct Case {
        std::string comment, body;
    };
    const Case cases[] = {{"", ""},
                          {"a", "a\r\n"},
                          {"a\r\n", "a\r\n"},
                          {"a\nb", "a\r\nb\r\n"},
                          {"a\r\rb", "a\r\n\r\nb\r\n"}};
    for (const Case& c : cases)
        EXPECT_EQ(TDataModuleDB::BuildTeachComment(c.comment, 9, 5, 0, 9, 35, 12),
                  c.body + "[--TeachStartStopTime--],09,05,00,09,35,12\r\n")
            << c.comment;
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataModuleTest, ::testing::Values(Mode::Pg, Mode::Tablet),
                         ModeName);

// ---------------------------------------------------------------------------
// PostgreSQL only: concurrent savers and an unreachable server

class DataModulePg : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<FreshDatabase>("dmpg");
        ::setenv("SOLVANE_PG_DBNAME", db_->name().c_str(), 1);
        oldCwd_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        CDBMain::Release();
        CDBMain::Instance();
    }
    void TearDown() override {
        CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        ::unsetenv("SOLVANE_PG_DBNAME");
    }
    QTemporaryDir dir_;
    QString oldCwd_;
    std::unique_ptr<FreshDatabase> db_;
};

TEST_F(DataModulePg, ConcurrentSaversKeepEveryRun) {
    TDataModuleDB a, b;  // two clients
    constexpr int kRuns = 25;
    std::atomic<int> saved{0};
    auto work = [&](TDataModuleDB* dm) {
        for (int i = 0; i < kRuns; ++i) {
            PlayResult r = MakeRun(i, i);
            if (dm->SaveHistory(1000, 0, r)) ++saved;
        }
    };
    std::thread t1(work, &a), t2(work, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(saved.load(), 2 * kRuns);
    PGconn* c = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  c,
                  "SELECT COUNT(DISTINCT HistoryNo) || ',' || MIN(HistoryNo) || ','"
                  " || MAX(HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "50,1,50");
    PQfinish(c);
}

// Many clients saving runs for one patient at once take their turns on the patient: every run is
// stored under its own number, with no gap, and nobody is told of a lost run. All writers start
// together and each save waits behind the others', so every save meets the contention; a few
// saves each show a lost run at once, while the saves, taken one after another, cost a busy
// small machine a good part of a second each.
TEST_F(DataModulePg, ManyWritersForOnePatientLoseNoRun) {
    constexpr int kWriters = 32;
    constexpr int kRuns = 10;
    platform::ScopedMessageBoxRecorder boxes;
    std::vector<std::unique_ptr<TDataModuleDB>> clients;
    for (int i = 0; i < kWriters; ++i) clients.push_back(std::make_unique<TDataModuleDB>());
    std::atomic<int> saved{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (auto& dm : clients)
        writers.emplace_back([&, client = dm.get()] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kRuns; ++i) {
                PlayResult r = MakeRun(i % 100, i);
                if (client->SaveHistory(1000, 0, r)) ++saved;
            }
        });
    go = true;
    for (auto& t : writers) t.join();
    EXPECT_EQ(saved.load(), kWriters * kRuns);
    EXPECT_EQ(boxes.Count(), 0u);
    PGconn* c = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  c,
                  "SELECT COUNT(*) || ',' || COUNT(DISTINCT HistoryNo) || ',' || MIN(HistoryNo) || "
                  "',' || MAX(HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "320,320,1,320");
    PQfinish(c);
}

TEST_F(DataModulePg, TwoGuidedSessionsOfOneTrainerForOnePatientKeepTheirOwnRuns) {
    TDataModuleDB a, b;  // two clients; the guided-training record is swapped per client
    CDBMain& m = *CDBMain::Instance();
    m.SetStaff(900, 0, "t", "指導", "員", "", "");
    m.SetPatient(1000, 5, "p", "姓", "名", "", "");
    // Both start before either saved a run: the first start's row holds its number, so the
    // second draws the next.
    ASSERT_TRUE(a.GetNextGroupHistoryNo());
    CDBTeach teachA = m.Teach;
    ASSERT_TRUE(b.GetNextGroupHistoryNo());
    CDBTeach teachB = m.Teach;
    ASSERT_EQ(teachA.GroupHistoryNo, 1);
    ASSERT_EQ(teachB.GroupHistoryNo, 2);
    auto run = [&](TDataModuleDB& dm, CDBTeach& teach) {
        m.Teach = teach;
        PlayResult r = MakeRun(50, 1000);
        EXPECT_TRUE(dm.SaveHistory(1000, 0, r));
        teach = m.Teach;
    };
    run(a, teachA);  // HistoryNo 1
    run(b, teachB);  // 2
    run(b, teachB);  // 3
    run(a, teachA);  // 4: after the other session started
    m.Teach = teachA;
    m.Teach.Comment = "A";
    ASSERT_TRUE(a.SaveGroupHistory());
    m.Teach = teachB;
    m.Teach.Comment = "B";
    ASSERT_TRUE(b.SaveGroupHistory());
    EXPECT_EQ(m.Teach.GroupHistoryNo, 2);

    PGconn* c = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  c,
                  "SELECT string_agg(GroupHistoryNo || ':' || HistoryNo, ',' ORDER BY HistoryNo)"
                  " FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "1:1,2:2,2:3,1:4");
    EXPECT_EQ(solvane::test::QueryScalar(
                  c,
                  "SELECT string_agg(GroupHistoryNo || ':' || split_part(Comment, E'\\r', 1), ','"
                  " ORDER BY GroupHistoryNo) FROM tbl_TrainingGroupHistory WHERE UserID = 1000"),
              "1:A,2:B");
    PQfinish(c);
    m.Teach.Reset();
    m.ClearPatient();
    m.ClearStaff();
}

TEST_F(DataModulePg, ServerGoneAndBack) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    solvane::test::ServerProxy& proxy = server.proxy;  // unreachable when the client starts
    platform::ScopedMessageBoxRecorder boxes;
    {
        TDataModuleDB dm;  // starts without a message
        EXPECT_EQ(boxes.Count(), 0u);
        CDBMain::Instance()->SetPatient(1, 0, "admin", "", "", "", "");
        PlayResult r = MakeRun(1, 1);
        EXPECT_EQ(dm.LoginByUserID(1), 0);
        RankingRow rows[5];
        EXPECT_EQ(dm.GetRanking(1, r.Conditions, 5, rows), 0);
        EXPECT_EQ(dm.GetTrainerMessage(1), "");
        EXPECT_EQ(boxes.Count(), 0u);  // silent failures
        // A run the server cannot take is kept, and the patient told so, once.
        EXPECT_FALSE(dm.SaveHistory(1, 0, r));
        EXPECT_TRUE(dm.LastRunKept);
        ASSERT_EQ(boxes.Count(), 1u);
        // The server that cannot be reached is named.
        EXPECT_EQ(
            boxes.Last().text,
            "データベースサーバー「127.0.0.1」に接続できません。サーバーのマシンとネットワーク"
            "を確かめてください。\nサーバーにつながるまで、結果はこのパソコンに預かっています。");
        EXPECT_FALSE(dm.SetReadingPosition(13, 0, 1));
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Last().caption, "エラー");
        EXPECT_EQ(
            boxes.Last().text,
            "データベースに保存できませんでした。\nデータベースサーバー「127.0.0.1」に接続でき"
            "ません。サーバーのマシンとネットワークを確かめてください。");

        proxy.Start();  // the server comes up
        EXPECT_EQ(dm.LoginByUserID(1), 2);
        EXPECT_EQ(dm.UnsentRunCount(), 0);  // the kept run went with the login
        proxy.Stop();                       // and goes away between two operations
        EXPECT_FALSE(dm.SetTextFontSize());
        EXPECT_EQ(boxes.Count(), 3u);
        proxy.Start();
        EXPECT_TRUE(dm.SaveHistory(1, 0, r));
        EXPECT_TRUE(dm.SetTextFontSize());
    }
    // No box about the server carries the driver's words.
    for (const auto& box : boxes.Boxes())
        EXPECT_FALSE(box.text.contains(QRegularExpression("[A-Za-z]{4,}")))
            << box.text.toStdString();
    PGconn* c = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(c,
                                         "SELECT COUNT(DISTINCT RunKey) FROM tbl_TrainingHistory "
                                         "WHERE UserID = 1"),
              "2");
    PQfinish(c);
}

// A run finished while the server is away is kept (in memory and in the client's file) and
// stored once, by the next operation that reaches the server, with the time it finished.
TEST_F(DataModulePg, ARunFinishedWithoutTheServerIsStoredOnceWhenItIsBack) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    platform::ScopedFakeClock clock(1000, QDateTime(QDate(2026, 12, 1), QTime(10, 20, 30)));
    struct Case {
        const char* name;
        bool connectedBefore;  // the client held its connection when it was cut
        bool restart;          // the client ended and started again in between
    };
    const Case cases[] = {
        {"server stopped", false, false},
        {"connection cut", true, false},
        {"server stopped, client restarted", false, true},
        {"connection cut, client restarted", true, true},
    };
    int32_t user = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++user;
        clock.setNow(QDateTime(QDate(2026, 12, 1), QTime(10, 20, 30)));
        server.proxy.Stop();  // back from the case before
        platform::ScopedMessageBoxRecorder boxes;
        auto dm = std::make_unique<TDataModuleDB>();
        CDBMain::Instance()->SetPatient(user, 0, "p", "", "", "", "");
        if (c.connectedBefore) {
            server.proxy.Start();
            PlayResult first = MakeRun(90, 100);
            ASSERT_TRUE(dm->SaveHistory(user, 0, first));
        }
        server.proxy.Stop();
        for (int run = 0; run < 2; ++run) {
            PlayResult r = MakeRun(40 + run, 200 + run);
            EXPECT_FALSE(dm->SaveHistory(user, 0, r));
            EXPECT_TRUE(dm->LastRunKept);
            clock.advance(60 * 1000);
        }
        EXPECT_EQ(boxes.Count(), 1u);  // told once
        EXPECT_EQ(dm->UnsentRunCount(), 2);
        if (c.restart) {
            dm.reset();
            dm = std::make_unique<TDataModuleDB>();
            EXPECT_EQ(dm->UnsentRunCount(), 2);
        }
        server.proxy.Start();
        // The next run stores the kept ones first, in the order they were played.
        PlayResult next = MakeRun(70, 300);
        EXPECT_TRUE(dm->SaveHistory(user, 0, next));
        EXPECT_EQ(dm->UnsentRunCount(), 0);
        PGconn* conn = db_->appConnect();
        EXPECT_EQ(solvane::test::QueryScalar(
                      conn,
                      "SELECT string_agg(HistoryNo || ':' || ResultTime || ':' || "
                      "CASE WHEN ResultTime < 300 THEN TrainingTime ELSE '' END, ',' "
                      "ORDER BY HistoryNo) FROM tbl_TrainingHistory WHERE UserID = " +
                          std::to_string(user) + " AND ResultTime >= 200"),
                  std::string(c.connectedBefore ? "2" : "1") + ":200:102030," +
                      (c.connectedBefore ? "3" : "2") + ":201:102130," +
                      (c.connectedBefore ? "4" : "3") + ":300:");
        PQfinish(conn);
        dm.reset();
        // Nothing is left in the file to be sent a second time.
        EXPECT_EQ(TDataModuleDB().UnsentRunCount(), 0);
    }
}

// Kept runs go out once the server answers with nobody at the client: the kept runs' timer
// (on the test's clock) tries again while the server stays away and stores them when it is back,
// after their patient logged out; or the next connection, someone else's login, takes them.
TEST_F(DataModulePg, KeptRunsGoOutWithNobodyAtTheClientAfterTheirPatientLoggedOut) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    static char name[] = "client_data_tests";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    for (const bool byLogin : {false, true}) {
        SCOPED_TRACE(byLogin ? "someone else's login" : "nobody");
        const int32_t user = byLogin ? 802 : 801;
        server.proxy.Stop();
        platform::ScopedManualOneShots timers;
        platform::ScopedMessageBoxRecorder boxes;
        TDataModuleDB dm;
        auto kept = [&] {
            int n = 0;
            for (const auto& t : timers.pending())
                n += t.Target == &dm && t.DelayMs == TDataModuleDB::SendKeptDelayMs;
            return n;
        };
        auto fire = [&] {
            ASSERT_EQ(kept(), 1);
            ASSERT_TRUE(timers.fireNext());
            QCoreApplication::processEvents();
        };
        EXPECT_EQ(kept(), 0) << "nothing kept, no timer";
        CDBMain::Instance()->SetPatient(user, 0, "p", "", "", "", "");
        for (int run = 0; run < 2; ++run) {
            PlayResult r = MakeRun(10 + run, 100 + run);
            EXPECT_FALSE(dm.SaveHistory(user, 0, r));
        }
        CDBMain::Instance()->ClearPatient();  // the patient logs out
        EXPECT_EQ(dm.UnsentRunCount(), 2);
        // The timers' messages need an event loop (after the box, which wants no core-only one).
        std::unique_ptr<QCoreApplication> app;
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
        fire();  // the server still away: kept, and tried again later
        EXPECT_EQ(dm.UnsentRunCount(), 2);
        server.proxy.Start();
        if (byLogin)
            EXPECT_EQ(dm.LoginByUserID(1), 2);  // the staff member of the installation
        else
            fire();
        EXPECT_EQ(dm.UnsentRunCount(), 0);
        EXPECT_EQ(kept(), 0);
        PGconn* conn = db_->appConnect();
        EXPECT_EQ(solvane::test::QueryScalar(conn,
                                             "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE "
                                             "UserID = " +
                                                 std::to_string(user)),
                  "2");
        PQfinish(conn);
        CDBMain::Instance()->ClearStaff();
    }
}

// The kept runs' timer with a server whose packets go nowhere (a listener that never answers):
// the try holds the window's thread for a moment only, shows nothing and keeps the runs for the
// next try, which stores them once the server answers. libpq's own connect timeout is 2 s at
// least.
TEST_F(DataModulePg, AKeptRunsTryAtASilentServerHoldsTheWindowForAMomentOnly) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    const std::string proxyPort = std::getenv("PGPORT");
    const solvane::test::SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    static char name[] = "client_data_tests";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    const int32_t user = 803;
    platform::ScopedManualOneShots timers;
    platform::ScopedMessageBoxRecorder boxes;
    TDataModuleDB dm;
    CDBMain::Instance()->SetPatient(user, 0, "p", "", "", "", "");
    PlayResult r = MakeRun(10, 100);
    EXPECT_FALSE(dm.SaveHistory(user, 0, r));
    CDBMain::Instance()->ClearPatient();
    ASSERT_EQ(dm.UnsentRunCount(), 1);
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    auto fire = [&] {
        ASSERT_EQ(timers.pending().size(), 1u);
        ASSERT_EQ(timers.pending()[0].DelayMs, TDataModuleDB::SendKeptDelayMs);
        ASSERT_TRUE(timers.fireNext());
        QCoreApplication::processEvents();
    };
    ::setenv("PGPORT", silent.Port().c_str(), 1);
    const size_t shown = boxes.Count();
    const uint32_t before = platform::TickCount();
    fire();
    const uint32_t held = platform::TickCount() - before;
    // The try's own bound is 500 ms; libpq alone would hold 2 s or more. The room between is for a
    // loaded machine.
    EXPECT_LT(held, 1500u) << "the window's thread held for " << held << " ms";
    EXPECT_EQ(boxes.Count(), shown) << "nothing shown";
    EXPECT_EQ(dm.UnsentRunCount(), 1) << "still kept";
    ::setenv("PGPORT", proxyPort.c_str(), 1);
    server.proxy.Start();
    fire();
    EXPECT_EQ(dm.UnsentRunCount(), 0);
    EXPECT_TRUE(timers.pending().empty());
    PGconn* conn = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  conn, "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " +
                            std::to_string(user)),
              "1");
    PQfinish(conn);
}

// A name lookup that never answers until the test ends, as a resolver behind a dead network.
namespace hanging {
std::mutex m;
std::condition_variable cv;
bool released = false;
std::vector<std::string> Lookup(const std::string&) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [] { return released; });
    return {};
}
}  // namespace hanging

// The kept runs' timer with a server and its standby (two hosts, as a joined machine's setting
// holds them): whatever the first host does (its packets go nowhere, its name is never found),
// the try holds the window for its bound at most and stores the runs on the one that answers.
TEST_F(DataModulePg, AKeptRunsTryReachesTheSecondHostWhenTheFirstIsSilent) {
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    const std::string proxyPort = std::getenv("PGPORT");
    const solvane::test::SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    const std::string silentPort = silent.Port();
    const platform::NameLookup system = platform::SetNameLookup(&hanging::Lookup);
    struct Case {
        const char* name;
        std::string hosts;
        std::string ports;
        bool stored;
    };
    const Case cases[] = {
        {"a silent server, then a live one", "127.0.0.1,127.0.0.1", silentPort + "," + proxyPort,
         true},
        {"a name never found, then a live server", "localhost,127.0.0.1", proxyPort, true},
        {"only a name never found", "localhost", proxyPort, false},
    };
    static char name[] = "client_data_tests";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    int32_t user = 810;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++user;
        std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=" << c.hosts << "\r\n";
        ::setenv("PGPORT", c.ports.c_str(), 1);
        server.proxy.Stop();
        platform::ScopedManualOneShots timers;
        platform::ScopedMessageBoxRecorder boxes;
        TDataModuleDB dm;
        CDBMain::Instance()->SetPatient(user, 0, "p", "", "", "", "");
        PlayResult r = MakeRun(10, 100);
        EXPECT_FALSE(dm.SaveHistory(user, 0, r));
        CDBMain::Instance()->ClearPatient();
        const int waiting = dm.UnsentRunCount();  // a case before may have left its own
        ASSERT_GE(waiting, 1);
        // The timers' messages need an event loop (after the box, which wants no core-only one).
        std::unique_ptr<QCoreApplication> app;
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
        server.proxy.Start();
        ASSERT_EQ(timers.pending().size(), 1u);
        ASSERT_EQ(timers.pending()[0].DelayMs, TDataModuleDB::SendKeptDelayMs);
        const size_t shown = boxes.Count();
        const uint32_t before = platform::TickCount();
        ASSERT_TRUE(timers.fireNext());
        QCoreApplication::processEvents();
        const uint32_t held = platform::TickCount() - before;
        ::setenv("PGPORT", proxyPort.c_str(), 1);
        // The try's own bound is 500 ms; the room above it is for a loaded machine.
        EXPECT_LT(held, 1500u) << "the window's thread held for " << held << " ms";
        EXPECT_EQ(boxes.Count(), shown) << "nothing shown";
        EXPECT_EQ(dm.UnsentRunCount(), c.stored ? 0 : waiting);
        PGconn* conn = db_->appConnect();
        EXPECT_EQ(solvane::test::QueryScalar(
                      conn, "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " +
                                std::to_string(user)),
                  c.stored ? "1" : "0");
        PQfinish(conn);
    }
    platform::SetNameLookup(system);
    {
        std::lock_guard<std::mutex> lock(hanging::m);
        hanging::released = true;
    }
    hanging::cv.notify_all();
}

// The comment's own save (its timer, a moment after the trainer's last key) with the server's
// packets going nowhere: it holds the window's thread for a moment only and keeps the comment,
// which the next save stores.
TEST_F(DataModulePg, ACommentSaveAtASilentServerHoldsTheWindowForAMomentOnly) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    const std::string proxyPort = std::getenv("PGPORT");
    const solvane::test::SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    server.proxy.Start();
    platform::ScopedManualOneShots timers;
    platform::ScopedMessageBoxRecorder boxes;
    TDataModuleDB dm;
    CDBMain& m = *CDBMain::Instance();
    m.SetStaff(900, 0, "t", "指導", "員", "", "");
    m.SetPatient(804, 0, "p", "", "", "", "");
    ASSERT_TRUE(dm.GetNextGroupHistoryNo());
    server.proxy.Stop();  // the connection cut, and the server's packets go nowhere
    ::setenv("PGPORT", silent.Port().c_str(), 1);
    // The first save finds the connection gone, the next one connects again.
    for (const char* comment : {"よく", "よく話された"}) {
        m.Teach.Comment = comment;
        const uint32_t before = platform::TickCount();
        EXPECT_TRUE(dm.UpdateGroupHistory(true));
        const uint32_t held = platform::TickCount() - before;
        // The try's own bound is 500 ms; libpq alone would hold 2 s or more.
        EXPECT_LT(held, 1500u) << "the window's thread held for " << held << " ms";
        EXPECT_TRUE(dm.LastSessionKept);
    }
    EXPECT_EQ(boxes.Count(), 0u) << "nothing shown";
    ::setenv("PGPORT", proxyPort.c_str(), 1);
    server.proxy.Start();
    m.Teach.Comment = "よく話された。";
    EXPECT_TRUE(dm.UpdateGroupHistory(true));
    EXPECT_FALSE(dm.LastSessionKept);
    PGconn* conn = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  conn,
                  "SELECT split_part(Comment, E'\\r\\n', 1) FROM tbl_TrainingGroupHistory "
                  "WHERE UserID = 804"),
              "よく話された。");
    PQfinish(conn);
    m.Teach.Reset();
    m.ClearPatient();
    m.ClearStaff();
}

// A run whose answer never came back is sent again; the database keeps it once, whatever the
// number of copies sent.
TEST_F(DataModulePg, TheSameRunSentTwiceIsStoredOnce) {
    UnsentRun run;
    run.UserID = 700;
    run.TrainingDate = "20261201";
    run.TrainingTime = "101010";
    run.Conditions.TrainingID = 4;
    run.ResultTime = 1234;
    struct Case {
        const char* name;
        int copiesInFile;
        bool storedBefore;  // the first sending was stored; its answer was lost
    };
    const Case cases[] = {{"two copies kept", 2, false}, {"stored, then sent again", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++run.UserID;
        run.RunKey = "0b0e3c1a-5d7f-4a41-9e0c-3f2a6a1d9" + std::to_string(run.UserID);
        if (c.storedBefore) {
            CUnsentStore first;
            first.Runs = {run};
            ASSERT_TRUE(first.Save());
            TDataModuleDB dm;
            EXPECT_EQ(dm.UnsentRunCount(), 0);
        }
        CUnsentStore kept;
        kept.Runs.assign(static_cast<size_t>(c.copiesInFile), run);
        ASSERT_TRUE(kept.Save());
        TDataModuleDB dm;  // the start sends what was kept
        EXPECT_EQ(dm.UnsentRunCount(), 0);
        PGconn* conn = db_->appConnect();
        EXPECT_EQ(solvane::test::QueryScalar(conn,
                                             "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE "
                                             "UserID = " +
                                                 std::to_string(run.UserID)),
                  "1");
        PQfinish(conn);
    }
    // The database itself refuses a second row of one run.
    EXPECT_FALSE(
        db_->exec("INSERT INTO tbl_TrainingHistory (UserID, HistoryNo, RunKey) VALUES "
                  "(799, 1, '" +
                  run.RunKey + "')"));
}

// A session left before its first run (the client killed, the power cut) leaves no row once
// the client starts again; one left after a run keeps it, marked as cut short; 指導終了 marks it
// completed.
TEST_F(DataModulePg, ASessionLeftWithoutARunLeavesNoRowAndACutShortOneIsMarked) {
    platform::ScopedFakeClock clock(1000, QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0)));
    CDBMain& m = *CDBMain::Instance();
    m.SetStaff(900, 0, "t", "指導", "員", "", "");
    struct Case {
        const char* name;
        int runs;
        bool ended;  // 指導終了
        const char* row;
    };
    const Case cases[] = {
        {"left before the first run", 0, false, "none"},
        {"left after a run", 1, false, "f"},
        {"ended by 指導終了", 1, true, "t"},
    };
    int32_t user = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.SetPatient(++user, 5, "p", "姓", "名", "", "");
        {
            TDataModuleDB dm;
            ASSERT_TRUE(dm.GetNextGroupHistoryNo());
            for (int i = 0; i < c.runs; ++i) {
                PlayResult r = MakeRun(50, 1000);
                ASSERT_TRUE(dm.SaveHistory(user, 0, r));
            }
            if (c.ended) {
                ASSERT_TRUE(dm.SaveGroupHistory());
                m.Teach.Reset();
            }
        }  // a kill leaves the module as it stands
        m.Teach.Reset();
        TDataModuleDB next;  // the client's next start
        PGconn* conn = db_->appConnect();
        EXPECT_EQ(solvane::test::QueryScalar(
                      conn,
                      "SELECT COALESCE(MAX(CASE WHEN Completed THEN 't' ELSE 'f' END), "
                      "'none') FROM tbl_TrainingGroupHistory WHERE UserID = " +
                          std::to_string(user)),
                  c.row);
        PQfinish(conn);
    }
    m.ClearPatient();
    m.ClearStaff();
}

// The server restarting between saves, again and again: ending the kept
// connection's backend (what a restart does to held connections, which the
// client's handle does not see until it next uses it) and going away and
// coming back. Every save is stored and none is told as lost.
TEST_F(DataModulePg, EverySaveAfterAServerRestartIsStored) {
    std::ofstream(ClientIniFile) << "[ServerInfo]\r\nServerName=127.0.0.1\r\n";
    solvane::test::ScopedProxyServer server(dir_.path().toStdString());
    server.proxy.Start();
    platform::ScopedMessageBoxRecorder boxes;
    TDataModuleDB dm;
    constexpr int kRestarts = 30;
    for (int i = 0; i < kRestarts; ++i) {
        SCOPED_TRACE(i);
        PlayResult r = MakeRun(i, 1000 + i);
        ASSERT_TRUE(dm.SaveHistory(1000, 0, r));
        RankingRow rows[5];
        EXPECT_GT(dm.GetRanking(1000, r.Conditions, 5, rows), 0);
        if (i % 2 == 0) {
            ASSERT_TRUE(db_->exec(
                "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = "
                "current_database() AND pid <> pg_backend_pid()"));
        } else {
            server.proxy.Stop();
            server.proxy.Start();
        }
    }
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    PGconn* c = db_->appConnect();
    EXPECT_EQ(solvane::test::QueryScalar(
                  c,
                  "SELECT COUNT(*) || ':' || MAX(HistoryNo) FROM tbl_TrainingHistory WHERE "
                  "UserID = 1000"),
              std::to_string(kRestarts) + ":" + std::to_string(kRestarts));
    PQfinish(c);
}

// ---------------------------------------------------------------------------
// Tablet only: another writer holding the file

class DataModuleTablet : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("SOLVANE_PG_DBNAME");
        solvane::test::MakeTabletDb(dir_.path().toStdString());
        oldCwd_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        std::ofstream(ClientIniFile) << "[ClientInfo]\r\nTabletMode=1\r\n";
        CDBMain::Release();
        dm_ = std::make_unique<TDataModuleDB>();
    }
    void TearDown() override {
        dm_.reset();
        CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
    }
    int Runs() {
        sqlite3* file = nullptr;
        sqlite3_open("velmora.db", &file);
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(file, "SELECT COUNT(*) FROM tbl_TrainingHistory", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(file);
        return n;
    }
    QTemporaryDir dir_;
    QString oldCwd_;
    std::unique_ptr<TDataModuleDB> dm_;
};

// A second program holds the file's write lock for a while (a copy, a
// backup): the save waits with the screen drawn and saying it is saving,
// tries again, and stores the run once the file is free, even long after the
// old five seconds; held past the bound, the box says the file was busy. The
// clock is the test's: every pause moves it on, nothing sleeps.
TEST_F(DataModuleTablet, SaveWaitsForAHeldFileSayingItSaves) {
    struct Case {
        int64_t holdMs;
        bool saved;
    };
    const Case cases[] = {{400, true}, {8000, true}, {25000, true}, {40000, false}};
    platform::ScopedMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        const int before = Runs();
        const size_t boxesBefore = boxes.Count();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open("velmora.db", &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               "BEGIN IMMEDIATE; INSERT INTO tbl_TrainingHistory (UserID,"
                               " HistoryNo) VALUES (7, 1000 + (SELECT COUNT(*) FROM"
                               " tbl_TrainingHistory));",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        int64_t now = 0;
        int pauses = 0;
        bool held = true;
        std::vector<bool> notices;
        TabletBusyWait& wait = BusyWait();
        wait.NowMs = [&] { return now; };
        PlayResult r = MakeRun(50, 1000);
        int nested = -1;
        wait.Pause = [&](int ms) {
            // A timer that fires meanwhile and reads finds the file busy;
            // the waiting save is not disturbed.
            if (++pauses == 1) {
                RankingRow rows[5];
                nested = dm_->GetRanking(1000, r.Conditions, 5, rows);
            }
            now += ms;
            if (held && now >= c.holdMs) {
                sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
                held = false;
            }
        };
        auto oldNotice = wait.Notice;
        wait.Notice = [&](bool saving) { notices.push_back(saving); };
        const bool saved = dm_->SaveHistory(1000, 0, r);
        wait.Notice = oldNotice;
        ResetBusyWait();
        if (held) sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(saved, c.saved);
        EXPECT_GT(pauses, 0) << "it waited in steps, the screen drawn";
        EXPECT_EQ(nested, 0);
        EXPECT_EQ(notices, (std::vector<bool>{true, false})) << "saying it saves, then not";
        EXPECT_EQ(Runs(), before + 1 + (c.saved ? 1 : 0));  // the other writer's row, and ours
        if (c.saved) {
            EXPECT_EQ(boxes.Count(), boxesBefore);
        } else {
            ASSERT_EQ(boxes.Count(), boxesBefore + 1) << "a lost run is told";
            EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("他のプログラムが使っていて")))
                << boxes.Last().text.toStdString();
        }
    }
}

// A save that finds the file read-only, or gone since the client opened it,
// says which in its box, in the patient's words.
TEST_F(DataModuleTablet, ALostRunSaysWhetherTheFileWasReadOnlyOrGone) {
    platform::ScopedMessageBoxRecorder boxes;
    const QString file = QFileInfo(QStringLiteral("velmora.db")).absoluteFilePath();
    RankingRow rows[5];
    PlayResult first = MakeRun(50, 1000);
    ASSERT_TRUE(dm_->SaveHistory(1, 0, first));
    // A file the client may only read (for root, whom modes do not stop,
    // made immutable where the file system can).
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    bool immutable = false;
    if (geteuid() == 0)
        immutable = solvane::test::RunProgram({"chattr", "+i", file.toStdString()}) == 0;
    if (geteuid() != 0 || immutable) {
        PlayResult run = MakeRun(60, 900);
        EXPECT_FALSE(dm_->SaveHistory(1, 0, run));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(
            boxes.Last().text.contains(QStringLiteral("タブレット用のデータベースは読み取り専用")))
            << boxes.Last().text.toStdString();
        EXPECT_FALSE(boxes.Last().text.contains(file)) << "the path is the log's";
        EXPECT_GE(dm_->GetRanking(1, first.Conditions, 5, rows), 1) << "it is still read";
    } else {
        std::fprintf(stderr, "a file root cannot write is not to be had here: not checked\n");
        boxes.Clear();
        PlayResult run = MakeRun(60, 900);
        dm_->SaveHistory(1, 0, run);
        boxes.Clear();
    }
    if (immutable) solvane::test::RunProgram({"chattr", "-i", file.toStdString()});
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The run was kept, and goes in once the file may be written again.
    EXPECT_TRUE(dm_->SendUnsent());
    EXPECT_EQ(dm_->UnsentRunCount(), 0);
    boxes.Clear();
    PlayResult run = MakeRun(60, 900);

    // Deleted while the client runs: nothing is written into what is gone.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(dm_->SaveHistory(1, 0, run));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(
        boxes.Last().text.contains(QStringLiteral("タブレット用のデータベースが見つかりません")))
        << boxes.Last().text.toStdString();
    EXPECT_FALSE(boxes.Last().text.contains(file)) << "the path is the log's";
    EXPECT_FALSE(QFile::exists(file)) << "no empty file made in its place";
    EXPECT_TRUE(dm_->LastRunKept) << "kept for the file made again";
}

using clienttest::ScopedBoxAnswers;

// A run the file would not take within the wait while its patient is still
// logged in is kept and offered again, with the reason: はい tries
// again (a file let go meanwhile takes the run once), いいえ leaves it out. A
// reader holding the file stops the COMMIT, not the BEGIN. A guided session
// counts a run saved on a second try once.
TEST_F(DataModuleTablet, ARunTheFileWouldNotTakeIsOfferedAgainWhileThePatientStays) {
    using platform::MsgResult;
    const char* const writer = "BEGIN IMMEDIATE;";
    const char* const reader = "BEGIN; SELECT COUNT(*) FROM tbl_TrainingHistory;";
    struct Case {
        const char* what;
        const char* hold;
        std::vector<MsgResult> answers;  // one per box
        int letGoAtBox;                  // the holder lets go while this box asks; -1 never
        bool guided;
        bool saved;
    } const cases[] = {
        {"writer, freed, はい", writer, {MsgResult::Yes}, 0, false, true},
        {"reader, freed, はい", reader, {MsgResult::Yes}, 0, false, true},
        {"writer, はい, freed, はい", writer, {MsgResult::Yes, MsgResult::Yes}, 1, true, true},
        {"reader, freed, はい, guided", reader, {MsgResult::Yes}, 0, true, true},
        {"writer, いいえ", writer, {MsgResult::No}, -1, false, false},
        {"reader, はい, いいえ", reader, {MsgResult::Yes, MsgResult::No}, -1, true, false},
    };
    const QString file = QFileInfo(QStringLiteral("velmora.db")).absoluteFilePath();
    CDBMain& m = *CDBMain::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.SetStaff(900, 0, "t", "指導", "員", "", "");
        m.SetPatient(1000, 5, "p", "姓", "名", "", "");
        if (c.guided) {
            ASSERT_TRUE(dm_->GetNextGroupHistoryNo());
        }
        const int32_t group = m.Teach.GroupHistoryNo;
        const int before = Runs();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open("velmora.db", &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.hold, nullptr, nullptr, nullptr), SQLITE_OK);
        bool held = true;
        int64_t now = 0;
        TabletBusyWait& wait = BusyWait();
        wait.NowMs = [&] { return now; };
        wait.Pause = [&](int ms) { now += ms; };
        bool noticeUp = false;
        auto oldNotice = wait.Notice;
        wait.Notice = [&](bool saving) { noticeUp = saving; };
        std::vector<QString> texts;
        bool askedUnderNotice = false;
        bool onlyQuestions = true;
        bool saved = false;
        {
            ScopedBoxAnswers answers([&](const QString& text, platform::MsgButtons buttons) {
                const size_t i = texts.size();
                texts.push_back(text);
                askedUnderNotice = askedUnderNotice || noticeUp;
                onlyQuestions = onlyQuestions && buttons == platform::MsgButtons::YesNo;
                if (held && static_cast<int>(i) == c.letGoAtBox) {
                    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
                    held = false;
                }
                return i < c.answers.size() ? c.answers[i] : MsgResult::No;
            });
            PlayResult r = MakeRun(70, 1200);
            saved = dm_->SaveHistory(1000, 0, r);
        }
        wait.Notice = oldNotice;
        ResetBusyWait();
        if (held) sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(Runs(), before + (c.saved ? 1 : 0)) << "stored once, or not at all";
        ASSERT_EQ(texts.size(), c.answers.size()) << "asked once per failed try";
        EXPECT_TRUE(onlyQuestions);
        EXPECT_FALSE(askedUnderNotice) << "the saving notice is gone when the box asks";
        for (const QString& t : texts) {
            EXPECT_TRUE(
                t.startsWith(QStringLiteral("トレーニングの結果を保存できませんでした。\n")))
                << t.toStdString();
            EXPECT_TRUE(t.contains(
                QStringLiteral("タブレット用のデータベースを他のプログラムが使っていて")))
                << t.toStdString();
            EXPECT_FALSE(t.contains(file)) << "the path is the log's";
            EXPECT_TRUE(t.endsWith(
                QStringLiteral("\nもう一度保存しますか？\n"
                               "（「いいえ」を選ぶと、書き込めるようになったときに保存します。）")))
                << t.toStdString();
        }
        // いいえ keeps the run; the file free again, it is stored once.
        EXPECT_EQ(dm_->LastRunKept, !c.saved);
        EXPECT_EQ(dm_->UnsentRunCount(), c.saved ? 0 : 1);
        if (c.guided) {
            EXPECT_EQ(m.Teach.Count, 1);
            EXPECT_EQ(m.Teach.HistoryNos.size(), c.saved ? 1u : 0u);
            sqlite3* check = nullptr;
            sqlite3_open("velmora.db", &check);
            sqlite3_stmt* st = nullptr;
            int inGroup = -1;
            if (sqlite3_prepare_v2(check,
                                   "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000"
                                   " AND GroupHistoryNo = ?",
                                   -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_bind_int(st, 1, group) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                inGroup = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            sqlite3_close(check);
            EXPECT_EQ(inGroup, c.saved ? 1 : 0) << "the session's row holds the run once";
        }
        EXPECT_TRUE(dm_->SendUnsent());
        EXPECT_EQ(Runs(), before + 1);
        m.Teach.Reset();
        m.ClearPatient();
        m.ClearStaff();
    }
}

// A backup or copy holds the file for a moment (a read lock while it copies,
// the whole file while it writes one back): every statement waits for it
// instead of failing, the login, the ranking and the save alike.
TEST_F(DataModuleTablet, StatementsWaitForAFileHeldForAMoment) {
    PlayResult first = MakeRun(50, 1000);
    ASSERT_TRUE(dm_->SaveHistory(1, 0, first));
    enum class Op { Login, Ranking, Save };
    struct Case {
        const char* lock;
        Op op;
    } const cases[] = {
        {"BEGIN EXCLUSIVE;", Op::Login},
        {"BEGIN EXCLUSIVE;", Op::Ranking},
        {"BEGIN EXCLUSIVE;", Op::Save},
        {"BEGIN; SELECT COUNT(*) FROM tbl_TrainingHistory;", Op::Save},
    };
    platform::ScopedMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + " op " + std::to_string(static_cast<int>(c.op)));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open("velmora.db", &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        // Well past the old tenth of a second, well inside a few seconds.
        std::thread holder([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        });
        RankingRow rows[5];
        PlayResult run = MakeRun(60, 900);
        switch (c.op) {
            case Op::Login:
                EXPECT_EQ(dm_->LoginByUserID(1), 2);
                break;
            case Op::Ranking:
                EXPECT_GE(dm_->GetRanking(1, first.Conditions, 5, rows), 1);
                break;
            case Op::Save:
                EXPECT_TRUE(dm_->SaveHistory(1, 0, run));
                break;
        }
        holder.join();
        sqlite3_close(other);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
