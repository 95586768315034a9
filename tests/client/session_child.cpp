// A client in a process of its own for the tests of how a guided session
// survives the ways a machine ends programs: on the database that
// SOLVANE_SESSION_DB names, a trainer guides 加藤 一郎 (login k1) through one
// run, ends the session and types the comment SOLVANE_SESSION_COMMENT; the
// line "typed" on the output says so, with the line "pending N DELAY" for the
// one-shot timers then waiting (the comment's save and its delay in ms). The
// client then runs until it is ended; the line "fire" on its input fires the
// oldest pending timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <cstdio>

#include "client/_formmenuuser.h"
#include "platform/Application.h"
#include "platform/OneShotTimer.h"
#include "screens_fixture.h"

using namespace screenstest;

TEST(SessionChild, TrainsTypesAndRunsUntilEnded) {
    const std::string database = qEnvironmentVariable("SOLVANE_SESSION_DB").toStdString();
    ASSERT_FALSE(database.empty());
    platform::ScopedFakeClock clock(10000, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 0)));
    ClientSession session(Mode::Server, database);
    session.Start();
    session.LogInManually(
        QStringLiteral("admin"),
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
    session.ClickButton(QStringLiteral("LabelButtonTeachTraining"));
    session.ClickButton(QStringLiteral("BtnIndex02"));
    session.ClickButton(QStringLiteral("BtnUserName01"));
    session.ClickButton(QStringLiteral("BtnEnter"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    session.PlayClick123(clock, 30000);
    session.FunctionButton(true);
    session.FunctionButton();
    clock.advance(21 * 60 * 1000);
    session.FunctionButton();  // 指導終了: the comment panel
    auto* menu = session.Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->PanelTeachComment->isVisible());
    // The comment's save waits for the test to fire it, on the delay it was armed with.
    platform::ScopedManualOneShots timers;
    // Typed key by key, as a touch keyboard or an input method hands in each character.
    for (const QChar c : qEnvironmentVariable("SOLVANE_SESSION_COMMENT")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(menu->MemoComment, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(menu->MemoComment, &release);
    }
    const auto pending = timers.pending();
    std::printf("typed\npending %zu %u\n", pending.size(),
                pending.empty() ? 0u : pending.back().DelayMs);
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        if (std::string(line, static_cast<size_t>(n)).find("fire") != std::string::npos)
            timers.fireNext();
    });
    QApplication::exec();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::InstallJapanese();
    return RUN_ALL_TESTS();
}
