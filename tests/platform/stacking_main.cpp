// Test main of the window-manager tests: its own X display (Xvfb picks a free
// number) with openbox on it, so that boxes are stacked as on a care home's
// desktop; both are ended after the tests. No test runs before both answer:
// on a busy machine either may take a while to come up, and a test that
// began before would judge the set-up, not the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/Application.h"
#include "tests/platform/stacking.h"

namespace stacking {

QString Display;

namespace {

// xprop's output on Display (empty when the server did not answer).
QString Xprop(const QStringList& args) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), QStringList{QStringLiteral("-display"), Display} + args);
    if (!xprop.waitForFinished(10000) || xprop.exitStatus() != QProcess::NormalExit ||
        xprop.exitCode() != 0) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return QString();
    }
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

QString SupportingWindow(const QStringList& where) {
    const QString out = Xprop(where + QStringList{QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool DisplayAnswers() { return !Xprop({QStringLiteral("-root")}).isEmpty(); }

// Polls until ready() holds; false when the deadline passes or the program
// ends first (its exit and what it wrote on stderr then go into why).
bool WaitUntil(const std::function<bool()>& ready, QProcess& program, int seconds,
               std::string& why) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (!ready()) {
        if (program.state() == QProcess::NotRunning) {
            why = program.error() == QProcess::FailedToStart
                      ? "it did not start (" + program.errorString().toStdString() + ")"
                      : "it ended (exit code " + std::to_string(program.exitCode()) +
                            "): " + program.readAllStandardError().toStdString();
            return false;
        }
        if (deadline.hasExpired()) {
            why = "no answer within " + std::to_string(seconds) + " s";
            return false;
        }
        program.waitForFinished(50);
    }
    return true;
}

void End(QProcess& program) {
    if (program.state() == QProcess::NotRunning) return;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

}  // namespace

uint32_t AtomOf(const char* name) {
    xcb_connection_t* c = xcb_connect(Display.toLatin1().constData(), nullptr);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    uint32_t atom = XCB_ATOM_NONE;
    if (r) atom = r->atom;
    std::free(r);
    xcb_disconnect(c);
    return atom;
}

QString WmState(QWidget* w) {
    // Read here, not through xprop: it is asked in every wait, and a process each time is slow on
    // a busy machine.
    const uint32_t property = AtomOf("WM_STATE");
    xcb_connection_t* c = xcb_connect(Display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return QString();
    }
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), property, property, 0, 2),
        nullptr);
    QString state;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
        switch (*static_cast<const uint32_t*>(xcb_get_property_value(r))) {
            case 0:
                state = QStringLiteral("Withdrawn");
                break;
            case 1:
                state = QStringLiteral("Normal");
                break;
            case 3:
                state = QStringLiteral("Iconic");
                break;
        }
    }
    std::free(r);
    xcb_disconnect(c);
    return state;
}

void AskWindowManager(qulonglong window, const char* type, const std::array<uint32_t, 5>& data) {
    const uint32_t atom = AtomOf(type);
    xcb_connection_t* c = xcb_connect(Display.toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window ? static_cast<xcb_window_t>(window) : root;
    ev.type = atom;
    for (size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    // A round trip before the connection closes: a message only flushed and then closed on was
    // now and then never passed on to the window manager (about one run in two of the
    // show-desktop case), and the test waited in vain.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Asks the window manager to add or take away one of the window's _NET_WM_STATE entries, as a
// program does.
void RequestNetState(QWidget* w, bool add, const char* state) {
    AskWindowManager(w->winId(), "_NET_WM_STATE",
                     {add ? 1u : 0u, AtomOf(state), 0, 1 /* a program */});
}

// Whether the window's _NET_WM_STATE, as the window manager keeps it, lists `state`.
bool HasNetState(QWidget* w, const char* state) {
    const xcb_atom_t wanted = AtomOf(state);
    const xcb_atom_t property = AtomOf("_NET_WM_STATE");
    xcb_connection_t* c = xcb_connect(Display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) return false;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()),
                                                property, XCB_ATOM_ATOM, 0, 64),
                               nullptr);
    bool has = false;
    if (r) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i) has = has || atoms[i] == wanted;
    }
    free(r);
    xcb_disconnect(c);
    return has;
}

