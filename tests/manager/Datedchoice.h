#pragma once
// How a record dated after today is to come in, chosen as a person chooses it in the list the
// tablet and exchange imports share: the row's choice opened by a press at its place on the
// window, then the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include "tests/support/Windowclick.h"

namespace mtest {

// The row whose record starts with label; steps down the choices: 0 取り込まない,
// 1 この日付のまま, 2 今日の日付に直す.
inline void ChooseDated(QTreeWidget* list, const QString& label, int steps) {
    const int record = list->columnCount() - 2, last = list->columnCount() - 1;
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(record).startsWith(label)) item = list->topLevelItem(i);
    ASSERT_NE(item, nullptr) << label.toStdString();
    auto* choice = qobject_cast<QComboBox*>(list->itemWidget(item, last));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentIndex(), 0) << "left out unless chosen";
    list->scrollToItem(item);
    // A combo box's list takes the release once the press opened it, so the press alone is
    // checked to arrive through the window.
    ASSERT_TRUE(solvane::test::ClickThroughWindow(choice));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < steps; ++i) QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(choice->currentIndex(), steps);
}

}  // namespace mtest
