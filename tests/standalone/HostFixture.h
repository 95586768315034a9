#pragma once
// A host window started in a temporary working directory with the content installed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "HolmTestDir.h"
#include "platform/MessageBox.h"
#include "standalone/Dbplaymode.h"
#include "standalone/Screentable.h"
#include "standalone/_formmain.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        dir.InstallContent();
        holm::ResetPlayModes();
    }

    // Shows the host at a size; the first show loads the data and opens the main menu.
    holm::TFormMain& Start(int w = 1024, int h = 768) {
        host = std::make_unique<holm::TFormMain>();
        host->resize(w, h);
        host->show();
        QCoreApplication::sendPostedEvents();
        return *host;
    }

    int CurrentKind() const { return holm::ScreenTable[host->CurrentRow].Kind; }

    void Click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();  // commands are posted to the host
    }

    template <class T>
    T* Current() const {
        return qobject_cast<T*>(host->CurrentScreen);
    }

    HolmWorkDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<holm::TFormMain> host;
};
