#pragma once
// The manager's screen tests' input, as a person's arrives: presses through the one press helper
// (PersonInput), and keys typed into the window where its focus is, which is what a screen that
// is to take the keyboard in its first field must show.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "tests/support/PersonInput.h"

namespace solvane::test {

// A click in the middle of control (or at `at`, in its coordinates), failing the test when
// anything else takes it.
inline void PressAt(QWidget* control, QPoint at = QPoint(-1, -1)) {
    EXPECT_TRUE(Press(control, at));
    QCoreApplication::processEvents();
}

// Keys typed into the window that holds w: they go to its focused field, wherever that is.
inline void TypeText(QWidget* w, const QString& text) {
    QWidget* top = w->window();
    top->winId();
    QWindow* win = top->windowHandle();
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, win, Qt::Key_unknown, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, win, Qt::Key_unknown, QString(c), {});
    }
    QCoreApplication::processEvents();
}

}  // namespace solvane::test
