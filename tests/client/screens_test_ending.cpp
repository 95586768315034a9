// However the machine ends the client, at whatever stage of a guided session (a shutdown's
// SIGTERM, a closed terminal's SIGHUP, alt+F4, a kill -9, the X server going away, the server
// stopped), the session's row holds its runs, its comment, its end and whether it was completed,
// and a session without a run leaves no row once the client has started again.
#include <signal.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "screens_fixture.h"
#include "tests/support/ServerProxy.h"
#include "tests/support/Waits.h"

using namespace screenstest;

namespace {

enum class Ending { Terminated, HungUp, WindowClosed, Killed, DisplayGone, ServerStopped };

const char* Name(Ending e) {
    switch (e) {
        case Ending::Terminated:
            return "SIGTERM";
        case Ending::HungUp:
            return "SIGHUP";
        case Ending::WindowClosed:
            return "alt+F4";
        case Ending::Killed:
            return "SIGKILL";
        case Ending::DisplayGone:
            return "X server ended";
        case Ending::ServerStopped:
            return "server stopped";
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

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return atom;
}

// What a window manager sends the window on alt+F4: WM_DELETE_WINDOW.
bool AskToClose(const QString& display, uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = Atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the reply is a round trip, so the server has handled the request before the
    // connection goes. A flush and an at-once disconnect lost it under load (the child never
    // saw the message).
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&ev)));
    const bool sent = error == nullptr;
    free(error);
    xcb_disconnect(c);
    return sent;
}

// The value after "key " on the child's output (its last such line).
std::string Said(const QByteArray& out, const char* key) {
    const QByteArray text = "\n" + out;
    const QByteArray k = "\n" + QByteArray(key) + ' ';
    const qsizetype at = text.lastIndexOf(k);
    const qsizetype end = at < 0 ? -1 : text.indexOf('\n', at + k.size());
    return end < 0 ? "" : text.mid(at + k.size(), end - at - k.size()).toStdString();
}

// The child's stages, as it names them.
std::vector<std::string> Stages() {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SOLVANE_SESSION_STAGE"), QStringLiteral("list"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(SESSION_CHILD_PATH), {});
    child.waitForFinished(60000);
    std::vector<std::string> stages;
    for (const QString& s : QString::fromStdString(Said(child.readAllStandardOutput(), "stages"))
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts))
        stages.push_back(s.toStdString());
    return stages;
}

void PrintTo(Ending e, std::ostream* os) { *os << Name(e); }

class GuidedSessionEnding : public ::testing::TestWithParam<Ending> {};

}  // namespace

