// The trainer's user file and results files, read and written byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <filesystem>

#include "HolmTestDir.h"
#include "platform/Clock.h"
#include "standalone/Dbmain.h"
#include "standalone/Dbuser.h"

using holm::CDBUser;
using holm::SeisekiRecord;

namespace {

// Exercises the trainer's user file and results files down to single bytes, first through CDBUser
// and CDBMain in the fixture's folder, then by starting the built program as a separate process.
// Get16 and U16 convert numbers stored low byte first, and Header and Block compose user files
// that tests write before opening them. OpenUser has to come before saving or adding results,
// because without a user those calls return -1. The process tests judge the program from outside,
// by the files it leaves, its exit code and a log of its message boxes.
uint16_t Get16(const std::string& b, size_t at) {
    // Both bytes pass through unsigned char, because a negative char would be sign-extended and
    // spoil the other byte. The bytes 9E 07 give 0x9E | 0x07 << 8 = 0x079E, which is 1950.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The inverse of Get16: 1950 becomes the bytes 9E 07.
std::string U16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// A header with the given format, birth year and block count.
std::string Header(uint16_t format, int16_t year, uint16_t blocks) {
    // Bytes not set below stay zero. The birth year takes bytes 44 and 45, the block count bytes
    // 1026 and 1027.
    std::string h(CDBUser::HeaderSize, '\0');
    h.replace(0, 2, U16(format));
    h.replace(44, 2, U16(static_cast<uint16_t>(year)));
    h[46] = 5;
    h[47] = 17;
    h[48] = 2;
    h.replace(1026, 2, U16(blocks));
    return h;
}

// Builds a block as an 8-byte head followed by a body of fill bytes. One kind with 10 levels and 1
// speed gives 1 × (10 × 1 + 10) + 8 = 28 bytes, so a body of 20. sizeDelta changes the stored size
// and the real length together, so the next block still starts where the size says. It must not
// bring the size below 8, or the unsigned subtraction for the body wraps.
std::string Block(uint16_t id, uint8_t kinds, uint8_t levels, uint8_t speeds, char fill,
                  int sizeDelta = 0) {
    const uint16_t size = static_cast<uint16_t>(kinds * (levels * speeds + 10) + 8 + sizeDelta);
    std::string b = U16(id) + U16(size);
    b += static_cast<char>(kinds);
    b += static_cast<char>(levels);
    b += static_cast<char>(speeds);
    b += '\1';
    b += std::string(size - 8u, fill);
    return b;
}

// GoogleTest constructs the fixture anew for each test, so dir is not shared between them. User
// 999999 gives both the folder and the file its name.
class FileStore : public ::testing::Test {
protected:
    HolmWorkDir dir;
    std::string UserFile() const { return dir.path() + "/data/999999/US999999.dat"; }
};

}  // namespace

TEST_F(FileStore, FirstStartCreatesTheUserFileWithTheTemplateBlocks) {
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    EXPECT_EQ(user.State, CDBUser::FileState::Created);
    const std::string b = ReadAll(UserFile());
    ASSERT_EQ(b.size(), 2863u);
    EXPECT_EQ(Get16(b, 0), 1);
    EXPECT_EQ(Get16(b, 1026), 14);
    EXPECT_EQ(b.substr(2, 1024), std::string(1024, '\0'));
    // Steps from block to block by the template sizes. Ending exactly at the file's length shows
    // that there is no gap between blocks and nothing after the last.
    size_t pos = CDBUser::HeaderSize;
    for (const auto& t : holm::TrainingBlockTemplates) {
        EXPECT_EQ(Get16(b, pos), t.TrainingID);
        EXPECT_EQ(Get16(b, pos + 2), t.Size());
        EXPECT_EQ(b.substr(pos + 8, t.Size() - 8u), std::string(t.Size() - 8u, '\0'));
        pos += t.Size();
    }
    EXPECT_EQ(pos, b.size());
}

TEST_F(FileStore, ProfileSurvivesSaveAndReopen) {
    {
        // The inner scope ends this object before the second one opens the file, so the values
        // checked below can only come from disk.
        CDBUser user(dir.path());
        ASSERT_EQ(user.OpenUser(999999), 0);
        user.SetBirthday(1941, 12, 8);
        user.SetSex(1);
        ASSERT_EQ(user.SaveUser(), 0);
    }
    CDBUser again(dir.path());
    ASSERT_EQ(again.OpenUser(999999), 0);
    EXPECT_EQ(again.State, CDBUser::FileState::Read);
    EXPECT_EQ(again.BirthYear(), 1941);
    EXPECT_EQ(again.BirthMonth(), 12);
    EXPECT_EQ(again.BirthDay(), 8);
    EXPECT_EQ(again.Sex(), 1);
}

TEST_F(FileStore, SaveWithoutUserIsRefused) {
    CDBUser user(dir.path());
    EXPECT_EQ(user.SaveUser(), -1);
    EXPECT_EQ(user.AddResult(1, 0, 10, 0, 0, 0, 0), -1);
    // Starts at a value other than 0, so the check below shows that ReadResults sets the total
    // even when it refuses.
    int total = 7;
    EXPECT_EQ(user.ReadResults(1, 0, 1, nullptr, &total), -1);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(user.DeleteResultFile(1), -1);
}

// Damaged files: read as far as they go, reported, and kept aside when the
// profile is saved over them.
struct DamagedCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores, and which must be unique within the suite.
    const char* name;
    std::string bytes;
    // Whether the birth year is still taken from the damaged bytes: 1950 if so, 0 if not.
    bool profileTaken;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test.
class DamagedUserFile : public FileStore, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedUserFile, IsReportedUntouchedAndKeptOnSave) {
    const DamagedCase& c = GetParam();
    WriteAll(UserFile(), c.bytes);
    CDBUser user(dir.path());
    // A damaged file still opens with 0, so the return value alone does not reveal it; State and
    // Problem do.
    ASSERT_EQ(user.OpenUser(999999), 0);
    EXPECT_EQ(user.State, CDBUser::FileState::Damaged);
    EXPECT_FALSE(user.Problem.empty());
    // Has to be compared before SaveUser, which replaces the file with a complete one and leaves
    // the old bytes at DamagedCopyPath.
    EXPECT_EQ(ReadAll(UserFile()), c.bytes) << "opening must not rewrite the file";
    EXPECT_EQ(user.BirthYear(), c.profileTaken ? 1950 : 0);

