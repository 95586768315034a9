// The seed rows: code lists, the 22 trainings with their condition values, written tests,
// institution 0, the first staff account, login-state rows and the default menus; and the
// bulk-history tool against them.
#include <fstream>

#include "platform/Password.h"
#include "tests/db/PgFixture.h"

namespace solvane::test {
namespace {

class SeedTest : public PgFixture {};

TEST_F(SeedTest, CodeLists) {
    EXPECT_EQ(
        Rows("SELECT Code || ':' || Name FROM mst_CdName WHERE CodeGroup = 'SEX' ORDER BY Code"),
        (std::vector<std::string>{"1:男性", "2:女性"}));
    EXPECT_EQ(Scalar("SELECT count(*) || ',' || min(Code) || ',' || max(Code) FROM mst_CdName"
                     " WHERE CodeGroup = 'PREFECTURE_ID'"),
              "47,1,47");
    EXPECT_EQ(
        Rows("SELECT Code || ':' || Name FROM mst_CdName WHERE CodeGroup = 'PREFECTURE_ID'"
             " AND Code IN (1, 13, 26, 27, 47) ORDER BY Code"),
        (std::vector<std::string>{"1:北海道", "13:東京都", "26:京都府", "27:大阪府", "47:沖縄県"}));
    for (const char* group : {"DOMINANT_HAND", "SCHOOL_EDUCATION"}) {
        EXPECT_GE(
            std::stoi(Scalar(std::string("SELECT count(*) FROM mst_CdName WHERE CodeGroup = '") +
                             group + "' AND Code > 0 AND Name <> ''")),
            2)
            << group;
    }
    EXPECT_EQ(Scalar("SELECT count(DISTINCT CodeGroup) FROM mst_CdName"), "4");
}

// Part of the client's catalogue that the seed must agree with: TrainingID, caption, score mode,
// time shown, numbers of kinds, highest level and speed, default count.
struct CatalogueRow {
    int id;
    const char* caption;
    int scoreMode, showTime, kind1Count, kind2Count, levelMax, speedMax, defaultCount;
};
const CatalogueRow kCatalogue[] = {
    {1, "クリック１２３", 0, 1, 0, 0, 10, 0, 10},
    {2, "丸を数える", 1, 0, 0, 0, 10, 10, 10},
    {3, "１～１００数え", 0, 0, 0, 0, 0, 3, 0},
    {4, "計算（暗算三択）", 1, 1, 7, 0, 20, 0, 10},
    {5, "計算（暗算）", 1, 1, 7, 0, 20, 0, 10},
    {6, "１００マス計算", 2, 0, 4, 0, 5, 5, 50},
    {7, "ねずみはどこ", 1, 0, 2, 0, 10, 0, 10},
    {8, "出現場所を覚える", 1, 0, 0, 0, 16, 6, 10},
    {9, "出現順序を覚える", 1, 0, 0, 0, 10, 10, 10},
    {10, "同じ図形はどれ", 1, 1, 0, 0, 20, 0, 10},
    {11, "次の図形はどれ", 1, 1, 0, 0, 8, 0, 10},
    {12, "音読あいうえお", 0, 0, 0, 0, 0, 0, 0},
    {13, "ことわざ", 0, 0, 0, 0, 0, 0, 50},
    {14, "文章の音読", 0, 0, 0, 0, 0, 0, 0},
    {15, "百人一首", 0, 0, 0, 0, 2, 0, 0},
    {16, "クリックあいうえお", 0, 1, 0, 0, 2, 0, 0},
    {17, "文字ならびかえ（初級）", 1, 1, 0, 0, 5, 0, 10},
    {18, "文字ならびかえ（上級）", 1, 0, 0, 0, 5, 10, 10},
    {19, "かなひろい", 3, 0, 6, 4, 0, 10, 0},
    {20, "目の動きの練習", 0, 0, 0, 0, 0, 3, 0},
    {25, "四字熟語", 0, 0, 0, 0, 0, 0, 50},
    {26, "文章の読書", 0, 0, 0, 0, 0, 0, 0},
};

TEST_F(SeedTest, TrainingsAgreeWithTheCatalogue) {
    EXPECT_EQ(Scalar("SELECT string_agg(TrainingID::text, ',' ORDER BY SortNO) FROM mst_Training"),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,25,26");
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    for (const auto& c : kCatalogue) {
        const std::string id = std::to_string(c.id);
        SCOPED_TRACE("TrainingID " + id);
        EXPECT_EQ(Scalar("SELECT TrainingName || '|' || Kind1Flg || Kind2Flg || LevelFlg || "
                         "SpeedFlg || '|' ||"
                         " ResultMarkFlg || ResultTimeFlg || '|' || GroupFlg || '|' || DefaultCount"
                         " FROM mst_Training WHERE TrainingID = " +
                         id),
                  std::string(c.caption) + "|" + flag(c.kind1Count) + flag(c.kind2Count) +
                      flag(c.levelMax) + flag(c.speedMax) + "|" + flag(c.scoreMode > 0) +
                      flag(c.showTime) + "|true|" + std::to_string(c.defaultCount));
        // Named values 1..n of each axis, all live, with a caption and in order.
        const int counts[4] = {c.kind1Count, c.kind2Count, c.levelMax, c.speedMax};
        for (int attr = 1; attr <= 4; ++attr) {
            const std::string where = " FROM mst_TrainingPara WHERE TrainingID = " + id +
                                      " AND ParaAttribute = " + std::to_string(attr);
            std::string want;
            for (int n = 1; n <= counts[attr - 1]; ++n)
                want += (n > 1 ? "," : "") + std::to_string(n);
            EXPECT_EQ(Scalar("SELECT coalesce(string_agg(No::text, ',' ORDER BY SortNO), '')" +
                             where + " AND NOT Deleted AND Name <> ''"),
                      want)
                << "attribute " << attr;
            EXPECT_EQ(Scalar("SELECT count(*)" + where), std::to_string(counts[attr - 1]))
                << "attribute " << attr;
        }
        // A training with named counts offers its default count among them; one without has none.
        const std::string named =
            Scalar("SELECT count(*) FROM mst_TrainingPara WHERE TrainingID = " + id +
                   " AND ParaAttribute = 5 AND NOT Deleted");
        const std::string countFlg =
            Scalar("SELECT CountFlg FROM mst_Training WHERE TrainingID = " + id);
        if (countFlg == "t" && named != "0") {
            EXPECT_EQ(Scalar("SELECT count(*) FROM mst_TrainingPara WHERE TrainingID = " + id +
                             " AND ParaAttribute = 5 AND No = " + std::to_string(c.defaultCount) +
                             " AND Name = No::text"),
                      "1");
        }
        if (countFlg == "f") {
            EXPECT_EQ(named, "0");
        }
    }
}

TEST_F(SeedTest, WrittenTestsAndStaffInstitution) {
    EXPECT_EQ(
        Rows("SELECT WriteTestID || '|' || Type || '|' || WriteTestName || '|' || (PerfectMark > 0)"
             " FROM mst_WriteTest ORDER BY Type"),
        (std::vector<std::string>{"1|1|MMSE|true", "2|2|かなひろい|true"}));
    EXPECT_EQ(
        Scalar("SELECT count(*) FROM mst_Institution WHERE InstitutionID = 0 AND NOT Deleted"),
        "1");
}

TEST_F(SeedTest, AdminAccountIsHashedAndListed) {
    EXPECT_EQ(
        Scalar("SELECT AdminFlg::text || '|' || Deleted::text || '|' || InstitutionID || '|' ||"
               " SchoolEducation || '|' || DominantHand FROM mst_User WHERE LoginID = 'admin'"),
        "true|false|0|0|0");
    const std::string stored = Scalar("SELECT Passwd FROM mst_User WHERE LoginID = 'admin'");
    EXPECT_TRUE(platform::IsPasswordHash(stored)) << stored.substr(0, 12);
    const std::string pw = Env("SOLVANE_TEST_ADMIN_PASSWORD");
    if (!pw.empty()) {
        EXPECT_EQ(platform::VerifyPassword(pw, stored), platform::PasswordCheck::Match);
        EXPECT_EQ(platform::VerifyPassword(pw + "x", stored), platform::PasswordCheck::Mismatch);
    }
    // The person lists join the institution and the SEX code with inner joins: the admin must
    // survive them.
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_User a INNER JOIN mst_Institution b ON "
                     "a.InstitutionID = b.InstitutionID"
                     " INNER JOIN mst_CdName c ON c.CodeGroup = 'SEX' AND c.Code = a.Sex"
                     " WHERE a.LoginID = 'admin' AND a.Deleted = false"),
              "1");
    // Every seeded person has a login-state row.
    EXPECT_EQ(
        Scalar("SELECT count(*) FROM mst_User u LEFT JOIN mst_UserStatus s ON s.UserID = u.UserID"
               " WHERE s.UserID IS NULL"),
        "0");
}

TEST_F(SeedTest, DefaultMenusNameOnlyExistingTrainingsAndValues) {
    EXPECT_GE(
        std::stoi(Scalar(
            "SELECT count(*) FROM mst_TrainingGroup WHERE TrainingAttribute = 4 AND NOT Deleted")),
        1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_TrainingGroup WHERE TrainingAttribute <> 4"), "0");
    // Every menu has items numbered 1..n.
    EXPECT_EQ(
        Scalar("SELECT count(*) FROM mst_TrainingGroup g WHERE NOT EXISTS (SELECT 1 FROM "
               "mst_TrainingGroupDetail d"
               " WHERE d.TrainingGroupID = g.TrainingGroupID) OR (SELECT max(DetailNo) <> count(*) "
               "OR min(DetailNo)"
               " <> 1 FROM mst_TrainingGroupDetail d WHERE d.TrainingGroupID = g.TrainingGroupID)"),
        "0");
    // Each item's training exists, and each condition the training has names a live value (0 where
    // it has none).
    const char* checks[] = {
        "SELECT count(*) FROM mst_TrainingGroupDetail d LEFT JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID"
        " WHERE t.TrainingID IS NULL OR d.Loop < 1",
        "SELECT count(*) FROM mst_TrainingGroupDetail d JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID WHERE"
        " (t.Kind1Flg AND NOT EXISTS (SELECT 1 FROM mst_TrainingPara p WHERE p.TrainingID = "
        "d.TrainingID"
        " AND p.ParaAttribute = 1 AND p.No = d.Kind1 AND NOT p.Deleted)) OR (NOT t.Kind1Flg AND "
        "d.Kind1 <> 0)",
        "SELECT count(*) FROM mst_TrainingGroupDetail d JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID WHERE"
        " (t.Kind2Flg AND NOT EXISTS (SELECT 1 FROM mst_TrainingPara p WHERE p.TrainingID = "
        "d.TrainingID"
        " AND p.ParaAttribute = 2 AND p.No = d.Kind2 AND NOT p.Deleted)) OR (NOT t.Kind2Flg AND "
        "d.Kind2 <> 0)",
        "SELECT count(*) FROM mst_TrainingGroupDetail d JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID WHERE"
        " (t.LevelFlg AND NOT EXISTS (SELECT 1 FROM mst_TrainingPara p WHERE p.TrainingID = "
        "d.TrainingID"
        " AND p.ParaAttribute = 3 AND p.No = d.Level AND NOT p.Deleted)) OR (NOT t.LevelFlg AND "
        "d.Level <> 0)",
        "SELECT count(*) FROM mst_TrainingGroupDetail d JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID WHERE"
        " (t.SpeedFlg AND NOT EXISTS (SELECT 1 FROM mst_TrainingPara p WHERE p.TrainingID = "
        "d.TrainingID"
        " AND p.ParaAttribute = 4 AND p.No = d.Speed AND NOT p.Deleted)) OR (NOT t.SpeedFlg AND "
        "d.Speed <> 0)",
        "SELECT count(*) FROM mst_TrainingGroupDetail d JOIN mst_Training t ON t.TrainingID = "
        "d.TrainingID WHERE"
        " (t.CountFlg AND NOT EXISTS (SELECT 1 FROM mst_TrainingPara p WHERE p.TrainingID = "
        "d.TrainingID"
        " AND p.ParaAttribute = 5 AND p.No = d.Count AND NOT p.Deleted)) OR (NOT t.CountFlg AND "
        "d.Count <> 0)",
    };
    for (const char* sql : checks) EXPECT_EQ(Scalar(sql), "0") << sql;
}

TEST_F(SeedTest, BulkHistoryToolRunsAgainstTheSchema) {
    const std::string script = Env("SOLVANE_BULK_HISTORY_SQL", SOLVANE_BULK_HISTORY_SQL);
    if (!std::ifstream(script)) GTEST_SKIP() << "no " << script;
    const int rc = RunProgram(
        {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", db_->host(), "-p", db_->port(), "-U",
         db_->appUser(), "-d", db_->name(), "-v", "users=3", "-v", "runs=5", "-f", script},
        nullptr);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(
        Scalar("SELECT count(*) || ',' || count(DISTINCT UserID) || ',' || min(HistoryNo) || ',' ||"
               " max(HistoryNo) FROM tbl_TrainingHistory"),
        "15,3,1,5");
    EXPECT_EQ(Scalar("SELECT count(*) FROM mst_User u JOIN mst_UserStatus s ON s.UserID = u.UserID"
                     " WHERE u.LoginID LIKE 'bulk%'"),
              "3");
    // Every run names a seeded training, and its dates are 8-digit texts.
    EXPECT_EQ(
        Scalar(
            "SELECT count(*) FROM tbl_TrainingHistory h LEFT JOIN mst_Training t USING (TrainingID)"
            " WHERE t.TrainingID IS NULL OR h.TrainingDate !~ '^[0-9]{8}$' OR h.TrainingTime !~ "
            "'^[0-9]{6}$'"),
        "0");
}

}  // namespace
}  // namespace solvane::test
