#pragma once
// A host window started in a temporary working directory with the content installed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <source_location>

#include "HolmTestDir.h"
#include "platform/MessageBox.h"
#include "standalone/Dbplaymode.h"
#include "standalone/Screentable.h"
#include "standalone/_formmain.h"
#include "tests/exercises/PersonPress.h"

// Pressed and let go through the window at `at` (the control's centre when omitted), as a person
// does; the command it posts then reaches the host.
inline void Click(QWidget* w, QPoint at = QPoint(-1, -1),
                  std::source_location where = std::source_location::current()) {
    exercisetest::Click(w, at, where);
    QCoreApplication::sendPostedEvents();
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        dir.InstallContent();
        holm::ResetPlayModes();
    }

    // Shows the host on a screen of that size, which it fills as it maximises itself; the first
    // show loads the data and opens the main menu.
    holm::TFormMain& Start(int w = 1024, int h = 768) {
        host = std::make_unique<holm::TFormMain>();
        QScreen* screen = ScreenOf(QSize(w, h));
        host->setScreen(screen);
        host->move(screen->geometry().topLeft());
        host->resize(w, h);
        host->show();
        QCoreApplication::sendPostedEvents();
        // The window system's answer to the first show (the maximise) comes before anything a
        // person can do; left pending, a test's first press would deliver it and the button
        // would move from under the pointer before the release.
        QCoreApplication::processEvents();
        EXPECT_EQ(host->size(), host->windowHandle()->size()) << "laid out at its window's size";
        EXPECT_EQ(host->size(), QSize(w, h));
        return *host;
    }

    // The screen of a size (the tests' screens are listed in holm-offscreen-screens.json).
    static QScreen* ScreenOf(QSize size) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->size() == size) return s;
        ADD_FAILURE() << "no screen of " << size.width() << "x" << size.height();
        return QGuiApplication::primaryScreen();
    }

    int CurrentKind() const { return holm::ScreenTable[host->CurrentRow].Kind; }

    template <class T>
    T* Current() const {
        return qobject_cast<T*>(host->CurrentScreen);
    }

    HolmWorkDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<holm::TFormMain> host;
};
