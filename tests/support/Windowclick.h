#pragma once
// A click at a control's position on its top-level window, through the window's own event
// path, that the control may refuse: a press on a control the program has disabled while work
// runs, which must change nothing. A press meant to take effect goes through Press
// (PersonInput.h), which fails when the control does not receive it.
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace solvane::test {

inline bool ClickThroughWindow(QWidget* control) {
    QWidget* top = control->window();
    QWindow* handle = top->windowHandle();
    if (!handle || !top->isVisible()) return false;
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

}  // namespace solvane::test
