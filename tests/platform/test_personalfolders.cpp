// Every writer of personal data of the programs, and the lock and state folders, with a folder
// on the path that another account may change: each refuses, and the folder is named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "backup/_formmain.h"
#include "manager/exchange/Userdataexchange.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/SafeFolder.h"
#include "report/Bandreport.h"
#include "tests/platform/TempDir.h"

namespace {

// The common result of the different writers. An empty shown means success or a writer that passes
// no text on, and the check of the wording is then skipped.
struct Written {
    bool ok = false;
    std::string shown;  // what the writer's caller is given to show, when it is given a text
};

// A one-page report, as the manager's are.
struct OnePage {
    report::TQuickRep rep;
    // The band and both callbacks are set before Prepare, which lays out the single row they
    // describe.
    OnePage() {
        rep.AddBand(report::BandType::Detail, "Detail", 40);
        rep.RowCount = [] { return 1; };
        rep.SetRow = [](int) {};
        rep.Prepare();
    }
};

}  // namespace

// Runs each writer twice over: first below a good parent, to prove it can write at all, then below
// a spoilt one, so a failure there can be laid to the parent.
TEST(PersonalDataFolders, EveryWriterRefusesAFolderAnotherAccountMayChangeOnTheWay) {
    TempDir dir;
    const std::string hostile = dir.file("shared");
    // Stays the account's own with mode 0700 throughout. Only its parent is spoilt, so a writer
    // that judged just the last folder would wrongly go ahead.
    const std::string mine = hostile + "/mine";
    std::filesystem::create_directories(mine);
    ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
    const QString qmine = QString::fromStdString(mine);

    const struct {
        const char* writer;
        std::function<Written()> write;
    } writers[] = {
        {"a dump",
         [&] {
             backup::CToolCommand c;
             // echo plays the dump program: it prints one word and exits with 0, so a nonzero code
             // comes from RunDump and not from the command.
             c.program = QStringLiteral("/bin/echo");
             c.arguments = {QStringLiteral("dump")};
             c.workingDirectory = qmine;
             c.outputFile = qmine + QStringLiteral("/ZENT20260101090000.backup");
             std::string reason;
             const int code = backup::RunDump(c, nullptr, &reason);
             return Written{code == 0, reason};
         }},
        {"an exchange file",
         [&] {
             manager::CUserDataExchange x;
             const bool ok = x.OpenWrite(mine + "/user.dat", {});
             // Only a file that was opened is closed; after a refusal there is nothing to finish.
             if (ok) x.CloseWrite();
             return Written{ok, {}};
         }},
        {"a report PDF",
         [&] {
             OnePage page;
             QPrinter pdf(QPrinter::HighResolution);
             pdf.setOutputFormat(QPrinter::PdfFormat);
             pdf.setOutputFileName(qmine + QStringLiteral("/karte.pdf"));
             QString failure;
             const bool ok = page.rep.Print(pdf, &failure);
             // The failure text is not passed on, so this writer is judged by its result and the
             // recorded refusal.
             return Written{ok, {}};
         }},
        {"the whole-file writer of CSV exports and the trainer's files",
         [&] {
             int error = 0;
             const bool ok = platform::WriteFileAtomic(mine + "/history.csv", "a,b\r\n",
                                                       platform::FileMode::Private, &error);
             return Written{ok, ok ? std::string() : platform::FileErrorReason(error)};
         }},
        {"the lock folder",
         [&] {
             setenv("SOLVANE_LOCK_DIR", (mine + "/locks").c_str(), 1);
             platform::NamedMutex m("Tessaly Solvane");
             const bool ok = m.Acquire();
             // Unset again at once, as the state folder case below needs this variable absent.
             unsetenv("SOLVANE_LOCK_DIR");
             return Written{ok, ok ? std::string() : m.RefusalText()};
         }},
        {"the state folder (no runtime folder, as after su)",
         [&] {
             const std::string runtime =
                 std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
             // The runtime folder would be used before the state folder, so it has to go for
             // XDG_STATE_HOME to count.
             unsetenv("XDG_RUNTIME_DIR");
             setenv("XDG_STATE_HOME", (mine + "/state").c_str(), 1);
             platform::NamedMutex m("Tessaly Solvane Manager");
             const bool ok = m.Acquire();
             unsetenv("XDG_STATE_HOME");
             if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
             return Written{ok, ok ? std::string() : m.RefusalText()};
         }},
    };
    const char* lockDir = std::getenv("SOLVANE_LOCK_DIR");
    const std::string savedLockDir = lockDir ? lockDir : "";
    unsetenv("SOLVANE_LOCK_DIR");

    // A folder of one's own on a safe path: every writer writes.
    ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    for (const auto& w : writers) EXPECT_TRUE(w.write().ok) << w.writer;
    // Clears what the good run wrote: the later check that nothing was written needs an empty
    // folder.
    std::filesystem::remove_all(mine);
    std::filesystem::create_directories(mine);
    ASSERT_EQ(chmod(mine.c_str(), 0700), 0);

    const struct {
        const char* what;
        std::function<void()> make;
    } hostiles[] = {
        {"writable by others", [&] { ASSERT_EQ(chmod(hostile.c_str(), 0777), 0); }},
        {"another account's",
         [&] { ASSERT_EQ(chown(hostile.c_str(), 65534, 65534), 0); }},  // as root
    };
    for (const auto& h : hostiles) {
        // Giving a folder to another account takes root, so this case is passed over otherwise.
        if (std::string(h.what) == "another account's" && geteuid() != 0) continue;
        h.make();
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(h.what) + ": " + w.writer);
            // Empties the record first, or a refusal left by the previous writer would satisfy the
            // check below.
            platform::SetLastFolderRefusal({});
            const Written r = w.write();
            EXPECT_FALSE(r.ok);
            // The folder named must be the spoilt parent, not mine or the file: that is the one
            // the user has to put right.
            EXPECT_EQ(platform::LastFolderRefusal().Folder, hostile) << "judged by the rule";
            if (!r.shown.empty()) {
                EXPECT_NE(r.shown.find("「" + hostile + "」"), std::string::npos) << r.shown;
            }
            EXPECT_TRUE(std::filesystem::is_empty(mine)) << "nothing written";
        }
        // Undoes owner and mode whichever of them was changed, so the next case starts from a good
        // parent and differs in one thing.
        ASSERT_EQ(chown(hostile.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(hostile.c_str(), 0700), 0);
    }
    if (!savedLockDir.empty()) setenv("SOLVANE_LOCK_DIR", savedLockDir.c_str(), 1);
}