// Waits until the window manager has handled every request sent to it before: it handles them
// in order, so once a harmless state asked for afterwards is set (and taken away again), the
// earlier ones are done. In place of a sleep that guesses how long the window manager takes.
bool WindowManagerCaughtUp(QWidget* w) {
    static constexpr char kMarker[] = "_NET_WM_STATE_SKIP_PAGER";
    RequestNetState(w, true, kMarker);
    if (!QTest::qWaitFor([w] { return HasNetState(w, kMarker); }, kWindowManagerMs)) return false;
    RequestNetState(w, false, kMarker);
    return QTest::qWaitFor([w] { return !HasNetState(w, kMarker); }, kWindowManagerMs);
}

bool Managed(QWidget* w) {
    return QTest::qWaitFor([w] { return WmState(w) == QStringLiteral("Normal"); },
                           kWindowManagerMs);
}

::testing::AssertionResult Settled(QWidget* w) {
    // Which step it stopped at, and whether the window manager was still there to do it.
    auto stopped = [w](const char* step) {
        return ::testing::AssertionFailure()
               << step << " (window state " << WmState(w).toStdString() << ", the window manager "
               << (WindowManagerRuns() ? "runs" : "is gone") << ")";
    };
    if (!Managed(w)) return stopped("the window manager never showed the window");
    if (!WindowManagerCaughtUp(w))
        return stopped("the window manager never caught up with what it was asked");
    // The window manager may keep a new window from the focus (it judges by the time of the last
    // input, which a test has not given): then it is asked, as a person's click on it would.
    if (!w->isActiveWindow()) w->activateWindow();
    if (!QTest::qWaitFor([w] { return w->isActiveWindow(); }, kWindowManagerMs))
        return stopped("the window never became active");
    return ::testing::AssertionSuccess();
}

// The window manager's check window names itself, as the window manager
// keeps it: a window left by one that ended does not.
bool WindowManagerRuns() {
    const QString id = SupportingWindow({QStringLiteral("-root")});
    return !id.isEmpty() && SupportingWindow({QStringLiteral("-id"), id}) == id;
}

}  // namespace stacking

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    // Generous: a small machine running the other tests meanwhile is slow, never this slow.
    constexpr int kAnswerSeconds = 120;
    QProcess xvfb, openbox;
    // The care home's screen unless a run asks for another (SOLVANE_XVFB_SCREEN=1280x800x24).
    const QString screen =
        qEnvironmentVariable("SOLVANE_XVFB_SCREEN", QStringLiteral("1024x768x24"));
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    const QDeadlineTimer numbered(kAnswerSeconds * 1000);
    while (!number.contains('\n') && !numbered.hasExpired() &&
           xvfb.waitForReadyRead(static_cast<int>(numbered.remainingTime())))
        number += xvfb.readAll();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.readAllStandardError().constData());
        stacking::End(xvfb);
        return 1;
    }
    stacking::Display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    std::string why;
    if (!stacking::WaitUntil(stacking::DisplayAnswers, xvfb, kAnswerSeconds, why)) {
        std::fprintf(stderr, "Xvfb on %s does not answer: %s\n", qPrintable(stacking::Display),
                     why.c_str());
        stacking::End(xvfb);
        return 1;
    }
    qputenv("DISPLAY", stacking::Display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Started together with many others (the tests run in parallel), openbox
    // now and then ends at once without a word; it is given three tries.
    bool managed = false;
    for (int attempt = 1; attempt <= 3 && !managed; ++attempt) {
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        managed = stacking::WaitUntil(stacking::WindowManagerRuns, openbox, kAnswerSeconds, why);
        if (!managed) {
            std::fprintf(stderr, "openbox on %s does not answer (try %d): %s\n",
                         qPrintable(stacking::Display), attempt, why.c_str());
            stacking::End(openbox);
        }
    }
    if (!managed) {
        stacking::End(xvfb);
        return 1;
    }
    // A window manager that ends while the cases run leaves every later wait to time out: said
    // where the case's output shows it, with how it ended.
    QObject::connect(&openbox, &QProcess::finished, [&openbox](int code, QProcess::ExitStatus how) {
        std::fprintf(stderr, "openbox on %s ended during the cases (%s %d): %s\n",
                     qPrintable(stacking::Display),
                     how == QProcess::CrashExit ? "signal" : "exit code", code,
                     openbox.readAllStandardError().constData());
    });

    int code = 1;
    {
        QApplication app(argc, argv);
        platform::InstallJapanese();  // as every program's start does
        code = RUN_ALL_TESTS();
    }
    QObject::disconnect(&openbox, nullptr, nullptr, nullptr);
    stacking::End(openbox);
    stacking::End(xvfb);
    return code;
}
