// The date pair and the pager the history tabs, graphs and report dialogs share.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <vector>

#include "manager/people/Listparts.h"
#include "tests/manager/Screenpress.h"

using namespace manager::ui;

// Moving one picker past the other drags the other to the same day, so the pair never ends before
// it starts. Bounds set through the pair reach both pickers.
TEST(DatePair, ThePickerTheUserMovesWinsAndBothShareTheBounds) {
    QWidget host;
    QDateEdit* s = MakeDatePicker(&host, "S", 0, 0);
    QDateEdit* e = MakeDatePicker(&host, "E", 120, 0);
    int changes = 0;
    CDatePair pair(s, e, [&] { ++changes; });
    pair.SetBounds(QDate(1950, 1, 1), QDate(2100, 1, 1));
    EXPECT_EQ(e->minimumDate(), QDate(1950, 1, 1));
    EXPECT_EQ(s->maximumDate(), QDate(2100, 1, 1));
    pair.SetDates(QDate(2024, 5, 10), QDate(2024, 5, 10));
    // Setting bounds or dates from code does not run the callback; the count stays 0 until a key
    // is pressed.
    EXPECT_EQ(changes, 0);

    // A press near the left edge lands in the year section, so each arrow key moves a whole year.
    const QPoint year(8, s->height() / 2);
    mtest::Push(s, year);
    mtest::KeyIn(s, Qt::Key_Up);  // 2025
    EXPECT_EQ(pair.Start(), QDate(2025, 5, 10));
    EXPECT_EQ(pair.End(), QDate(2025, 5, 10));

    mtest::Push(e, year);
    mtest::KeyIn(e, Qt::Key_Down);
    mtest::KeyIn(e, Qt::Key_Down);
    EXPECT_EQ(pair.End(), QDate(2023, 5, 10));
    EXPECT_EQ(pair.Start(), QDate(2023, 5, 10));
    // One call for the Up key and two for the Down keys: the picker that is dragged along adds no
    // call of its own.
    EXPECT_EQ(changes, 3);

    pair.SetDates(QDate(2024, 6, 1), QDate(2024, 1, 1));  // never a range ending first
    EXPECT_EQ(pair.End(), QDate(2024, 6, 1));
}

TEST(Pager, PagesThroughItsCountAndStopsAtBothEnds) {
    QWidget host;
    std::vector<int> asked;
    // Declared before it is built because the callback captures it by reference and uses it on
    // later presses.
    CPager* pager = nullptr;
    pager = new CPager(&host, "P", "L", "N", 4, 312, [&](int p) {
        asked.push_back(p);
        pager->Shown(p);
    });
    EXPECT_EQ(pager->Label->text(), "000/000");
    EXPECT_FALSE(pager->Prev->isEnabled());
    EXPECT_FALSE(pager->Next->isEnabled());

    // 41 rows at 20 a page make 3 pages, the last holding one row. Restart returns the page to
    // load, and the label changes once Shown is called.
    EXPECT_EQ(pager->Restart(41, 20), 1);
    pager->Shown(1);
    EXPECT_EQ(pager->Label->text(), "001/003");
    mtest::Push(pager->Prev);
    EXPECT_TRUE(asked.empty());
    mtest::Push(pager->Next);
    mtest::Push(pager->Next);
    EXPECT_EQ(pager->Label->text(), "003/003");
    EXPECT_FALSE(pager->Next->isEnabled());
    EXPECT_TRUE(pager->Prev->isEnabled());
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));

    // Keeping a page that no longer exists lands on the last one.
    EXPECT_EQ(pager->Restart(20, 20, 3), 1);
    // With no rows there is no page to keep, so the answer is 0, not 1.
    EXPECT_EQ(pager->Restart(0, 20, 3), 0);
    pager->Shown(0);
    EXPECT_EQ(pager->Label->text(), "000/000");
}