    user.SetSex(1);
    ASSERT_EQ(user.SaveUser(), 0);
    EXPECT_EQ(ReadAll(UserFile()).size(), 2863u);
    ASSERT_FALSE(user.DamagedCopyPath.empty());
    EXPECT_EQ(ReadAll(user.DamagedCopyPath), c.bytes);
}

// ShortHeader stops at 100 bytes, beyond the year at 44, so the year is taken. OtherFormat has a
// full header, but its format 2 rules out the whole profile. CutInABlock announces two blocks and
// holds 12 bytes of a first one that should have 28. BlockSizeBelowHead states a size of 3, less
// than the 8-byte head itself, so the size cannot be used to find the body or the next block.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedUserFile,
    ::testing::Values(DamagedCase{"Empty", std::string(), false},
                      DamagedCase{"ShortHeader", Header(1, 1950, 14).substr(0, 100), true},
                      DamagedCase{"OtherFormat", Header(2, 1950, 14), false},
                      DamagedCase{"CutInABlock",
                                  Header(1, 1950, 2) + Block(1, 1, 10, 1, 'a').substr(0, 12), true},
                      DamagedCase{"BlockSizeBelowHead",
                                  Header(1, 1950, 1) + U16(1) + U16(3) + "abcd", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileStore, BlocksAreMatchedByTheirWholeHead) {
    // Out of order, an unknown training, a known one with other counts, and one of a wrong size.
    const std::string file = Header(1, 1950, 5) + Block(99, 1, 3, 1, 'x') +
                             Block(2, 1, 10, 10, 'm') + Block(1, 1, 9, 1, 'q') +
                             Block(11, 1, 10, 1, 'w', 4) + Block(1, 1, 10, 1, 'c');
    // Training 1 occurs twice. The 'q' block has 9 levels where the template has 10 and is passed
    // over, so the later 'c' block supplies the body. Training 11 has the right counts but 32
    // bytes instead of 28, and its body stays zero.
    WriteAll(UserFile(), file);
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    EXPECT_EQ(user.State, CDBUser::FileState::Read);
    // Skips the 8-byte head. Blocks follows the order of the templates, not that of the file, and
    // its index is not the TrainingID: training 11 sits at index 9.
    auto body = [&](int i) {
        const auto& bytes = user.Blocks[static_cast<size_t>(i)]->Bytes;
        return std::string(bytes.begin() + 8, bytes.end());
    };
    EXPECT_EQ(body(0), std::string(20, 'c'));   // Click123
    EXPECT_EQ(body(1), std::string(110, 'm'));  // MaruKazoe
    EXPECT_EQ(body(9), std::string(20, '\0'));  // ZukeiNext: its block had another size
    // The count in memory is already 14 and not the 5 read from the file, in step with the blocks
    // held.
    EXPECT_EQ(Get16(std::string(reinterpret_cast<const char*>(user.Header.data()), 1028), 1026),
              14);
}

TEST_F(FileStore, BlockCountZeroReadsNoBlocksAndSaveWritesFourteen) {
    WriteAll(UserFile(), Header(1, 1950, 0));
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    EXPECT_EQ(user.State, CDBUser::FileState::Read);
    // A header announcing no blocks counts as whole, not damaged. Saving adds the 14 blocks and
    // keeps the year that was read.
    ASSERT_EQ(user.SaveUser(), 0);
    const std::string b = ReadAll(UserFile());
    EXPECT_EQ(b.size(), 2863u);
    EXPECT_EQ(Get16(b, 1026), 14);
    EXPECT_EQ(Get16(b, 44), 1950);
}

TEST_F(FileStore, UnreadableUserFileFailsWithoutBeingReplaced) {
    // A directory where the file should be: opening works, reading does not.
    std::filesystem::create_directories(UserFile());
    CDBUser user(dir.path());
    // Unlike damaged content, which opens with 0, a file that cannot be read at all makes OpenUser
    // return an error.
    EXPECT_NE(user.OpenUser(999999), 0);
    EXPECT_TRUE(std::filesystem::is_directory(UserFile()));
}

TEST_F(FileStore, ResultsAppendReadAndDelete) {
    // Fixes the wall clock, so that the time stored in the records can be compared exactly.
    platform::ScopedFakeClock clock(0, QDateTime::fromSecsSinceEpoch(1700000000));
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    // Score and elapsed time depend on i, so a record read back shows its position: record 4 has
    // score 40 and 1004 ms.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(user.AddResult(6, static_cast<uint16_t>(10 * i), 1000u + i, 5, 3, 9, 0), 0);
    const std::string raw = ReadAll(dir.path() + "/data/999999/SE999999_0006.dat");
    // The file is nothing but 32-byte records, without a header: 5 × 32 = 160 bytes.
    ASSERT_EQ(raw.size(), 5u * 32);
    EXPECT_EQ(Get16(raw, 0), 1);
    // The fields end at byte 21; the remaining ten bytes of a record are written as zeros.
    EXPECT_EQ(raw.substr(22, 10), std::string(10, '\0'));

    SeisekiRecord rec[3];
    int total = 0;
    // Asking for 0 records returns 0 but still reports the total, which gives the count without
    // reading any record out.
    EXPECT_EQ(user.ReadResults(6, 0, 0, rec, &total), 0);
    EXPECT_EQ(total, 5);
    // The return value is the number of records filled in. Starting at record 3 of 5 leaves 5 - 3
    // = 2, so rec[0] is record 3 with score 30 and rec[2] is not checked.
    ASSERT_EQ(user.ReadResults(6, 3, 3, rec, &total), 2);  // only two left from record 3
    EXPECT_EQ(rec[0].Score, 30);
    EXPECT_EQ(rec[1].ElapsedMs, 1004u);
    EXPECT_EQ(rec[1].Time, 1700000000u);
    EXPECT_EQ(rec[1].TrainingID, 6);
    EXPECT_EQ(rec[1].Kind, 5);
    EXPECT_EQ(rec[1].Level, 3);
    EXPECT_EQ(rec[1].Speed, 9);

    EXPECT_EQ(user.ReadResults(2, 0, 3, rec, &total), 0);
    EXPECT_EQ(total, 0) << "a training without a file has no records";

    EXPECT_EQ(user.DeleteAllResults(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/data/999999/SE999999_0006.dat"));
    EXPECT_EQ(user.DeleteAllResults(), 0) << "nothing left to delete is still success";
}

// A results file cut inside its last record (a crash mid-write), at every
// byte of the record: the whole records read, the cut is counted and reading
// changes nothing; the next run saved starts on a record's boundary and reads
// whole, the cut bytes kept before it. The cut record is taken for a run only
// when all its fields (bytes 0 to 21) were written, and then for its own.
TEST_F(FileStore, ACutLastRecordIsCountedKeptAndTheNextRunReadsWhole) {
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    const std::string path = dir.path() + "/data/999999/SE999999_0001.dat";
    for (int cut = 1; cut < SeisekiRecord::Size; ++cut) {
        SCOPED_TRACE(cut);
        // Begins each round with no file, so the two results added next make exactly 64 bytes,
        // whatever the previous round left.
        std::filesystem::remove(path);
        ASSERT_EQ(user.AddResult(1, 0, 111, 0, 0, 0, 0), 0);
        // 70000 does not fit in 16 bits, so the comparison further down also covers the upper
        // bytes of the elapsed time.
        ASSERT_EQ(user.AddResult(1, 0, 70000, 0, 9, 0, 0), 0);
        const std::string two = ReadAll(path);
        ASSERT_EQ(two.size(), 64u);
        const std::string torn = two.substr(0, 32 + static_cast<size_t>(cut));
        WriteAll(path, torn);

        SeisekiRecord rec[3];
        int total = 0;
        ASSERT_EQ(user.ReadResults(1, 0, 3, rec, &total), 1);
        EXPECT_EQ(total, 1);
        EXPECT_EQ(user.CutBytes, cut);
        EXPECT_EQ(rec[0].ElapsedMs, 111u);
        EXPECT_EQ(ReadAll(path), torn) << "reading changes nothing";

        ASSERT_EQ(user.AddResult(1, 0, 222, 0, 4, 0, 0), 0);
        const std::string after = ReadAll(path);
        // The cut record is filled up to 32 bytes before the new one is added. With cut = 20 the
        // file has 52 bytes, gains 12 to reach 64, and ends at 96.
        ASSERT_EQ(after.size(), 96u);
        EXPECT_EQ(after.substr(0, torn.size()), torn) << "the cut bytes stay";
        // The filled-up record is returned as one of the three, so a caller has to use
        // IsPlausibleRun to tell it from a real run.
        ASSERT_EQ(user.ReadResults(1, 0, 3, rec, &total), 3);
        EXPECT_EQ(user.CutBytes, 0);
        EXPECT_EQ(rec[2].ElapsedMs, 222u);
        EXPECT_EQ(rec[2].Level, 4);
        EXPECT_TRUE(holm::IsPlausibleRun(rec[2], 1));
        // The boundary is exact: at 21 bytes the last byte of the fields is lost and the record is
        // refused, at 22 it is accepted.
        EXPECT_EQ(holm::IsPlausibleRun(rec[1], 1), cut >= 22);
        if (cut >= 22) {
            EXPECT_EQ(rec[1].ElapsedMs, 70000u);
            EXPECT_EQ(rec[1].Level, 9);
        }
    }
}

TEST_F(FileStore, AppendRecreatesARemovedUserDirectory) {
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    // The user stays open in memory while the folders vanish, so AddResult has to make them again
    // before it can write.
    std::filesystem::remove_all(dir.path() + "/data");
    EXPECT_EQ(user.AddResult(10, 70, 5000, 0, 2, 0, 0), 0);
    EXPECT_EQ(ReadAll(dir.path() + "/data/999999/SE999999_0010.dat").size(), 32u);
}

TEST_F(FileStore, OpenAllLoadsEverythingOrNamesTheFirstFailure) {
    ASSERT_TRUE(dir.ok());
    {
        holm::CDBMain main;
        // Fails for want of content, yet the user file exists afterwards: the profile is opened
        // before kotowaza, and the failure does not undo it.
        EXPECT_NE(main.OpenAll(), 0);
        EXPECT_EQ(main.FailedStep, "kotowaza");
        EXPECT_TRUE(std::filesystem::exists("data/999999/US999999.dat"));
    }
    dir.InstallContent();
    {
        holm::CDBMain main;
        EXPECT_EQ(main.OpenAll(), 0) << main.FailedStep;
        EXPECT_EQ(main.Reibun.Count, 2);
    }
    // The other content stays in place, so the loading gets past kotowaza this time and FailedStep
    // names the later step.
    std::filesystem::remove("sysdata/dokusyo/index.txt");
    holm::CDBMain main;
    EXPECT_NE(main.OpenAll(), 0);
    EXPECT_EQ(main.FailedStep, "dokusyo");
}

TEST_F(FileStore, UserAndResultFilesAreTheOwnersOnly) {
    // Under this mask ordinary creation would leave files at 0644 and folders at 0755, so the
    // stricter modes expected below must come from the code itself. The mask belongs to the whole
    // process and is put back before the checks.
    const mode_t old = umask(022);
    CDBUser user(dir.path());
    ASSERT_EQ(user.OpenUser(999999), 0);
    ASSERT_EQ(user.SaveUser(), 0);
    ASSERT_EQ(user.AddResult(6, 10, 1000, 5, 3, 9, 0), 0);
    umask(old);
    const struct {
        std::string path;
        mode_t mode;
    } expected[] = {
        {dir.path() + "/data/999999", 0700},
        {UserFile(), 0600},
        {dir.path() + "/data/999999/SE999999_0006.dat", 0600},
    };
    for (const auto& e : expected) {
        struct stat st {};
        ASSERT_EQ(stat(e.path.c_str(), &st), 0) << e.path;
        // st_mode also holds the file type; the mask leaves the permission bits.
        EXPECT_EQ(st.st_mode & 0777, e.mode) << e.path;
    }
}

// The program itself, started from a folder that is not its own.
TEST(HolmProgram, KeepsItsDataBesideTheProgramWhereverItIsStarted) {
    namespace fs = std::filesystem;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    const fs::path prog = root / "prog", elsewhere = root / "elsewhere";
    fs::create_directories(prog);
    fs::create_directories(elsewhere);
    fs::create_directories(root / "locks");
    // The program runs from a copy, so the folder beside it belongs to this test and can be filled
    // or blocked at will.
    fs::copy_file(SOLVANE_HOLM_PROGRAM, prog / "HOLM");

    // Runs until the user file appears at want (or the program gives up).
    auto startsAndWrites = [&](const fs::path& want, const fs::path& setting = {}) {
        QProcess p;
        p.setProgram(QString::fromStdString((prog / "HOLM").string()));
        p.setWorkingDirectory(QString::fromStdString(elsewhere.string()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A lock folder of its own keeps this run from meeting the lock of a trainer running
        // elsewhere on the machine.
        env.insert("SOLVANE_LOCK_DIR", QString::fromStdString((root / "locks").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((root / "xdg").string()));
        // A value inherited from the tester's environment would decide the data folder, so it is
        // removed and set again only for the case that passes one.
        env.remove("SOLVANE_HOLM_DATA");
        if (!setting.empty()) env.insert("SOLVANE_HOLM_DATA", QString::fromStdString(setting));
        p.setProcessEnvironment(env);
        p.start();
        if (!p.waitForStarted(30000)) return false;
        QDeadlineTimer bound(60000);
        // Ends when the file appears, when the program exits or after 60 seconds.
        // waitForFinished(50) serves as the pause between looks and notices an exit at once.
        while (!fs::exists(want) && p.state() == QProcess::Running && !bound.hasExpired())
            p.waitForFinished(50);
        const bool written = fs::exists(want);
        p.kill();
        // The process must be gone before the lambda returns, since the next call starts the same
        // program with the same lock folder.
        p.waitForFinished(30000);
        return written;
    };

    EXPECT_TRUE(startsAndWrites(prog / "data/999999/US999999.dat"));
    std::error_code noFile;
    // With an error code, file_size returns a huge value for a missing file instead of throwing,
    // so the comparison simply fails.
    EXPECT_EQ(fs::file_size(prog / "data/999999/US999999.dat", noFile), 2863u);
    EXPECT_FALSE(fs::exists(elsewhere / "data"));

    // No usable data folder beside the program: the user's own, for the user alone.
    fs::remove_all(prog / "data");
    { std::ofstream(prog / "data") << "not a folder"; }
    const fs::path own = root / "xdg/solvane/holm";
    // A plain file named data now stands where the folder would go, so the program has to fall
    // back to the folder under XDG_DATA_HOME.
    EXPECT_TRUE(startsAndWrites(own / "data/999999/US999999.dat"));
    struct stat st {};
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(elsewhere / "data"));

    // The installation names the folder (scripts/run: var/holm/): made for the user alone.
    const fs::path var = root / "var/holm";
    // Neither var nor var/holm exists yet, so the program has to create the named folder itself,
    // and the mode checked next is its own doing.
    EXPECT_TRUE(startsAndWrites(var / "data/999999/US999999.dat", var));
    ASSERT_EQ(stat(var.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(elsewhere / "data"));
}

// Without a lock it can use, the trainer does not start, as the client does not, and says which
// folder and why, never that it runs already.
TEST(HolmProgram, AnUnusableLockFolderIsToldAndNothingStarts) {
    namespace fs = std::filesystem;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    const fs::path locks = root / "locks", boxes = root / "boxes.txt";
    fs::create_directories(locks);
    // Write permission for all accounts is what makes the folder unusable. It is set explicitly
    // because the umask may have narrowed the mode at creation.
    fs::permissions(locks, fs::perms::all);
    QProcess p;
    p.setProgram(SOLVANE_HOLM_PROGRAM);
    p.setWorkingDirectory(QString::fromStdString(root.string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SOLVANE_LOCK_DIR", QString::fromStdString(locks.string()));
    // Names a folder that does not exist yet, so its absence at the end shows that the program
    // stopped before it touched its data.
    env.insert("SOLVANE_HOLM_DATA", QString::fromStdString((root / "holm").string()));
    // The program writes its message boxes to this file, which lets the test read their text after
    // the process has ended.
    env.insert("SOLVANE_MESSAGE_BOX_LOG", QString::fromStdString(boxes.string()));
    p.setProcessEnvironment(env);
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString told = QString::fromUtf8(ReadAll(boxes.string()));
    EXPECT_TRUE(told.contains(QString::fromStdString("「" + locks.string() + "」")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("他のアカウントも書き込める"))) << told.toStdString();
    // The text for a second instance would send the person looking for a running trainer, while
    // the real cause is the folder.
    EXPECT_FALSE(told.contains(QStringLiteral("二重起動"))) << told.toStdString();
    EXPECT_FALSE(fs::exists(root / "holm")) << "nothing was started";
}

// The program itself: without its content folder it ends after the fatal box
// (code 1) and frees its lock, so the next start, with one bad byte in a
// content file, names that file and runs.
TEST(HolmProgram, EndsAfterTheFatalBoxAndTheNextStartRuns) {
    namespace fs = std::filesystem;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    // The content is looked for in the working folder, as the path in the box shows, while the
    // data goes beside the program; hence two separate folders.
    const fs::path work = root / "work", boxes = root / "boxes.txt";
    fs::create_directories(work);
    fs::create_directories(root / "prog");
    fs::copy_file(SOLVANE_HOLM_PROGRAM, root / "prog/HOLM");  // its data goes beside it
    QProcess p;
    p.setProgram(QString::fromStdString((root / "prog/HOLM").string()));
    p.setWorkingDirectory(QString::fromStdString(work.string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SOLVANE_LOCK_DIR", QString::fromStdString((root / "locks").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((root / "xdg").string()));
    env.insert("SOLVANE_MESSAGE_BOX_LOG", QString::fromStdString(boxes.string()));
    // Stays with p, so the second start below runs with the same lock folder and the same box log.
    p.setProcessEnvironment(env);

    p.start();
    ASSERT_TRUE(p.waitForFinished(60000)) << "still running after its fatal box";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString told = QString::fromUtf8(ReadAll(boxes.string()));
    EXPECT_TRUE(told.startsWith(QStringLiteral("致命的エラー\tアプリケーションが壊れています。")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString((work / "sysdata/").string())))
        << told.toStdString();

    fs::copy(fs::path(SOLVANE_RESOURCES_DIR) / "sysdata", work / "sysdata",
             fs::copy_options::recursive);
    for (const char* sub : {"sysdata/reibun", "sysdata/dokusyo"})
        WriteAll((work / sub / "index.txt").string(), "t\r\n\r\n1.txt\r\n\r\n");
    std::string words = ReadAll((work / "sysdata/word3.txt").string());
    // 0x81 opens a two-byte character in Shift_JIS, but the carriage return after it cannot be a
    // second byte, so the first line ends in half a character. insert throws if no line end is
    // found.
    words.insert(words.find("\r\n"), 1, '\x81');  // a lead byte before the line end
    WriteAll((work / "sysdata/word3.txt").string(), words);
    // Without this the box of the first start could be mistaken for output of the second.
    fs::remove(boxes);

    p.start();
    ASSERT_TRUE(p.waitForStarted(30000));
    // The box's line may be read while it is still being written: waited for whole.
    const QString damaged = QString::fromStdString((work / "sysdata/word3.txt").string());
    QDeadlineTimer bound(60000);
    QString warned;
    while (p.state() == QProcess::Running && !bound.hasExpired()) {
        warned = QString::fromUtf8(ReadAll(boxes.string()));
        if (warned.contains(damaged) && warned.endsWith(u'\n')) break;
        p.waitForFinished(50);
    }
    // Still running also shows that the first process, which ended by itself, left no lock in the
    // way.
    EXPECT_EQ(p.state(), QProcess::Running) << "the start is not refused";
    EXPECT_TRUE(warned.contains(damaged)) << warned.toStdString();
    EXPECT_FALSE(warned.contains(QStringLiteral("二重起動")));
    p.kill();
    p.waitForFinished(30000);
}
