#pragma once
// Waits of the Qt tests: the window's events run between two looks.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace solvane::test {

// A between() for WaitUntil and Wait that lets the events run, then waits `paceMs` with them.
inline std::function<void()> RunningEvents(int paceMs) {
    return [paceMs] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(paceMs);
    };
}

// Shows the window and tells whether it is exposed. The tests' platform exposes a window in the
// events of its showing, so one turn of the event loop decides it, whatever the machine's load:
// no bound of time that a busy machine could pass.
inline bool ShownAndExposed(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    return window->windowHandle() && window->windowHandle()->isExposed();
}

}  // namespace solvane::test
