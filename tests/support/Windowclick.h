#pragma once
// A click as a person's arrives: at the control's position on its top-level
// window, through the window's own event path (the window system's event,
// then Qt's delivery to whatever lies there), never straight to the widget.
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
