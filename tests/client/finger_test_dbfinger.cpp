#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/Dbfinger.h"
#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "finger_helpers.h"
#include "platform/Clock.h"
#include "tests/support/TestDb.h"

using client::CDBFinger;
namespace fs = std::filesystem;
namespace sim = fingersdk::sim;

namespace {

std::vector<uint8_t> TemplateOf(int finger) {
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    sim::MakeTemplate(finger, t.data());
    return t;
}

std::string IdentifyFeatures(CDBFinger& db, const std::vector<uint8_t>& features) {
    char name[80] = {};
    int32_t unused = 0;
    if (features.empty() || !db.Identify(features.data(), &unused, name)) return "-";
    return name;
}

TEST(DbFinger, OpenAlwaysEndsWithAUsableEmptyDatabase) {
    struct Case {
        const char* what;
        void (*before)(const std::string& base);
    };
    const Case cases[] = {
        {"no directory yet", [](const std::string&) {}},
        {"users file garbage",
         [](const std::string& b) { std::ofstream(b + ".fpu") << "garbage"; }},
        {"templates file cut",
         [](const std::string& b) { fs::resize_file(b + ".fpr", fs::file_size(b + ".fpr") - 1); }},
        {"templates file gone", [](const std::string& b) { fs::remove(b + ".fpr"); }},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        const std::string dir = tmp.path().toStdString() + "/work/DB/";
        const std::string base = dir + CDBFinger::kClientName;
        if (std::string(c.what) != "no directory yet") {
            CDBFinger filled(CDBFinger::kClientName, dir);
            ASSERT_TRUE(filled.Open());
            uint32_t n = 0;
            ASSERT_TRUE(filled.AddUser("5", &n));
            ASSERT_TRUE(filled.AddFinger(n, TemplateOf(5)));
        }
        c.before(base);
        CDBFinger db(CDBFinger::kClientName, dir);
        EXPECT_TRUE(db.Open()) << c.what;
        EXPECT_TRUE(db.IsOpen()) << c.what;
        EXPECT_TRUE(fs::exists(base + ".fpu") && fs::exists(base + ".fpr")) << c.what;
        std::vector<uint8_t> f(FT_FEATURES_LENGTH);
        sim::MakeFeatures(5, 3, f.data());
        EXPECT_EQ(IdentifyFeatures(db, f), "-") << c.what;
    }
}

// A database that does not open is kept beside the new one, byte for byte, under a name of its
// own that a second failure in the same second does not take.
TEST(DbFinger, FilesThatDoNotOpenAreKeptAsideNeverDeleted) {
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 12, 17), QTime(3, 4, 5)));
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString() + "/DB/";
    const std::string base = dir + CDBFinger::kClientName;
    {
        CDBFinger filled(CDBFinger::kClientName, dir);
        ASSERT_TRUE(filled.Open());
        uint32_t n = 0;
        ASSERT_TRUE(filled.AddUser("5", &n));
        ASSERT_TRUE(filled.AddFinger(n, TemplateOf(5)));
    }
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string templates = bytes(base + ".fpr");
    const struct {
        const char* suffix;
        const char* users;
    } rounds[] = {{".damaged-20261217030405", "garbage"}, {".damaged-20261217030405-2", "junk"}};
    for (const auto& r : rounds) {
        std::ofstream(base + ".fpu", std::ios::trunc) << r.users;
        CDBFinger db(CDBFinger::kClientName, dir);
        EXPECT_TRUE(db.Open()) << r.suffix;
        EXPECT_EQ(db.KeptAside(),
                  (std::vector<std::string>{base + ".fpr" + r.suffix, base + ".fpu" + r.suffix}));
        EXPECT_EQ(bytes(base + ".fpu" + r.suffix), r.users);
        EXPECT_TRUE(db.IsOpen()) << r.suffix;
    }
    EXPECT_EQ(bytes(base + ".fpr.damaged-20261217030405"), templates);
}

