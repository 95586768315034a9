#pragma once
// The manager's screen tests press as a person does: on the screen shown, the tab page that holds
// the control chosen by pressing its tab, then the control itself at its place on the window
// (tests/support PersonInput). A press that something else takes fails at the test's own line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <source_location>
#include <vector>

#include "tests/support/PersonInput.h"

namespace mtest {

namespace detail {
inline bool Expect(const ::testing::AssertionResult& r, const std::source_location& where) {
    if (!r) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << r.message();
    return bool(r);
}

// The screen that holds w on view, as the manager shows a screen before anyone presses on it,
// with each tab page on the way chosen through its tab.
inline bool OnView(QWidget* w, const std::source_location& where) {
    if (!w) return Expect(::testing::AssertionFailure() << "no control to press", where);
    QWidget* top = w->window();
    if (!top->isVisible()) {
        top->show();
        if (!QTest::qWaitForWindowExposed(top))
            return Expect(::testing::AssertionFailure() << "the screen never came up", where);
    }
    // The window a person turns to is made active first, as a click makes it, unless a modal box
    // stands in the way (the press then finds the box). Its window has the system's focus too.
    auto active = [top] {
        return top->isActiveWindow() && QGuiApplication::focusWindow() == top->windowHandle();
    };
    QWidget* modal = QApplication::activeModalWidget();
    if (!active() && (!modal || modal == top)) {
        top->activateWindow();
        if (!QTest::qWaitFor(active))
            return Expect(::testing::AssertionFailure() << "the screen never became active", where);
    }
    std::vector<std::pair<QTabWidget*, QWidget*>> pages;  // outermost last
    for (QWidget* p = w; p && p != top; p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                pages.emplace_back(tabs, p);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        auto [tabs, page] = *it;
        if (tabs->currentWidget() == page) continue;
        QTabBar* bar = tabs->tabBar();
        if (!Expect(solvane::test::Press(bar, bar->tabRect(tabs->indexOf(page)).center()), where))
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}
}  // namespace detail

// Runs fn on the next modal window once it is up (a press may first wait for its screen to
// become active, so a zero timer could run before the press opens the window).
inline void OnModalUp(std::function<void()> fn, int tries = 400) {
    QTimer::singleShot(5, [fn = std::move(fn), tries]() mutable {
        if (QApplication::activeModalWidget() || tries == 0)
            fn();
        else
            OnModalUp(std::move(fn), tries - 1);
    });
}

// Pressed and let go at `at` (the control's coordinates; its centre when omitted).
inline bool Push(QWidget* control, QPoint at = QPoint(-1, -1),
                 std::source_location where = std::source_location::current()) {
    if (!detail::OnView(control, where)) return false;
    return detail::Expect(solvane::test::Press(control, at), where);
}

// A row of a list pressed where the list shows it, scrolled to first as a person scrolls.
inline bool PushRow(QTreeWidget* list, QTreeWidgetItem* row,
                    std::source_location where = std::source_location::current()) {
    if (!row) return detail::Expect(::testing::AssertionFailure() << "no row to press", where);
    if (!detail::OnView(list, where)) return false;
    list->scrollToItem(row);
    // In the middle of what shows of the first column that shows: a long row reaches past the
    // list's right edge, a cell wider than the list past both.
    const QRect r = list->visualItemRect(row);
    QPoint at = r.center();
    QHeaderView* head = list->header();
    for (int i = 0; i < head->count(); ++i) {
        const int column = head->logicalIndex(i);
        const int left = std::max(0, head->sectionViewportPosition(column));
        const int right =
            std::min(list->viewport()->width(),
                     head->sectionViewportPosition(column) + head->sectionSize(column));
        if (!head->isSectionHidden(column) && left < right) {
            at.setX((left + right) / 2);
            break;
        }
    }
    return detail::Expect(solvane::test::Press(list->viewport(), at), where);
}

// The row `index` chosen in the box as a person chooses: the box pressed, the row pressed in the
// list that opens.
inline bool ChooseIn(QComboBox* box, int index,
                     std::source_location where = std::source_location::current()) {
    if (!detail::OnView(box, where)) return false;
    return detail::Expect(solvane::test::Choose(box, index), where);
}

// Two quick presses, as on a list's row to open it.
inline bool DoublePush(QWidget* control, QPoint at,
                       std::source_location where = std::source_location::current()) {
    if (!detail::OnView(control, where)) return false;
    return detail::Expect(solvane::test::DoublePress(control, at), where);
}

// The field pressed (the focus put in it, as a person clicks into it) and the text typed there.
inline bool TypeInto(QWidget* field, const QString& text,
                     std::source_location where = std::source_location::current()) {
    if (!detail::OnView(field, where)) return false;
    return detail::Expect(solvane::test::Type(field, text), where);
}

// One key pressed in the field, pressed first where the focus is elsewhere.
inline bool KeyIn(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  std::source_location where = std::source_location::current()) {
    if (!detail::OnView(field, where)) return false;
    QWidget* focus = field->window()->focusWidget();
    if (focus != field && !field->isAncestorOf(focus) &&
        !detail::Expect(solvane::test::Press(field), where))
        return false;
    return detail::Expect(solvane::test::Key(field, key, modifiers), where);
}

// The field's text replaced as a person does: pressed, all of it selected (ctrl+A) and the new
// text typed over it (an empty text deletes what stood there).
inline bool TypeOver(QWidget* field, const QString& text,
                     std::source_location where = std::source_location::current()) {
    if (!detail::OnView(field, where)) return false;
    if (!detail::Expect(solvane::test::Press(field), where)) return false;
    if (!detail::Expect(solvane::test::Key(field, Qt::Key_A, Qt::ControlModifier), where))
        return false;
    if (text.isEmpty()) return detail::Expect(solvane::test::Key(field, Qt::Key_Delete), where);
    return detail::Expect(solvane::test::TypeKeys(field, text), where);
}

// Text a person pastes (what no keyboard types: a tab, a line break) put on the clipboard and
// pasted over the field's whole text with ctrl+A, ctrl+V.
inline bool PasteOver(QWidget* field, const QString& text,
                      std::source_location where = std::source_location::current()) {
    if (!detail::OnView(field, where)) return false;
    QGuiApplication::clipboard()->setText(text);
    if (!detail::Expect(solvane::test::Press(field), where)) return false;
    if (!detail::Expect(solvane::test::Key(field, Qt::Key_A, Qt::ControlModifier), where))
        return false;
    return detail::Expect(solvane::test::Key(field, Qt::Key_V, Qt::ControlModifier), where);
}

// The tab of page i pressed, as a person turns to that page.
inline bool PushTab(QTabWidget* pages, int i,
                    std::source_location where = std::source_location::current()) {
    return Push(pages->tabBar(), pages->tabBar()->tabRect(i).center(), where);
}

// A page turned to for a walk that reads every page: by its tab where the window shows that tab
// as one a person can press, in code where it does not (a record's tabs before a record is open,
// a tab the mode hides or greys), as a person could not reach that page there at all. True when
// a press brought the page up.
inline bool TurnTo(QTabWidget* pages, int i,
                   std::source_location where = std::source_location::current()) {
    if (!pages->tabBar()->isVisible() || !pages->isTabVisible(i) || !pages->isTabEnabled(i)) {
        pages->setCurrentIndex(i);
        return false;
    }
    if (!PushTab(pages, i, where)) return false;
    return detail::Expect(pages->currentIndex() == i
                              ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure()
                                    << "the tab 「" << pages->tabText(i).toStdString()
                                    << "」 was pressed but its page did not come up",
                          where);
}

}  // namespace mtest
