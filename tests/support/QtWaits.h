#pragma once
// Waits of the Qt tests: the window's events run between two looks.
#include <QCoreApplication>
#include <QTest>
#include <functional>

namespace solvane::test {

// A between() for WaitUntil and Wait that lets the events run, then waits `paceMs` with them.
inline std::function<void()> RunningEvents(int paceMs) {
    return [paceMs] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(paceMs);
    };
}

}  // namespace solvane::test
