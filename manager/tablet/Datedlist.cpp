#include "manager/tablet/Datedlist.h"

#include <QComboBox>
#include <QTreeWidget>

#include "manager/people/Peopleui.h"

namespace manager {

using namespace ui;

namespace {

// Where a listed row keeps what it stands for (column 0).
constexpr int kUserRole = Qt::UserRole, kKindRole = Qt::UserRole + 1, kNoRole = Qt::UserRole + 2,
              kLabelRole = Qt::UserRole + 3;

}  // namespace

QTreeWidget* MakeDatedList(QWidget* parent, int x, int y, int w, int h, bool perPerson) {
    auto* list = Make<QTreeWidget>(parent, "ListDated", x, y, w, h);
    SetupReportList(list);
    if (perPerson)
        SetColumns(list, {{"利用者", 150, Qt::AlignLeft},
                          {"今日より後の日付の記録", w - 324, Qt::AlignLeft},
                          {"取り込み方", 150, Qt::AlignLeft}});
    else
        SetColumns(list, {{"今日より後の日付の記録", w - 154, Qt::AlignLeft},
                          {"取り込み方", 130, Qt::AlignLeft}});
    list->hide();
    return list;
}

void ShowDatedRows(QTreeWidget* list, const std::vector<CDatedRow>& rows) {
    list->clear();
    const bool perPerson = list->columnCount() > 2;
    for (const CDatedRow& d : rows) {
        QStringList cells;
        if (perPerson) cells << Q(d.Person);
        cells << Q(d.Label) << QString();
        QTreeWidgetItem* item = AddRow(list, cells, d.UserID);
        item->setData(0, kKindRole, Q(d.Kind));
        item->setData(0, kNoRole, d.No);
        item->setData(0, kLabelRole, Q(d.Label));
        item->setToolTip(perPerson ? 1 : 0, Q(d.Label));
        auto* choice = new QComboBox(list);
        choice->setObjectName(QStringLiteral("ComboDated"));
        choice->addItem(QStringLiteral("取り込まない"), static_cast<int>(CDatedChoice::LeaveOut));
        choice->addItem(QStringLiteral("この日付のまま"), static_cast<int>(CDatedChoice::Keep));
        choice->addItem(QStringLiteral("今日の日付に直す"), static_cast<int>(CDatedChoice::Today));
        list->setItemWidget(item, list->columnCount() - 1, choice);
    }
    list->setVisible(list->topLevelItemCount() > 0);
}

CDatedChoices DatedChoices(const QTreeWidget* list, std::vector<std::string>* leftOut) {
    CDatedChoices choices;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const auto* choice =
            qobject_cast<QComboBox*>(list->itemWidget(item, list->columnCount() - 1));
        const CDatedChoice c = choice ? static_cast<CDatedChoice>(choice->currentData().toInt())
                                      : CDatedChoice::LeaveOut;
        choices[{item->data(0, kKindRole).toString().toStdString(),
                 item->data(0, kUserRole).toInt(), item->data(0, kNoRole).toInt()}] = c;
        if (c == CDatedChoice::LeaveOut && leftOut)
            leftOut->push_back(item->data(0, kLabelRole).toString().toStdString());
    }
    return choices;
}

}  // namespace manager
