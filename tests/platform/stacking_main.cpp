// Test main of the window-manager tests: its own X display (Xvfb picks a free
// number) with openbox on it, so that boxes are stacked as on a care home's
// desktop; both are ended after the tests. No test runs before both answer:
// on a busy machine either may take a while to come up, and a test that
// began before would judge the set-up, not the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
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

QString WmState(QWidget* w) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("window state: (\\w+)"))
            .match(Xprop(
                {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_STATE")}));
    return m.hasMatch() ? m.captured(1) : QString();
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

    int code = 1;
    {
        QApplication app(argc, argv);
        platform::InstallJapanese();  // as every program's start does
        code = RUN_ALL_TESTS();
    }
    stacking::End(openbox);
    stacking::End(xvfb);
    return code;
}
