// The plain data objects: catalogue, menus, login records, settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Dbplayparam.h"
#include "client/Dbserver.h"
#include "client/Dbteach.h"
#include "client/Dbuser.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"

using namespace client;

namespace {

// One expected catalogue row, flattened: k1c and k2c are matched with Kind1Count and Kind2Count,
// while k1, k2, level, speed and count are matched with the row's Default conditions.
struct CatalogueRow {
    const char* key;
    const char* caption;
    int id, score, showTime, k1c, k2c, levelMax, speedMax;
    int k1, k2, level, speed, count;
};

// Compared with TrainingCatalogue by index, so a new training must be entered here at the same
// position. Ids follow the position up to 20 and then jump to 25 and 26.
const CatalogueRow Expected[] = {
    {"Click123", "クリック１２３", 1, 0, 1, 0, 0, 10, 0, 0, 0, 1, 0, 10},
    {"MaruKazoe", "丸を数える", 2, 1, 0, 0, 0, 10, 10, 0, 0, 1, 1, 10},
    {"100Kazoe", "１～１００数え", 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0},
    {"Calc3Taku", "計算（暗算三択）", 4, 1, 1, 7, 0, 20, 0, 1, 0, 1, 0, 10},
    {"CalcAnzan", "計算（暗算）", 5, 1, 1, 7, 0, 20, 0, 1, 0, 1, 0, 10},
    {"Calc100Masu", "１００マス計算", 6, 2, 0, 4, 0, 5, 5, 1, 0, 1, 1, 50},
    {"NezumiDoko", "ねずみはどこ", 7, 1, 0, 2, 0, 10, 0, 1, 0, 1, 0, 10},
    {"ZukeiPos", "出現場所を覚える", 8, 1, 0, 0, 0, 16, 6, 0, 0, 1, 1, 10},
    {"ZukeiJun", "出現順序を覚える", 9, 1, 0, 0, 0, 10, 10, 0, 0, 1, 1, 10},
    {"OnajiZukei", "同じ図形はどれ", 10, 1, 1, 0, 0, 20, 0, 0, 0, 1, 0, 10},
    {"ZukeiNext", "次の図形はどれ", 11, 1, 1, 0, 0, 8, 0, 0, 0, 1, 0, 10},
    {"OndokuAiueo", "音読あいうえお", 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"OndokuKotowaza", "ことわざ", 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
    {"OndokuReibun", "文章の音読", 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"OndokuHyaku", "百人一首", 15, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0},
    {"ClickAiueo", "クリックあいうえお", 16, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0},
    {"MojiNarabikaeLow", "文字ならびかえ（初級）", 17, 1, 1, 0, 0, 5, 0, 0, 0, 1, 0, 10},
    {"MojiNarabikaeHigh", "文字ならびかえ（上級）", 18, 1, 0, 0, 0, 5, 10, 0, 0, 1, 1, 10},
    {"KanaHiroi", "かなひろい", 19, 3, 0, 6, 4, 0, 10, 1, 1, 0, 1, 0},
    {"EyeMove", "目の動きの練習", 20, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0},
    {"OndokuYojijyukugo", "四字熟語", 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
    {"Dokusyo", "文章の読書", 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

TEST(TrainingCatalogue, RowsInTableOrderWithTheirValues) {
    // A row added to one table but not the other stops the build, so the loop can index both
    // arrays with the same i.
    static_assert(std::size(Expected) == TrainingCatalogueCount);
    for (int i = 0; i < TrainingCatalogueCount; ++i) {
        const TrainingDefinition& row = TrainingCatalogue[i];
        const CatalogueRow& e = Expected[i];
        SCOPED_TRACE(e.key);
        EXPECT_STREQ(row.Key, e.key);
        EXPECT_STREQ(row.Caption, e.caption);
        EXPECT_EQ(row.TrainingID, e.id);
        EXPECT_EQ(row.ScoreMode, e.score);
        EXPECT_EQ(row.ShowTime, e.showTime);
        EXPECT_EQ(row.Kind1Count, e.k1c);
        EXPECT_EQ(row.Kind2Count, e.k2c);
        EXPECT_EQ(row.LevelMax, e.levelMax);
        EXPECT_EQ(row.SpeedMax, e.speedMax);
        const TrainingConditions& d = row.Default;
        EXPECT_EQ(d.Kind1, e.k1);
        EXPECT_EQ(d.Kind2, e.k2);
        EXPECT_EQ(d.Level, e.level);
        EXPECT_EQ(d.Speed, e.speed);
        EXPECT_EQ(d.Count, e.count);
        EXPECT_EQ(d.Loop, 0);
        EXPECT_EQ(d.LoopCondition, 0);
        EXPECT_EQ(d.LevelupLevel, 0);
        EXPECT_EQ(d.LevelupSpeed, 0);
        // Current must start out equal to Default. This holds whichever test runs first, because
        // the test that edits Current puts it back through ClearPatient.
        EXPECT_EQ(0, std::memcmp(&row.Current, &row.Default, sizeof d));
        // Caption and explanation fit their fields in their stored form.
        EXPECT_LT(platform::Cp932Length(row.Caption), 80u);
        // The limit is strict: 255 passes and 256 fails. The length is taken in CP932, where a
        // full-width character has two bytes instead of the three it has in UTF-8, so strlen would
        // give a different figure.
        EXPECT_LT(platform::Cp932Length(row.Explanation), 256u);
        EXPECT_GT(std::strlen(row.Explanation), 0u);
    }
    EXPECT_STREQ(
        FindTrainingByKey("NezumiDoko")->Explanation,
        "ねずみとねこがカードに隠れてシャッフルされます。\n隠れたねずみやねこを目で追いかける\n"
        "記憶力と動体視力トレーニングです。");
    EXPECT_STREQ(FindTrainingByKey("MojiNarabikaeLow")->Explanation,
                 FindTrainingByKey("MojiNarabikaeHigh")->Explanation);
}

TEST(TrainingCatalogue, LookupsAreExactAndIdsHaveGaps) {
    // The lookup returns the address of the table row itself, not a copy, so whatever a caller
    // writes through it changes the shared catalogue.
    EXPECT_EQ(FindTrainingByKey("Click123"), &TrainingCatalogue[0]);
    EXPECT_EQ(FindTrainingByKey("click123"), nullptr);
    EXPECT_EQ(FindTrainingByKey("Click123 "), nullptr);
    EXPECT_EQ(FindTrainingByKey(nullptr), nullptr);
    // 21 to 24 are the gap inside the id range; 0 and 27 lie just outside its two ends.
    for (int id : {21, 22, 23, 24, 0, 27}) EXPECT_EQ(FindTrainingById(id), nullptr) << id;
    // Id 25 sits at index 20, so an id must be looked up and cannot be turned into an index by
    // subtracting one.
    EXPECT_EQ(FindTrainingById(25), &TrainingCatalogue[20]);
    EXPECT_EQ(FindTrainingById(26), &TrainingCatalogue[21]);
}

TEST(TrainingCatalogue, ClearPatientResetsEveryTrainingToItsDefaults) {
    TrainingDefinition* calc = FindTrainingByKey("Calc3Taku");
    // These edits go straight into the global table and would be seen by later tests if
    // ClearPatient did not undo them.
    calc->Current.Level = 7;
    calc->Current.Kind1 = 3;
    FindTrainingById(26)->Current.Count = 99;
    CDBMain::Instance()->ClearPatient();
    for (const TrainingDefinition& row : TrainingCatalogue)
        EXPECT_EQ(0, std::memcmp(&row.Current, &row.Default, sizeof row.Default)) << row.Key;
    // Drops the shared instance so that the next test to call Instance starts with a new one.
    CDBMain::Release();
}

TEST(PlayParamGroup, CopyIsDeepAndOutlivesTheOriginal) {
    auto original = std::make_unique<CPlayParamGroup>(7, 2, "朝の体操", "二", "注記");
    PlayConditions a;
    a.TrainingID = 4;
    a.Level = 3;
    a.LevelupSpeed = -1;
    original->AddItem(a);
    // The same local is changed and added again. Item 0 still reads 4 further down, which shows
    // that AddItem stored a copy and not a reference to it.
    a.TrainingID = 26;
    original->AddItem(a);

    CPlayParamGroup copy(*original);
    // Level becomes 9 in the original after the copy was made, and the copy must still read 3.
    // Destroying the original next means that items shared between the two would be left dangling
    // when they are read.
    original->GetItem(0)->Level = 9;
    original.reset();

    EXPECT_EQ(copy.TrainingGroupID, 7);
    EXPECT_EQ(copy.TrainingAttribute, 2);
    EXPECT_EQ(copy.Name, "朝の体操");
    EXPECT_EQ(copy.Name2, "二");
    EXPECT_EQ(copy.Note, "注記");
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetItem(0)->TrainingID, 4);
    EXPECT_EQ(copy.GetItem(0)->Level, 3);
    EXPECT_EQ(copy.GetItem(0)->LevelupSpeed, -1);
    EXPECT_EQ(copy.GetItem(1)->TrainingID, 26);
    // An index one past the end or below zero gives null instead of reading outside the list.
    EXPECT_EQ(copy.GetItem(2), nullptr);
    EXPECT_EQ(copy.GetItem(-1), nullptr);
}

TEST(PlayParamGroup, ListsKeepTheirOwnCopies) {
    CDBPlayParam params;
    EXPECT_EQ(params.GetPatientGroup(0), nullptr);
    EXPECT_EQ(params.GetRecommendGroup(0), nullptr);
    {
        CPlayParamGroup g(1, 1, "おすすめ", "", "");
        g.AddItem(PlayConditions{});
        params.AddRecommendGroup(g);
        // Renaming g after the first add must not reach the stored group: entry 0 keeps its first
        // name and entry 1 gets the new one. The block then ends, so both entries have to live
        // without g.
        g.Name = "changed";
        params.AddRecommendGroup(g);
        params.AddPatientGroup(CPlayParamGroup(5, 2, "自分", "", ""));
    }
    ASSERT_EQ(params.GetRecommendGroupCount(), 2);
    EXPECT_EQ(params.GetRecommendGroup(0)->Name, "おすすめ");
    EXPECT_EQ(params.GetRecommendGroup(0)->GetCount(), 1);
    EXPECT_EQ(params.GetRecommendGroup(1)->Name, "changed");
    EXPECT_EQ(params.GetRecommendGroup(2), nullptr);
    EXPECT_EQ(params.GetPatientGroupCount(), 1);
    // The two lists are cleared separately; the patient group has to survive this call.
    params.ClearRecommendGroups();
    EXPECT_EQ(params.GetRecommendGroupCount(), 0);
    EXPECT_EQ(params.GetPatientGroupCount(), 1);
    params.ClearPatientGroups();
    EXPECT_EQ(params.GetPatientGroup(0), nullptr);
}

TEST(LoginRecords, SetAndClearUserRecord) {
    CDBUser user;
    EXPECT_FALSE(user.IsSet);
    EXPECT_EQ(user.TextFontSize, 2);
    user.Set(12, 3, "taro", "山田", "太郎", "ヤマダ", "タロウ");
    user.TextFontSize = 4;
    EXPECT_TRUE(user.IsSet);
    EXPECT_EQ(user.UserID, 12);
    EXPECT_EQ(user.FamilyName, "山田");
    // Set on a record already in use also puts TextFontSize back to 2, so the 4 chosen for the
    // previous user does not carry over to the next.
    user.Set(13, 3, "hana", "山田", "花子", "", "");
    EXPECT_EQ(user.TextFontSize, 2);
    user.Clear();
    EXPECT_FALSE(user.IsSet);
    EXPECT_EQ(user.UserID, 0);
    EXPECT_EQ(user.InstitutionID, 0);
    EXPECT_EQ(user.TextFontSize, 2);
    EXPECT_TRUE(user.LoginID.empty());
    EXPECT_TRUE(user.NameKana.empty());
}

TEST(LoginRecords, MainObjectHoldsPatientAndStaffApart) {
    CDBMain* main = CDBMain::Instance();
    EXPECT_EQ(main, CDBMain::Instance());
    main->SetPatient(5, 1, "p", "患者", "一", "", "");
    main->SetStaff(9, 0, "s", "職員", "二", "", "");
    // The fake clock has to exist before Teach.Start, so that the start is taken from it and not
    // from the real time.
    platform::ScopedFakeClock clock(1000);
    main->Teach.Start("20240401", "090000", 3);
    EXPECT_TRUE(main->IsPatientSet());
    // Clearing the staff login also ends the running guided training, while the patient stays
    // logged in.
    main->ClearStaff();
    EXPECT_FALSE(main->IsStaffSet());
    EXPECT_TRUE(main->IsPatientSet());
    EXPECT_FALSE(main->Teach.Running);
    // After this call main points to a discarded object, so the next check fetches the instance
    // anew and finds no patient in it.
    CDBMain::Release();
    EXPECT_FALSE(CDBMain::Instance()->IsPatientSet());
    CDBMain::Release();
}

// Each case gives a start tick, the milliseconds that pass and the seconds expected. Halves round
// up: 499 gives 0, 500 gives 1, 1499 gives 1 and 1500 gives 2. 0xFFFFFC00 is 1024 ticks before the
// 32-bit counter wraps, so 1499 ms later it reads 475, yet the result must still be 1.
TEST(GuidedTraining, SecondsRoundToNearestAcrossTheTickWrap) {
    struct Case {
        uint32_t start;
        uint32_t lasted;
        int seconds;
    } cases[] = {
        {1000, 1499, 1}, {1000, 1500, 2},        {1000, 0, 0},           {1000, 499, 0},
        {1000, 500, 1},  {0xFFFFFC00u, 1499, 1}, {0xFFFFFC00u, 1500, 2}, {0xFFFFFFFFu, 60000, 60},
    };
    for (const Case& c : cases) {
        platform::ScopedFakeClock clock(c.start);
        CDBTeach teach;
        teach.Start("20240401", "090000", 1);
        clock.advance(c.lasted);
        // The live reading before Stop and the stored one after it must agree, so both have to
        // round in the same way.
        EXPECT_EQ(teach.GetSecondsNow(), c.seconds) << c.start << "+" << c.lasted;
        teach.Stop();
        EXPECT_EQ(teach.GetSeconds(), c.seconds) << c.start << "+" << c.lasted;
    }
}

TEST(GuidedTraining, CountsOnlyWhileRunningAndResetKeepsTexts) {
    platform::ScopedFakeClock clock(5000, QDateTime(QDate(2024, 4, 7), QTime(9, 5, 0)));
    CDBTeach teach;
    // Counting before Start is ignored without an error.
    teach.CountUp();
    EXPECT_EQ(teach.Count, 0);
    teach.Comment = "よくできました";
    teach.Start("20240407", "090500", 4);
    EXPECT_EQ(teach.StartTime.Hour, 9);
    EXPECT_EQ(teach.StartTime.Minute, 5);
    EXPECT_EQ(teach.StartTime.DayOfWeek, 0);  // a Sunday
    EXPECT_EQ(teach.Comment, "よくできました");
    teach.CountUp();
    teach.CountUp();
    // 1812000 ms is 30 minutes 12 seconds, which takes 09:05:00 to 09:35:12; hence the end minute
    // 35 and the 1812 seconds below.
    clock.advance(1812000);
    teach.Stop();
    // Stop fixes the end time but leaves Running set; it is Reset that clears the flag.
    EXPECT_TRUE(teach.Running);
    EXPECT_EQ(teach.Count, 2);
    EXPECT_EQ(teach.EndTime.Minute, 35);
    EXPECT_EQ(teach.GetSeconds(), 1812);
    // Reset clears the flag, the count, the history number and the start time, but keeps the
    // training date and the comment.
    teach.Reset();
    EXPECT_FALSE(teach.Running);
    EXPECT_EQ(teach.Count, 0);
    EXPECT_EQ(teach.GroupHistoryNo, 0);
    EXPECT_EQ(teach.StartTime.Hour, 0);
    EXPECT_EQ(teach.TrainingDate, "20240407");
    EXPECT_EQ(teach.Comment, "よくできました");
}

// Runs each case in a fresh working directory with the given settings file.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The settings are looked up from the current directory, so the old path is kept and put
        // back in TearDown, before the temporary directory is removed with the fixture.
        old = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(old); }
    // WriteOnly truncates, so a second call replaces the earlier settings. The file is closed when
    // f goes out of scope, which makes the text complete before the reader opens it.
    void Write(const QByteArray& text) {
        QFile f(dir.filePath(QStringLiteral("ZENTClient.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
    QString old;
};

TEST_F(SettingsFile, MissingFileMeansDesktopModeAndNoServer) {
    EXPECT_EQ(ReadTabletMode(), 0);
    // Filled beforehand so that the check for an empty string shows the failed call cleared it.
    std::string server = "x";
    EXPECT_FALSE(CDBServer().GetServerName(server));
    EXPECT_TRUE(server.empty());
}

// "12" gives 1 because reading stops after one character, and "a1" gives 0 because the later digit
// is not searched for. An empty value also counts as 0.
TEST_F(SettingsFile, TabletModeTakesOnlyTheFirstCharacter) {
    struct Case {
        const char* value;
        int mode;
    } cases[] = {{"1", 1}, {"12", 1}, {"0", 0}, {"2", 2}, {"abc", 0}, {"a1", 0}, {"", 0}};
    for (const Case& c : cases) {
        Write(QByteArray("[ClientInfo]\r\nTabletMode=") + c.value + "\r\n");
        EXPECT_EQ(ReadTabletMode(), c.mode) << c.value;
    }
}

TEST_F(SettingsFile, ServerNameIsReadFromServerInfo) {
    // Another section stands first, so the reader has to find the right section before it takes
    // the key.
    Write("[ClientInfo]\r\nTabletMode=0\r\n[ServerInfo]\r\nServerName=db.example\r\n");
    std::string server;
    EXPECT_TRUE(CDBServer().GetServerName(server));
    EXPECT_EQ(server, "db.example");
}
