// A client in a process of its own for the tests of how a guided session
// survives the ways a machine ends programs: on the database that
// SOLVANE_SESSION_DB names, in the working directory SOLVANE_SESSION_DIR, a
// trainer guides 加藤 一郎 (login k1) through one run, ends the session, types
// the comment SOLVANE_SESSION_COMMENT and closes it. The session's stages, in
// their order, are "before" (the patient menu, no run yet), "run" (the run's
// play page), "between" (back on the patient menu after the run), "comment"
// (typed, its save waiting) and "ended" (closed by 閉じる). The child stops at
// SOLVANE_SESSION_STAGE and writes "at STAGE", its window's id
// ("window ID"), the session clock ("clock HH:MM:SS") and the one-shot
// timers then waiting ("pending N DELAY"). On its input, "fire" fires the
// oldest pending timer and "go" goes on to the end of the session, which
// "done" and the clock tell. It then runs until it is ended. The stage
// "restart" is the client's next start on the same directory: it starts and
// ends. Every box is answered with its default and written as "box TEXT".
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>

#include "box_answers.h"
#include "client/_formmenuuser.h"
#include "platform/Application.h"
#include "platform/OneShotTimer.h"
#include "screens_fixture.h"

using namespace screenstest;

namespace {

const char* const kStages[] = {"before", "run", "between", "comment", "ended"};

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

TEST(SessionChild, TrainsTypesAndRunsUntilEnded) {
    if (qEnvironmentVariable("SOLVANE_SESSION_STAGE") == QStringLiteral("list")) {
        std::string all = "stages";
        for (const char* s : kStages) all += std::string(" ") + s;
        Say(all);
        return;
    }
    const std::string database = qEnvironmentVariable("SOLVANE_SESSION_DB").toStdString();
    const QString dir = qEnvironmentVariable("SOLVANE_SESSION_DIR");
    const std::string stop = qEnvironmentVariable("SOLVANE_SESSION_STAGE").toStdString();
    ASSERT_FALSE(database.empty());
    ASSERT_FALSE(dir.isEmpty());
    clienttest::ScopedBoxAnswers boxes([](const QString& text, platform::MsgButtons buttons) {
        Say("box " + text.simplified().toStdString());
        return buttons == platform::MsgButtons::YesNo ? platform::MsgResult::Yes
                                                      : platform::MsgResult::Ok;
    });
    platform::ScopedFakeClock clock(10000, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 0)));
    ClientSession session(Mode::Server, database, dir);
    if (stop == "restart") return;  // the data module sent what the last one kept
    session.Start();
    std::unique_ptr<platform::ScopedManualOneShots> timers;
    client::TFormMenuUser* menu = nullptr;
    // Each stage's way to the next.
    auto step = [&](int stage) {
        switch (stage) {
            case 0:
                session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
                session.ClickButton(QStringLiteral("LabelButtonMenu1"));
                session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
                break;
            case 1:
                session.PlayClick123(clock, 30000);
                session.FunctionButton(true);
                session.FunctionButton();
                break;
            case 2: {
                clock.advance(21 * 60 * 1000);
                session.FunctionButton();  // 指導終了: the comment panel
                menu = session.Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(menu->PanelTeachComment->isVisible());
                // The comment's save waits for the test to fire it.
                timers = std::make_unique<platform::ScopedManualOneShots>();
                // Key by key, as a touch keyboard or an input method hands in each character.
                ASSERT_TRUE(solvane::test::Type(menu->MemoComment,
                                                qEnvironmentVariable("SOLVANE_SESSION_COMMENT")));
                break;
            }
            case 3:
                session.ClickButton(QStringLiteral("LabelButtonClose"));
                break;
        }
    };
    auto sayClock = [&] {
        Say("clock " + clock.now().toString(QStringLiteral("HH:mm:ss")).toStdString());
    };
    session.LogInManually(
        QStringLiteral("admin"),
        QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
    session.ClickButton(QStringLiteral("LabelButtonTeachTraining"));
    session.ClickButton(QStringLiteral("BtnIndex02"));
    session.ClickButton(QStringLiteral("BtnUserName01"));
    session.ClickButton(QStringLiteral("BtnEnter"));
    int at = 0;
    while (at < 4 && stop != kStages[at]) step(at++);
    ASSERT_EQ(stop, kStages[at]);
    Say(std::string("at ") + kStages[at]);
    Say("window " + std::to_string(session.Main()->winId()));
    sayClock();
    const auto pending =
        timers ? timers->pending() : std::vector<platform::ScopedManualOneShots::Pending>{};
    Say("pending " + std::to_string(pending.size()) + " " +
        std::to_string(pending.empty() ? 0u : pending.back().DelayMs));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const std::string said(line, static_cast<size_t>(n));
        if (said.find("fire") != std::string::npos && timers) timers->fireNext();
        if (said.find("go") != std::string::npos) {
            while (at < 4) step(at++);
            Say("done");
            sayClock();
        }
    });
    QApplication::exec();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::InstallJapanese();
    return RUN_ALL_TESTS();
}
