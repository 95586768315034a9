// What a start tells, and over which window: the boxes of a start stand over
// a window of HOLM's own, and a refused start names the program that runs.
#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <filesystem>

#include "HostFixture.h"
#include "platform/Application.h"
#include "platform/NamedMutex.h"
#include "standalone/Winmain.h"

using namespace holm;

namespace {

// A handler that notes, for each box, whether a window of HOLM's stood shown under it.
struct OwnerWatch {
    OwnerWatch() {
        platform::SetMessageBoxHandler(
            [this](const QString& text, const QString&, platform::MsgIcon, platform::MsgButtons) {
                QString under;
                for (QWidget* w : QApplication::topLevelWidgets())
                    // on the screen: its window shown, not only the widget marked visible
                    if (w->isVisible() && !w->isMinimized() && w->windowHandle() &&
                        w->windowHandle()->isVisible() &&
                        (w->objectName() == QStringLiteral("FormMain") ||
                         w->objectName() == QStringLiteral("FormStartBackdrop")))
                        under = w->objectName();
                seen.push_back({text, under});
                return platform::MsgResult::Ok;
            });
    }
    ~OwnerWatch() { platform::SetMessageBoxHandler({}); }
    std::vector<std::pair<QString, QString>> seen;  // text, the HOLM window shown under it
};

}  // namespace

// The boxes a start shows (here a damaged profile kept aside) come once the
// host window is shown, never before it over other programs; one box for
// the one cause.
TEST_F(HostTest, StartBoxesComeOverTheShownWindowOncePerCause) {
    Start();
    const std::string profile = host->DBMain.User.UserFilePath;
    host.reset();
    WriteAll(profile, std::string(10, '\x01'));  // cut short: kept aside and replaced
    OwnerWatch watch;
    Start();
    QApplication::processEvents();
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].second, QStringLiteral("FormMain")) << "shown under the box";
    // A show again (a restore) tells nothing again.
    host->hide();
    host->show();
    QApplication::processEvents();
    EXPECT_EQ(watch.seen.size(), 1u);
}

// Without its main window (a refused start), the box has a window of HOLM's own under it.
TEST(StartRefusal, StandsOverAWindowOfHolmsOwn) {
    OwnerWatch watch;
    ShowStartRefusal(QStringLiteral("アプリケーションを二重起動できません."));
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].second, QStringLiteral("FormStartBackdrop"));
    // and it goes with the box
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("FormStartBackdrop"));
}

// The client and HOLM share the lock: a refused start keeps the lock's own
// sentence and says which of the two runs, and what to do.
TEST(SecondStart, NamesTheProgramThatRuns) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    const QByteArray saved = qgetenv("SOLVANE_LOCK_DIR");
    qputenv("SOLVANE_LOCK_DIR", locks.path().toLocal8Bit());
    const struct {
        const char* holder;
        const char* told;
    } cases[] = {{"HOLM", "HOLM はすでに起動しています"},
                 {"ZENTClient", "トレーニングソフト（ZENTClient）が起動しています"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        platform::NamedMutex::SetProgramName(c.holder);
        platform::NamedMutex running("Tessaly Solvane");
        ASSERT_TRUE(running.Acquire());
        platform::NamedMutex::SetProgramName("HOLM");
        platform::NamedMutex again("Tessaly Solvane");
        ASSERT_FALSE(again.Acquire());
        EXPECT_EQ(again.HolderProgram(), c.holder);
        const std::string text = SecondStartText(again);
        EXPECT_EQ(text.rfind("アプリケーションを二重起動できません.", 0), 0u) << text;
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        running.Release();
    }
    platform::NamedMutex::SetProgramName({});
    if (saved.isNull())
        qunsetenv("SOLVANE_LOCK_DIR");
    else
        qputenv("SOLVANE_LOCK_DIR", saved);
}
