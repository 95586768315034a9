// Clock, colours, fonts, message-box seam, registry, sound, processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/DisplayRotation.h"
#include "platform/FontSmoothing.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "tests/platform/TempDir.h"
#include "tests/support/SaveDialogDriver.h"

using namespace platform;

TEST(Clock, FakeTickWrapsLikeTheRealCounter) {
    // The tick starts 16 ms before the 32-bit counter wraps, and the local time one second before
    // a new month.
    ScopedFakeClock clock(0xFFFFFFF0u, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    const uint32_t start = TickCount();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    // Moves both clocks: 0xFFFFFFF0 + 0x20 wraps to 0x10, and the local time gains the same 32 ms.
    clock.advance(0x20);
    EXPECT_EQ(TickCount(), 0x10u);
    EXPECT_EQ(TickCount() - start, 0x20u);  // elapsed time survives the wrap
    EXPECT_EQ(LocalNow(), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 32)));
    // 32 + 968 makes a full second, which carries the date from 31 March into 1 April.
    clock.advance(968);
    EXPECT_EQ(LocalNow(), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    clock.setNow(QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
    EXPECT_EQ(LocalNow().date(), QDate(2025, 1, 2));
}

TEST(Clock, RealSourcesComeBackAfterTheFake) {
    { ScopedFakeClock clock(5); }
    // The fake clock's scope has ended above, so these ticks come from the real source.
    const uint32_t a = TickCount();
    const uint32_t b = TickCount();
    EXPECT_LT(b - a, 1000u);  // monotonic: never jumps backwards (which would wrap huge)
    EXPECT_LE(std::abs(LocalNow().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Colors, ComponentOrderIsBlueGreenRed) {
    EXPECT_EQ(FromTColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(FromTColor(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(FromTColor(clYellow), QColor(255, 255, 0));
    EXPECT_EQ(FromTColor(clAqua), QColor(0, 255, 255));
    EXPECT_EQ(FromTColor(clNavy), QColor(0, 0, 128));
    // The lowest byte is red: 0x00336699 splits into blue 0x33, green 0x66 and red 0x99.
    EXPECT_EQ(FromTColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(ToTColor(QColor(0x99, 0x66, 0x33)), 0x00336699u);
    EXPECT_EQ(ToTColor(FromTColor(clBtnFace)), clBtnFace);
}

TEST(Fonts, JapaneseNamesMapToInstalledFamilies) {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"}) {
        const QString mapped = MapFontName(QString::fromUtf8(name));
        SCOPED_TRACE(name);
        // Qt silently substitutes another font for a family that is not installed, so the mapped
        // name itself is looked up.
        EXPECT_TRUE(families.contains(mapped)) << mapped.toStdString();
    }
    // The fixed-width and the proportional face must not fall together into one family.
    EXPECT_NE(MapFontName(QStringLiteral("ＭＳ ゴシック")),
              MapFontName(QStringLiteral("ＭＳ Ｐゴシック")));
    bool vertical = false;
    // A leading @ asks for vertical writing. It is taken off before the mapping and reported
    // through the flag.
    EXPECT_EQ(MapFontName(QStringLiteral("@ＭＳ 明朝"), &vertical),
              MapFontName(QStringLiteral("ＭＳ 明朝")));
    EXPECT_TRUE(vertical);
    // The flag is still true from the call above, so this also shows that a name without @ clears
    // it. A name with no mapping passes through unchanged.
    EXPECT_EQ(MapFontName(QStringLiteral("Arial"), &vertical), QStringLiteral("Arial"));
    EXPECT_FALSE(vertical);

    const QFont f = MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), 12, true);
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.bold());
    // A negative size is a height in pixels, a positive one is in points: -16 gives 16 pixels, 12
    // above gives 12 points.
    EXPECT_EQ(MakeFont(QStringLiteral("ＭＳ ゴシック"), -16).pixelSize(), 16);
}

TEST(MessageBoxSeam, RecorderRecordsAndAnswers) {
    {
        ScopedMessageBoxRecorder rec;
        // With no answer queued, the recorder returns the default button, here the first one.
        EXPECT_EQ(ShowMessageBox(nullptr, "保存しますか？", "確認", MsgIcon::Question,
                                 MsgButtons::YesNoCancel),
                  MsgResult::Yes);
        // A queued answer serves one box only; the third box is back to its default, Ok.
        rec.QueueAnswer(MsgResult::Cancel);
        EXPECT_EQ(ShowMessageBox(nullptr, "t2", "c2", MsgIcon::Warning, MsgButtons::OkCancel),
                  MsgResult::Cancel);
        EXPECT_EQ(ShowMessageBox(nullptr, "t3", "c3", MsgIcon::Error, MsgButtons::OkCancel),
                  MsgResult::Ok);
        ASSERT_EQ(rec.Count(), 3u);
        EXPECT_EQ(rec.Boxes()[0].text, QStringLiteral("保存しますか？"));
        EXPECT_EQ(rec.Boxes()[0].caption, QStringLiteral("確認"));
        EXPECT_EQ(rec.Boxes()[0].icon, MsgIcon::Question);
        EXPECT_EQ(rec.Boxes()[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(rec.Last().text, "t3");
    }
    {
        ScopedFileDialogAnswers files;
        files.QueueAnswer("/tmp/a.dat");
        EXPECT_EQ(GetOpenFileName(nullptr, "開く", "/tmp", "*.dat"), "/tmp/a.dat");
        // The single queued name was used up by the open dialog. An empty queue acts as a
        // cancelled dialog, and Calls() counts that call too.
        EXPECT_EQ(GetSaveFileName(nullptr, "保存", "/tmp", "*.dat"), QString());  // cancelled
        EXPECT_EQ(files.Calls(), 2);
    }
}

TEST(SaveDialog, TheDefaultSuffixIsAddedBeforeTheReplaceQuestion) {
    const struct {
        // Only a dot in the last path component counts as a suffix, so "/d.x/a" still gets ".csv".
        // An empty name stays empty, so a cancelled dialog does not turn into a file called
        // ".csv".
        const char* name;
        const char* suffix;
        const char* completed;
    } names[] = {{"/d/a", "csv", "/d/a.csv"},
                 {"/d/a.txt", "csv", "/d/a.txt"},
                 {"/d.x/a", "csv", "/d.x/a.csv"},
                 {"/d/a", "", "/d/a"},
                 {"", "csv", ""}};
    for (const auto& n : names)
        EXPECT_EQ(WithDefaultSuffix(n.name, n.suffix), QString(n.completed)) << n.name;

    TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // This file is what makes the dialog ask its replace question.
    ASSERT_TRUE(WriteFileAtomic(dir.file("out.csv"), "keep"));
    // the real dialog: a name typed without its suffix meets the existing file
    auto run = solvane::test::DriveNextSaveDialog(folder + "/out");
    // The driver has to be set up before this call, which runs the dialog and returns only once it
    // is closed. Without a Yes to the question, the result is empty.
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", folder, "CSV (*.csv)", "csv"), QString());
    EXPECT_TRUE(run->dialogSeen);
    // The typed name was "out"; a question about "out.csv" shows that the suffix was added before
    // the check for an existing file.
    EXPECT_TRUE(run->question.contains("out.csv")) << run->question.toStdString();
    run = solvane::test::DriveNextSaveDialog(folder + "/out", QMessageBox::Yes);
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", folder, "CSV (*.csv)", "csv"), folder + "/out.csv");
    run = solvane::test::DriveNextSaveDialog(folder + "/fresh");
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", folder, "CSV (*.csv)", "csv"),
              folder + "/fresh.csv");
    // Nothing is called fresh.csv yet, so the name is accepted without a question.
    EXPECT_TRUE(run->question.isEmpty());

    // a test's answers are completed as the dialog completes them
    ScopedFileDialogAnswers files;
    files.QueueAnswer("/tmp/x");
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", "/tmp", "*.csv", "csv"), "/tmp/x.csv");
}

TEST(RegistryStore, ReadsWhatWasWrittenAndMissingIsEmpty) {
    TempDir dir;
    const std::string file = dir.file("registry.ini");
    // Must come before the first Registry call, so that the test works on its own file in the
    // temporary folder.
    setenv("SOLVANE_REGISTRY_FILE", file.c_str(), 1);
    const std::string key =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\PostgreSQL\\Installations\\postgresql-15";
    // The store file does not exist yet; that reads as a missing value.
    EXPECT_FALSE(Registry::Read(key, "Base Directory").has_value());
    ASSERT_TRUE(Registry::Write(key, "Base Directory", "/usr/lib/postgresql/15"));
    ASSERT_TRUE(Registry::Write(key, "Empty", ""));
    // Value names match in any case.
    EXPECT_EQ(Registry::Read(key, "base directory"),
              std::optional<std::string>("/usr/lib/postgresql/15"));
    // A stored empty string stays distinct from a missing value, which has no value at all.
    EXPECT_EQ(Registry::Read(key, "Empty"), std::optional<std::string>(""));
    EXPECT_FALSE(Registry::Read(key + "\\Other", "Base Directory").has_value());
    unsetenv("SOLVANE_REGISTRY_FILE");
}

TEST(SoundPlayerTest, MissingFileFailsAndPlayingIsSilentWithoutDevice) {
    SoundPlayer none;
    EXPECT_FALSE(none.Load("/nonexistent/seikai.wav"));
    none.Play();  // nothing loaded: no effect, no crash

    // A tiny valid WAV: 8 kHz mono 8-bit, 80 samples.
    TempDir dir;
    std::string wav = "RIFF";
    // Writes the low byte first, as WAV needs, whatever the byte order of the machine.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [&](uint16_t v) {
        wav += char(v & 0xFF);
        wav += char(v >> 8);
    };
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
    // data chunk's header and 80 samples.
    le32(36 + 80);
    wav += "WAVEfmt ";
    le32(16);
    // From here: PCM format, one channel, 8000 samples a second, 8000 bytes a second, one byte per
    // frame, 8 bits per sample. The byte rate and frame size follow from the others and must
    // change with them.
    le16(1);
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    wav += "data";
    le32(80);
    // Unsigned 8-bit samples have their zero level at 0x80, so this is silence.
    wav += std::string(80, char(0x80));
    ASSERT_TRUE(WriteFileAtomic(dir.file("ok.wav"), wav));
    SoundPlayer p;
    EXPECT_TRUE(p.Load(QString::fromStdString(dir.file("ok.wav"))));
    p.Play();
    p.Stop();

    WavData parsed;
    ASSERT_TRUE(ParseWav(QByteArray::fromStdString(wav), parsed));
    EXPECT_EQ(parsed.sampleRate, 8000);
    EXPECT_EQ(parsed.samples.size(), 80);
    // A data chunk claiming more bytes than the file holds, and a compressed format.
    EXPECT_FALSE(ParseWav(QByteArray::fromStdString(wav.substr(0, wav.size() - 1)), parsed));
    std::string adpcm = wav;
    // Byte 20 is the low byte of the format tag, after the 12-byte RIFF header and the 8-byte
    // chunk header.
    adpcm[20] = 2;
    EXPECT_FALSE(ParseWav(QByteArray::fromStdString(adpcm), parsed));
}

TEST(ProcessStart, StartsByArgumentListAndReportsFailure) {
    QString error;
    // Each list entry reaches the program as one argument. No shell reads them, so the blank and
    // the semicolon have no special meaning.
    EXPECT_TRUE(StartProgram("/bin/true", {"a b", "; rm -rf /"}, &error));
    EXPECT_FALSE(StartProgram("/nonexistent/program", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(StartProgram("", {}, &error));
}

TEST(DesktopHolders, NeverChangeTheDesktop) {
    FontSmoothingHolder fs;
    // Enable reports success although nothing is altered, which is why Changed stays false
    // afterwards.
    EXPECT_TRUE(fs.Enable());
    fs.Restore();
    EXPECT_FALSE(fs.Changed());
    DisplayRotationHolder rot;
    EXPECT_EQ(rot.Current(), Orientation::Landscape);
    // Turning to another orientation is refused, while asking for the current one succeeds because
    // there is nothing to do.
    EXPECT_FALSE(rot.Rotate(Orientation::Portrait));
    EXPECT_TRUE(rot.Rotate(Orientation::Landscape));
    EXPECT_FALSE(rot.Changed());
}

// Secrets and personal data: 0600 files in 0700 folders, whatever the umask; lock files are the
// account's own.
TEST(FileModes, PrivateFilesAndLockFiles) {
    TempDir dir;
    // A fixed umask makes the expected modes independent of the account running the test: an
    // ordinary file gets 0666 less 022, which is 0644. It applies to the whole process, so the old
    // one is put back at the end.
    const mode_t old = umask(022);
    setenv("SOLVANE_REGISTRY_FILE", dir.file("registry.ini").c_str(), 1);
    ASSERT_TRUE(Registry::Write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup",
                                "RestoreCodeHash", "$argon2id$x"));
    unsetenv("SOLVANE_REGISTRY_FILE");
    // Both p and q are created by this call, and both must come out as 0700, not just the last
    // one.
    ASSERT_TRUE(MakeSurePathExists(dir.file("p/q/"), FileMode::Private));
    ASSERT_TRUE(WriteFileAtomic(dir.file("p/q/secret"), "x", FileMode::Private));
    ASSERT_TRUE(WriteFileAtomic(dir.file("shared.txt"), "x"));
    const char* oldLocks = std::getenv("SOLVANE_LOCK_DIR");
    // Copied because the setenv below may invalidate the text that getenv returned.
    const std::string savedLocks = oldLocks ? oldLocks : "";
    setenv("SOLVANE_LOCK_DIR", dir.file("locks").c_str(), 1);
    {
        // The mutex lives to the end of this block, so its lock file and folder are examined while
        // it is held.
        NamedMutex m("Tessaly Solvane");
        ASSERT_TRUE(m.Acquire());
        const struct {
            std::string path;
            mode_t mode;
        } expected[] = {
            {dir.file("registry.ini"), 0600}, {dir.file("p"), 0700},
            {dir.file("p/q"), 0700},          {dir.file("p/q/secret"), 0600},
            {dir.file("shared.txt"), 0644},   {m.LockFilePath(), 0600},
            {dir.file("locks"), 0700},
        };
        for (const auto& e : expected) {
            struct stat st {};
            ASSERT_EQ(stat(e.path.c_str(), &st), 0) << e.path;
            // The mask drops the file type bits and leaves the permissions.
            EXPECT_EQ(st.st_mode & 0777, e.mode) << e.path;
        }
    }
    // The pointer tells an unset variable from one set to an empty string; savedLocks is empty for
    // both.
    if (oldLocks)
        setenv("SOLVANE_LOCK_DIR", savedLocks.c_str(), 1);
    else
        unsetenv("SOLVANE_LOCK_DIR");
    umask(old);
}
