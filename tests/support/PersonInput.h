#pragma once
// Input as a person gives it. A press, tap, drag or key goes to the top-level window at the
// control's position and travels the window's whole event path (application event filters, a
// modal window that blocks this one, whatever widget stands above the control there), exactly as
// a real mouse, finger or keyboard would. Each call fails, naming what took the input, when the
// control it was meant for does not receive it: a press or tap must reach the control's own
// handling (an event filter of the program that eats it on the way took it), a key the focused
// field's filters. It aims once the window has settled (shown on the screen, its layouts done)
// and what the window system had queued before it (activations, exposures) has arrived.
// A test that sends an event straight to a widget says why beside it.
#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <Qt>

class QComboBox;
class QWidget;

namespace solvane::test {

// Left button pressed and released at `at` (the control's own coordinates; its centre when
// omitted).
::testing::AssertionResult Press(QWidget* control, QPoint at = QPoint(-1, -1),
                                 Qt::MouseButton button = Qt::LeftButton,
                                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Two presses in quick succession, as a double click.
::testing::AssertionResult DoublePress(QWidget* control, QPoint at = QPoint(-1, -1));
// The button held down at `at` and not yet let go (Release lets it go there).
::testing::AssertionResult PressDown(QWidget* control, QPoint at = QPoint(-1, -1));
::testing::AssertionResult Release(QWidget* control, QPoint at = QPoint(-1, -1));
// One finger put down and lifted at `at`, through the touch screen.
::testing::AssertionResult Tap(QWidget* control, QPoint at = QPoint(-1, -1));
// Pressed at `from`, moved in steps to `to` and let go there (both in the control's coordinates).
::testing::AssertionResult Drag(QWidget* control, QPoint from, QPoint to);
// The control pressed (which gives it the focus, as a person clicks into a field; a line edit
// after its text), then each character typed as a key of the keyboard.
::testing::AssertionResult Type(QWidget* control, const QString& text);
// Each character typed as a key of the keyboard while the focus is in the control (it fails
// otherwise), where its caret stands.
::testing::AssertionResult TypeKeys(QWidget* control, const QString& text);
// The box pressed at its place (the arrow of a box that takes typing), so its list opens, then
// the row `index` pressed where the open list shows it, scrolled to first as a person scrolls. It
// fails when the list never opened or when the box does not stand at that row afterwards.
::testing::AssertionResult Choose(QComboBox* box, int index);
// One key pressed and let go while the focus is in the control (it fails otherwise).
::testing::AssertionResult Key(QWidget* control, Qt::Key key,
                               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace solvane::test
