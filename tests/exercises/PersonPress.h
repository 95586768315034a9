#pragma once
// The exercises' tests give their input as a patient does: each press, key and typed answer goes
// to the window at the control's place (tests/support PersonInput), and the test fails at the
// line that gave it when something else takes it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <source_location>

#include "tests/support/PersonInput.h"

namespace exercisetest {

namespace detail {
inline void Expect(const ::testing::AssertionResult& r, const std::source_location& where) {
    if (!r) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << r.message();
}
}  // namespace detail

// Pressed and let go at `at` (the control's coordinates; its centre when omitted).
inline void Click(QWidget* w, QPoint at = QPoint(-1, -1),
                  std::source_location where = std::source_location::current()) {
    detail::Expect(solvane::test::Press(w, at), where);
}
// A select button pressed near its corner, where its caption does not stand.
inline void Press(QWidget* w, QPoint at,
                  std::source_location where = std::source_location::current()) {
    detail::Expect(solvane::test::Press(w, at), where);
}
// One key pressed on w's window. With the focus in w it must reach w; otherwise it goes where the
// window sends it, as an exercise that takes its answer keys from the whole program expects, and
// the test looks at what it did.
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                std::source_location where = std::source_location::current()) {
    QWidget* top = w->window();
    QWidget* focus = top->focusWidget();
    if (focus && (focus == w || w->isAncestorOf(focus))) {
        detail::Expect(solvane::test::Key(w, static_cast<Qt::Key>(key), mods), where);
        return;
    }
    if (!top->isVisible() || !top->windowHandle()) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the window of " << w->objectName().toStdString() << " is not shown";
        return;
    }
    QTest::keyClick(top->windowHandle(), static_cast<Qt::Key>(key), mods);
}
// The field pressed and the text typed into it.
inline void Type(QWidget* w, const QString& text,
                 std::source_location where = std::source_location::current()) {
    detail::Expect(solvane::test::Type(w, text), where);
}
// Two quick presses at `at`, as a second touch soon after the first.
inline void DoubleClick(QWidget* w, QPoint at = QPoint(-1, -1),
                        std::source_location where = std::source_location::current()) {
    detail::Expect(solvane::test::DoublePress(w, at), where);
}
// Pressed at `from` and let go at `to`, both in the control's coordinates.
inline void Drag(QWidget* w, QPoint from, QPoint to,
                 std::source_location where = std::source_location::current()) {
    detail::Expect(solvane::test::Drag(w, from, to), where);
}

}  // namespace exercisetest
