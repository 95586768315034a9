// Test main of the window-manager tests: its own X display (Xvfb picks a free
// number) with openbox on it, so that boxes are stacked as on a care home's
// desktop; both are ended after the tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QProcess>
#include <cstring>

#include "platform/Application.h"
#include "tests/platform/stacking.h"

namespace stacking {

QString Display;

bool WindowManagerRuns() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-display"), Display, QStringLiteral("-root"),
                 QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput().contains("window id");
}

}  // namespace stacking

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    QProcess xvfb, openbox;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && xvfb.waitForReadyRead(30000)) number += xvfb.readAll();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.readAllStandardError().constData());
        return 1;
    }
    stacking::Display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", stacking::Display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!openbox.waitForStarted(10000)) {
        std::fprintf(stderr, "openbox did not start\n");
        xvfb.kill();
        xvfb.waitForFinished(10000);
        return 1;
    }
    for (int i = 0; i < 500 && !stacking::WindowManagerRuns(); ++i) openbox.waitForFinished(20);

    int code = 1;
    {
        QApplication app(argc, argv);
        platform::InstallJapanese();  // as every program's start does
        code = RUN_ALL_TESTS();
    }
    openbox.kill();
    openbox.waitForFinished(10000);
    xvfb.terminate();
    if (!xvfb.waitForFinished(10000)) xvfb.kill();
    return code;
}
