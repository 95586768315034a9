// However the machine ends the client during a guided session (a shutdown's
// SIGTERM, a closed terminal's SIGHUP, a kill -9, the X server going away), the session's row holds
// its run, its time and the comment typed until a few seconds before.
#include <signal.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <functional>

#include "screens_fixture.h"
#include "tests/support/Waits.h"

using namespace screenstest;

namespace {

enum class Ending { Terminated, HungUp, Killed, DisplayGone };

const char* Name(Ending e) {
    switch (e) {
        case Ending::Terminated:
            return "SIGTERM";
        case Ending::HungUp:
            return "SIGHUP";
        case Ending::Killed:
            return "SIGKILL";
        case Ending::DisplayGone:
            return "X server ended";
    }
    return "?";
}

// Waits on the condition while the process runs; false at the deadline.
bool WaitFor(const std::function<bool()>& ready, QProcess& process, int ms = 120000) {
    return solvane::test::WaitUntil(ready, std::chrono::milliseconds(ms),
                                    [&process] { process.waitForFinished(50); });
}

void End(QProcess& program) {
    if (program.state() == QProcess::NotRunning) return;
    program.kill();
    program.waitForFinished(10000);
}

// An X server of its own for the child (Xvfb picks a free display number).
QString StartDisplay(QProcess& xvfb) {
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QByteArray number;
    const QDeadlineTimer deadline(120000);
    while (!number.contains('\n') && !deadline.hasExpired() &&
           xvfb.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        number += xvfb.readAll();
    return number.trimmed().isEmpty() ? QString()
                                      : QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

}  // namespace

TEST(GuidedSessionEnding, EveryWayOfEndingLeavesTheRowWithItsRunAndComment) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    const QString comment = QStringLiteral("よくできました。少し疲れた様子");
    for (Ending ending :
         {Ending::Terminated, Ending::HungUp, Ending::Killed, Ending::DisplayGone}) {
        SCOPED_TRACE(Name(ending));
        ClientSession data(Mode::Server);  // the database; the child is the client
        data.LinkStaffToInstitution(1);
        data.AddPatient(200, "k1", "", "加藤", "一郎", "カトウ");
        QProcess xvfb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANE_SESSION_DB"),
                   QString::fromStdString(data.DatabaseName()));
        env.insert(QStringLiteral("SOLVANE_SESSION_COMMENT"), comment);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (ending == Ending::DisplayGone) {
            const QString display = StartDisplay(xvfb);
            ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(SESSION_CHILD_PATH), {});
        ASSERT_TRUE(child.waitForStarted(30000));
        QByteArray out;
        ASSERT_TRUE(WaitFor(
            [&] {
                out += child.readAllStandardOutput();
                const qsizetype at = out.indexOf("typed\npending ");
                return (at >= 0 && out.indexOf('\n', at + 6) >= 0) ||
                       child.state() == QProcess::NotRunning;
            },
            child));
        ASSERT_TRUE(out.contains("typed\n"))
            << out.toStdString() << child.readAllStandardError().toStdString();

        const std::string firstLine =
            "SELECT split_part(Comment, E'\\r', 1) FROM tbl_TrainingGroupHistory WHERE UserID = "
            "200";
        if (ending == Ending::Terminated || ending == Ending::HungUp) {
            // At once: the close request itself stores what was typed.
            ::kill(static_cast<pid_t>(child.processId()),
                   ending == Ending::Terminated ? SIGTERM : SIGHUP);
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        } else {
            // Nothing of the child runs after these: what was typed must be
            // in the row already, once the save's delay after the last key has passed. One
            // save waits, armed for 2 s, and it is what stores the comment.
            EXPECT_TRUE(out.contains("pending 1 2000\n")) << out.toStdString();
            EXPECT_NE(data.Scalar(firstLine), comment.toStdString()) << "saved before its time";
            child.write("fire\n");
            ASSERT_TRUE(WaitFor([&] { return data.Scalar(firstLine) == comment.toStdString(); },
                                child, 10000));
            if (ending == Ending::Killed)
                child.kill();
            else
                End(xvfb);
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_NE(child.exitCode(), 0);
        }
        End(child);
        End(xvfb);
        ASSERT_EQ(data.Count("tbl_TrainingGroupHistory", "UserID = 200"), 1);
        EXPECT_EQ(data.Scalar(firstLine), comment.toStdString());
        EXPECT_EQ(data.Count("tbl_TrainingHistory",
                             "UserID = 200 AND GroupHistoryNo = 1 AND TrainerUserID = 1"),
                  1);
        // The run's 30 s at least, on the run clock.
        EXPECT_GE(std::stoi(data.Scalar("SELECT TrainingSecond FROM tbl_TrainingGroupHistory")),
                  30);
        // A close request ends the session as 指導終了 does; the others cut it short, and the
        // row says so.
        EXPECT_EQ(
            data.Scalar("SELECT CASE WHEN Completed THEN 'completed' ELSE 'cut short' END "
                        "FROM tbl_TrainingGroupHistory WHERE UserID = 200"),
            ending == Ending::Terminated || ending == Ending::HungUp ? "completed" : "cut short");
    }
}
