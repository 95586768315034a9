// Test main of the client frame: one application object for every test, the
// offscreen platform, and a private lock directory so that the single-instance
// tests never meet another program's lock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir lockDir;
    qputenv("SOLVANE_LOCK_DIR", lockDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