TEST_P(GuidedSessionEnding, AtEveryStageLeavesTheRowItsRunsCommentEndAndMark) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    const Ending ending = GetParam();
    const QString comment = QStringLiteral("よくできました。少し疲れた様子");
    const std::vector<std::string> stages = Stages();
    ASSERT_EQ(stages.size(), 5u) << "the table's cells are written for these five";
    for (size_t stage = 0; stage < stages.size(); ++stage) {
        const std::string& name = stages[stage];
        SCOPED_TRACE(std::string(Name(ending)) + " at " + name);
        ClientSession data(Mode::Server);  // the database; the child is the client
        data.LinkStaffToInstitution(1);
        data.AddPatient(200, "k1", "", "加藤", "一郎", "カトウ");
        QTemporaryDir dir;
        std::unique_ptr<solvane::test::ScopedProxyServer> server;
        if (ending == Ending::ServerStopped) {
            server = std::make_unique<solvane::test::ScopedProxyServer>(dir.path().toStdString());
            server->proxy.Start();
        }
        QProcess xvfb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANE_SESSION_DB"),
                   QString::fromStdString(data.DatabaseName()));
        env.insert(QStringLiteral("SOLVANE_SESSION_DIR"), dir.path());
        env.insert(QStringLiteral("SOLVANE_SESSION_COMMENT"), comment);
        QProcessEnvironment restartEnv = env;
        restartEnv.insert(QStringLiteral("SOLVANE_SESSION_STAGE"), QStringLiteral("restart"));
        env.insert(QStringLiteral("SOLVANE_SESSION_STAGE"), QString::fromStdString(name));
        QString display;
        if (ending == Ending::DisplayGone || ending == Ending::WindowClosed) {
            display = StartDisplay(xvfb);
            ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(SESSION_CHILD_PATH), {});
        ASSERT_TRUE(child.waitForStarted(30000));
        QByteArray out;
        auto readUntil = [&](const char* what) {
            return WaitFor(
                [&] {
                    out += child.readAllStandardOutput();
                    const qsizetype at = out.lastIndexOf(what);
                    return (at >= 0 && out.indexOf('\n', at) >= 0) ||
                           child.state() == QProcess::NotRunning;
                },
                child);
        };
        ASSERT_TRUE(readUntil("\npending ") &&
                    out.contains("at " + QByteArray::fromStdString(name)))
            << out.toStdString() << child.readAllStandardError().toStdString();
        const bool savePending = Said(out, "pending") != "0 0";

        const std::string commentSql =
            "SELECT Comment FROM tbl_TrainingGroupHistory WHERE UserID = 200";
        // The trainer's words: the lines before the record line.
        auto firstLine = [&] {
            const std::string c = data.Scalar(commentSql);
            const size_t record = c.find("[--TeachStartStopTime--]");
            return record == std::string::npos || record < 2 ? std::string()
                                                             : c.substr(0, record - 2);
        };
        bool closeRequest = true;
        switch (ending) {
            case Ending::Terminated:
            case Ending::HungUp:
                ::kill(static_cast<pid_t>(child.processId()),
                       ending == Ending::Terminated ? SIGTERM : SIGHUP);
                break;
            case Ending::WindowClosed:
                ASSERT_TRUE(
                    AskToClose(display, static_cast<uint32_t>(std::stoul(Said(out, "window")))));
                break;
            case Ending::Killed:
                closeRequest = false;
                // Nothing of the child runs after a kill, however soon after the last key: what
                // was typed is on this machine already, for the next start.
                EXPECT_TRUE(stage != 3 || savePending) << "the comment's save still waits";
                child.kill();
                break;
            case Ending::DisplayGone:
                closeRequest = false;
                End(xvfb);
                break;
            case Ending::ServerStopped:
                // The server goes at this stage; the trainer goes on to the session's end and the
                // machine is shut down before the server is back.
                server->proxy.Stop();
                child.write("go\n");
                ASSERT_TRUE(readUntil("\ndone\nclock ") && out.contains("\ndone\n"))
                    << out.toStdString() << child.readAllStandardError().toStdString();
                ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
                break;
        }
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(60000))
            << out.toStdString() << child.readAllStandardError().toStdString();
        out += child.readAllStandardOutput();
        const std::string why = out.toStdString() + child.readAllStandardError().toStdString();
        if (closeRequest) {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << why;
            EXPECT_EQ(child.exitCode(), 0) << why;
        } else {
            EXPECT_TRUE(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0);
        }
        // No box told of anything lost.
        EXPECT_FALSE(out.contains("記録されていません") || out.contains("残りません")) << why;
        End(xvfb);
        if (server) server->proxy.Start();
        // The next start on this machine (the server there).
        QProcess restart;
        restart.setProcessEnvironment(restartEnv);
        restart.start(QStringLiteral(SESSION_CHILD_PATH), {});
        ASSERT_TRUE(restart.waitForFinished(60000));
        EXPECT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().toStdString();

        // The cells: a run is stored once it is played (the server-stopped session goes on to
        // play it); a row stands only with one; it is completed when it was ended as 指導終了 or
        // a close request ends it, cut short otherwise; the comment is kept once typed; its end
        // is the last moment the client knew of.
        const bool played = stage >= 2 || ending == Ending::ServerStopped;
        const bool typed = stage >= 3 || ending == Ending::ServerStopped;
        const bool completed = closeRequest || stage == 4;
        EXPECT_EQ(data.Count("tbl_TrainingHistory", "UserID = 200"), played ? 1 : 0);
        EXPECT_EQ(data.Count("tbl_TrainingGroupHistory",
                             "NOT EXISTS (SELECT 1 FROM tbl_TrainingHistory h WHERE h.UserID = "
                             "tbl_TrainingGroupHistory.UserID AND h.GroupHistoryNo = "
                             "tbl_TrainingGroupHistory.GroupHistoryNo)"),
                  0)
            << "a row without a run";
        ASSERT_EQ(data.Count("tbl_TrainingGroupHistory", "UserID = 200"), played ? 1 : 0) << why;
        if (!played) continue;
        EXPECT_EQ(data.Count("tbl_TrainingHistory",
                             "UserID = 200 AND GroupHistoryNo = 1 AND TrainerUserID = 1"),
                  1);
        EXPECT_EQ(data.Scalar("SELECT CASE WHEN Completed THEN 'completed' ELSE 'cut short' END "
                              "FROM tbl_TrainingGroupHistory WHERE UserID = 200"),
                  completed ? "completed" : "cut short");
        EXPECT_EQ(firstLine(), typed ? comment.toStdString() : std::string()) << why;
        const QRegularExpressionMatch end =
            QRegularExpression(QStringLiteral("\\[--TeachStartStopTime--\\],\\d\\d,\\d\\d,\\d\\d,"
                                              "(\\d\\d),(\\d\\d),(\\d\\d)"))
                .match(QString::fromStdString(data.Scalar(commentSql)));
        ASSERT_TRUE(end.hasMatch());
        EXPECT_EQ(QStringLiteral("%1:%2:%3")
                      .arg(end.captured(1), end.captured(2), end.captured(3))
                      .toStdString(),
                  Said(out, "clock"));
        // The run's 30 s at least, on the run clock.
        EXPECT_GE(std::stoi(data.Scalar("SELECT TrainingSecond FROM tbl_TrainingGroupHistory")),
                  30);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GuidedSessionEnding,
                         ::testing::Values(Ending::Terminated, Ending::HungUp, Ending::WindowClosed,
                                           Ending::Killed, Ending::DisplayGone,
                                           Ending::ServerStopped),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Ending::Terminated:
                                     return std::string("SIGTERM");
                                 case Ending::HungUp:
                                     return std::string("SIGHUP");
                                 case Ending::WindowClosed:
                                     return std::string("AltF4");
                                 case Ending::Killed:
                                     return std::string("SIGKILL");
                                 case Ending::DisplayGone:
                                     return std::string("XServerLost");
                                 case Ending::ServerStopped:
                                     return std::string("ServerStopped");
                             }
                             return std::string("unknown");
                         });
