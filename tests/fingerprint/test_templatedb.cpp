/*
 * Exercises a template database kept as a pair of files, .fpu for users and .fpr for templates,
 * inside a temporary folder. Templates and features are generated from a finger number, so a
 * lookup is expected to match only a template made from the same number. Tests read most results
 * back through Identify, in one case from a second object that opens the files the first one left.
 * OpenDB has to succeed before users or templates can be added.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FingerTestSupport.h"
#include "fingerprint/Fingrel.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"

using namespace fingertest;
namespace fs = std::filesystem;
namespace sim = fingersdk::sim;

namespace {

std::vector<uint8_t> TemplateOf(int finger) {
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    sim::MakeTemplate(finger, t.data());
    return t;
}
std::vector<uint8_t> FeaturesOf(int finger, uint64_t sample = 77) {
    std::vector<uint8_t> f(FT_FEATURES_LENGTH);
    sim::MakeFeatures(finger, sample, f.data());
    return f;
}

// Gives "-" when IdentifyUser returns false, so a miss can be compared like a name.
std::string Identify(IFingrelDB* db, int finger) {
    char name[80] = {};
    int32_t ignored = 0;
    const auto f = FeaturesOf(finger);
    return db->IdentifyUser(f.data(), &ignored, name) ? std::string(name) : std::string("-");
}

class TemplateDb : public ::testing::Test {
protected:
    // Nothing below the temporary folder exists at first, so OpenDB must create all three levels.
    // The trailing slash lets File append the name directly.
    std::string Dir() const { return tmp_.path() + "/a/b/DB/"; }
    std::string File(const char* ext) const { return Dir() + "Fx" + ext; }
    TempFolder tmp_;
};

TEST_F(TemplateDb, OpenCreatesMissingDirectoryAndOwnerOnlyEmptyFiles) {
    CFingrelDB db;
    ASSERT_TRUE(db.Impl->OpenDB(Dir().c_str(), "Fx"));
    EXPECT_TRUE(db.Impl->IsOpen());
    for (const char* ext : {".fpu", ".fpr"}) {
        struct stat st {};
        ASSERT_EQ(stat(File(ext).c_str(), &st), 0) << ext;
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
    }
    EXPECT_EQ(Identify(db.Impl, 1), "-");
    EXPECT_TRUE(db.Impl->SaveDB());
}

TEST_F(TemplateDb, UsersAreFoundByNameAndSurviveReopening) {
    {
        CFingrelDB db;
        ASSERT_TRUE(db.Impl->OpenDB(Dir().c_str(), "Fx"));
        uint32_t a = 0, again = 0, b = 0;
        ASSERT_TRUE(db.Impl->AddUser("12", &a));
        // Adding a name already present succeeds and returns its existing number.
        ASSERT_TRUE(db.Impl->AddUser("12", &again));
        EXPECT_EQ(a, again);
        ASSERT_TRUE(db.Impl->AddUser("345", &b));
        EXPECT_NE(a, b);
        ASSERT_TRUE(db.Impl->AddFinger(a, TemplateOf(21).data()));
        ASSERT_TRUE(db.Impl->AddFinger(b, TemplateOf(22).data()));
        // A second template for the same user replaces the first.
        ASSERT_TRUE(db.Impl->AddFinger(b, TemplateOf(23).data()));
        // The refused call must also leave the template of finger 21 in place, as the lookup after
        // reopening shows.
        EXPECT_FALSE(db.Impl->AddFinger(a, FeaturesOf(21).data())) << "not a template";
    }
    // SaveDB was not called above, so these lookups pass only if the changes reach the files
    // without it.
    CFingrelDB db;
    ASSERT_TRUE(db.Impl->OpenDB(Dir().c_str(), "Fx"));
    EXPECT_EQ(Identify(db.Impl, 21), "12");
    EXPECT_EQ(Identify(db.Impl, 23), "345");
    EXPECT_EQ(Identify(db.Impl, 22), "-");
    uint32_t a = 0;
    ASSERT_TRUE(db.Impl->AddUser("12", &a));
    EXPECT_EQ(a, 1u);

    ASSERT_TRUE(db.Impl->RecreateDB());
    EXPECT_TRUE(db.Impl->IsOpen());
    EXPECT_EQ(Identify(db.Impl, 21), "-");
}

TEST_F(TemplateDb, UserWithoutTemplateIsSkippedByIdentification) {
    CFingrelDB db;
    ASSERT_TRUE(db.Impl->OpenDB(Dir().c_str(), "Fx"));
    uint32_t a = 0, b = 0;
    // User 1 is added first and has no template, so the search must go past it to reach user 2.
    ASSERT_TRUE(db.Impl->AddUser("1", &a));
    ASSERT_TRUE(db.Impl->AddUser("2", &b));
    ASSERT_TRUE(db.Impl->AddFinger(b, TemplateOf(5).data()));
    EXPECT_EQ(Identify(db.Impl, 5), "2");
}

TEST_F(TemplateDb, ClosedDatabaseRefusesEverything) {
    CFingrelDB db;
    uint32_t u = 0;
    char name[80];
    int32_t ignored = 0;
    const auto f = FeaturesOf(1);
    EXPECT_FALSE(db.Impl->IsOpen());
    EXPECT_FALSE(db.Impl->AddUser("1", &u));
    EXPECT_FALSE(db.Impl->AddFinger(1, TemplateOf(1).data()));
    EXPECT_FALSE(db.Impl->IdentifyUser(f.data(), &ignored, name));
    EXPECT_FALSE(db.Impl->SaveDB());
    EXPECT_FALSE(db.Impl->RecreateDB());
    db.Impl->CloseDB();
    // 300 characters exceed the 255 bytes common Linux file systems allow in a file name; the
    // failed open must leave the database closed.
    EXPECT_FALSE(db.Impl->OpenDB(Dir().c_str(), std::string(300, 'n').c_str()));
    EXPECT_FALSE(db.Impl->IsOpen());
}

// Each way of damaging the pair makes the open fail and leaves it closed.
TEST_F(TemplateDb, DamagedFilesDoNotOpen) {
    struct Damage {
        const char* what;
        // Each case gets both paths and damages one; lambdas without captures convert to this
        // plain pointer.
        void (*apply)(const std::string& fpu, const std::string& fpr);
    };
    const Damage cases[] = {
        {"users truncated", [](const std::string& u,
                               const std::string&) { fs::resize_file(u, fs::file_size(u) - 3); }},
        {"templates byte flipped",
         [](const std::string&, const std::string& r) {
             // Opening for both in and out keeps the contents; out alone would truncate the file
             // and test another kind of damage.
             std::fstream f(r, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40);
             f.put('\x5A');
         }},
        {"users garbage",
         [](const std::string& u, const std::string&) {
             std::ofstream(u, std::ios::trunc) << "not a database";
         }},
        {"templates missing", [](const std::string&, const std::string& r) { fs::remove(r); }},
        {"templates empty",
         [](const std::string&, const std::string& r) { std::ofstream(r, std::ios::trunc); }},
    };
    for (const auto& c : cases) {
        {
            // Writes a sound pair with one user and one template; the scope ends the object before
            // its files are damaged.
            CFingrelDB db;
            ASSERT_TRUE(db.Impl->OpenDB(Dir().c_str(), "Fx"));
            ASSERT_TRUE(db.Impl->RecreateDB());
            uint32_t u = 0;
            ASSERT_TRUE(db.Impl->AddUser("7", &u));
            ASSERT_TRUE(db.Impl->AddFinger(u, TemplateOf(7).data()));
        }
        c.apply(File(".fpu"), File(".fpr"));
        CFingrelDB db;
        EXPECT_FALSE(db.Impl->OpenDB(Dir().c_str(), "Fx")) << c.what;
        EXPECT_FALSE(db.Impl->IsOpen()) << c.what;
        // A damaged pair left here would make the next case's first OpenDB fail. Removing a file
        // that is already gone only returns false.
        fs::remove(File(".fpu"));
        fs::remove(File(".fpr"));
    }
}

}  // namespace