TEST(DbFinger, UsersAreKeptOnceAndShortTemplatesRefused) {
    QTemporaryDir tmp;
    CDBFinger db(CDBFinger::kManagerName, tmp.path().toStdString() + "/DB/");
    ASSERT_TRUE(db.Open());
    EXPECT_TRUE(fs::exists(tmp.path().toStdString() + "/DB/ZENTFingerDBMgr.fpu"));
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(db.AddUser("17", &a));
    ASSERT_TRUE(db.AddUser(std::string("17"), &b));
    EXPECT_EQ(a, b);
    auto t = TemplateOf(17);
    t.resize(FT_TEMPLATE_LENGTH - 1);
    EXPECT_FALSE(db.AddFinger(a, t));
    EXPECT_TRUE(db.AddFinger(a, TemplateOf(17)));
    std::vector<uint8_t> f(FT_FEATURES_LENGTH);
    sim::MakeFeatures(17, 9, f.data());
    EXPECT_EQ(IdentifyFeatures(db, f), "17");
    ASSERT_TRUE(db.Recreate());
    EXPECT_EQ(IdentifyFeatures(db, f), "-");
}

// Enrolment through the reader, the shared table and the rebuilt local
// database, as the enrolment screen and the login use them.
class FingerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<solvane::test::FreshDatabase>("fng");
        ASSERT_TRUE(db_->exec(
            "INSERT INTO mst_User (UserID, LoginID, FamilyName, Name, Deleted) VALUES "
            "(9101, 'p9101', '山田', '一郎', false), (9102, 'p9102', '鈴木', '花子', false), "
            "(9103, 'p9103', '佐藤', '次郎', false)"));
        oldCwd_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        setenv("SOLVANE_PG_DBNAME", db_->name().c_str(), 1);
        module_ = std::make_unique<client::TDataModuleDB>();
        client::DataModuleDB = module_.get();
        ASSERT_TRUE(client::CDBMain::Instance()->Finger.Open());
        ASSERT_TRUE(sim::AttachReader(work_.path().toStdString()));
    }
    void TearDown() override {
        sim::RemoveReader();
        sim::ClearPresented();
        sim::WaitForPnpEvents();
        client::DataModuleDB = nullptr;
        module_.reset();
        client::CDBMain::Release();
        unsetenv("SOLVANE_PG_DBNAME");
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        db_.reset();
    }
    std::string Stored(int userId) {
        PGconn* c = db_->adminConnect();
        const std::string v = solvane::test::QueryScalar(
            c,
            "SELECT COUNT(*) || ':' || MIN(No) || ':' || MIN(FingerPrintData) FROM mst_FingerPrint "
            "WHERE UserID = " +
                std::to_string(userId));
        PQfinish(c);
        return v;
    }

    QTemporaryDir work_;
    QString oldCwd_;
    std::unique_ptr<solvane::test::FreshDatabase> db_;
    std::unique_ptr<client::TDataModuleDB> module_;
};

TEST_F(FingerRoundTrip, EnrolledFingerLogsInAsItsUserAfterTheRebuild) {
    const auto first = fingerhelp::Capture(true, 31);
    const auto second = fingerhelp::Capture(true, 31);
    const auto other = fingerhelp::Capture(true, 32);
    const auto third = fingerhelp::Capture(true, 33);
    ASSERT_EQ(first.size(), size_t(FT_TEMPLATE_LENGTH));
    ASSERT_EQ(other.size(), size_t(FT_TEMPLATE_LENGTH));

    ASSERT_TRUE(module_->SaveFingerprint(9101, first.data(), int32_t(first.size())));
    ASSERT_TRUE(module_->SaveFingerprint(9101, second.data(), int32_t(second.size())));
    ASSERT_TRUE(module_->SaveFingerprint(9102, other.data(), int32_t(other.size())));
    ASSERT_TRUE(module_->SaveFingerprint(9103, third.data(), int32_t(third.size())));
    // One row, number 1, the second template in upper-case hexadecimal.
    EXPECT_EQ(Stored(9101), "1:1:" + client::EncodeHexTemplate(second.data(), second.size()));
    const std::string hex = Stored(9102).substr(4);
    EXPECT_EQ(hex.size(), size_t(2 * FT_TEMPLATE_LENGTH));
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_TRUE(db_->exec("UPDATE mst_User SET Deleted = true WHERE UserID = 9103"));

    module_->LoadFingerprints();
    CDBFinger& local = client::CDBMain::Instance()->Finger;
    EXPECT_EQ(IdentifyFeatures(local, fingerhelp::Capture(false, 31)), "9101");
    EXPECT_EQ(IdentifyFeatures(local, fingerhelp::Capture(false, 32)), "9102");
    EXPECT_EQ(IdentifyFeatures(local, fingerhelp::Capture(false, 33)), "-") << "deleted user";
    EXPECT_EQ(IdentifyFeatures(local, fingerhelp::Capture(false, 34)), "-") << "never enrolled";
}

}  // namespace
