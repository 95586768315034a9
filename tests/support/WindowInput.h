#pragma once
// Input as a person's arrives: at the control's place on its top-level window, through the
// window's own event path, which hands it to whatever is under the point or has the keyboard.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace solvane::test {

inline QWindow* WindowOf(QWidget* w) {
    QWidget* top = w->window();
    top->winId();
    return top->windowHandle();
}

// A click in the middle of control (or at `at`, in its coordinates).
inline void PressAt(QWidget* control, QPoint at = {}) {
    const QPoint p = control->mapTo(control->window(), at.isNull() ? control->rect().center() : at);
    QTest::mouseClick(WindowOf(control), Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
}

// Keys typed into the window that holds w: they go to its focused field.
inline void TypeText(QWidget* w, const QString& text) {
    QWindow* win = WindowOf(w);
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, win, Qt::Key_unknown, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, win, Qt::Key_unknown, QString(c), {});
    }
    QCoreApplication::processEvents();
}

}  // namespace solvane::test
