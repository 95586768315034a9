/*
 * Shared helpers for the content screens: set up a tree widget as a flat grid, move training menu
 * items into and out of its rows, and check, trim and colour form input. The rows themselves carry
 * the data: a cell's text is the name and its Qt::UserRole value the number, so ItemsOf can
 * rebuild the items from the widget alone. SetupList comes before SetItemColumns or WrapCells,
 * because it turns on uniform row heights, which wrapping has to turn off again.
 */
#include "manager/content/Contentui.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "manager/shell/Liststyle.h"
#include "platform/Cp932.h"

namespace manager::content {

namespace {

struct ItemColumn {
    const char* Caption;
    int Width;
    Qt::Alignment Align;
};

// Indexed by tree column: entry 0 is the row number, entries 1 to 6 match the cells of
// SetItemCells in the same order.
const ItemColumn kItemColumns[7] = {
    {"No", 30, Qt::AlignRight},       {"トレーニング名", 130, Qt::AlignLeft},
    {"種類１", 90, Qt::AlignHCenter}, {"種類２", 70, Qt::AlignHCenter},
    {"難易度", 70, Qt::AlignHCenter}, {"速度", 70, Qt::AlignHCenter},
    {"問題数", 70, Qt::AlignHCenter},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows as tall as their cells wrapped in their columns: the view asks its rows' heights without
// the columns' widths, so a wrapped cell would be cut to one line.
class CWrappedCells : public QStyledItemDelegate {
public:
    explicit CWrappedCells(QTreeWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base hint is the least height; wrapped text can only raise it. A column 130 wide
        // wraps at 122, and three lines measuring 45 in all give a row of at least 49.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Less the cell's text margins and grid line on either side.
        const int width = std::max(1, list_->header()->sectionSize(index.column()) - 8);
        // The huge height leaves only the width to limit the text, and the floor of 1 above keeps
        // that width positive in a very narrow column.
        const QRect text = option.fontMetrics.boundingRect(
            QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, index.data().toString());
        size.setHeight(std::max(size.height(), text.height() + 4));
        return size;
    }

private:
    QTreeWidget* list_;
};

}  // namespace

void SetupList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                       "border-bottom: 1px solid #d0d0d0; }"));
    StyleListSelection(list);
}

void WrapCells(QTreeWidget* list) {
    list->setUniformRowHeights(false);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A view does not own its delegate; the list passed as parent is what deletes it.
    list->setItemDelegate(new CWrappedCells(list));
    // A new column width changes where text wraps, so row heights must be measured again.
    QObject::connect(list->header(), &QHeaderView::sectionResized, list,
                     [list] { list->doItemsLayout(); });
}

void SetItemColumns(QTreeWidget* list) {
    list->clear();
    list->setColumnCount(7);
    for (int i = 0; i < 7; ++i) {
        list->headerItem()->setText(i, QString::fromUtf8(kItemColumns[i].Caption));
        list->headerItem()->setTextAlignment(i, kItemColumns[i].Align | Qt::AlignVCenter);
        list->setColumnWidth(i, kItemColumns[i].Width);
    }
    list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    // A name another program stored may be longer than the column: shown whole, wrapped.
    WrapCells(list);
}

// Leaves the number shown in column 0 alone, so an existing row can be refilled in place. Column 0
// instead carries the two values that have no column: StoredDetailNo in UserRole and Changed in
// the role after it.
void SetItemCells(QTreeWidgetItem* row, const CTrainingMenuItem& it) {
    const std::pair<const std::string*, int> cells[6] = {
        {&it.TrainingName, it.TrainingID}, {&it.Kind1Name, it.Kind1}, {&it.Kind2Name, it.Kind2},
        {&it.LevelName, it.Level},         {&it.SpeedName, it.Speed}, {&it.CountName, it.Count}};
    row->setData(0, Qt::UserRole, it.StoredDetailNo);
    row->setData(0, Qt::UserRole + 1, it.Changed);
    for (int i = 0; i < 6; ++i) {
        row->setText(i + 1, Q(*cells[i].first));
        row->setData(i + 1, Qt::UserRole, cells[i].second);
        row->setTextAlignment(i + 1, kItemColumns[i + 1].Align | Qt::AlignVCenter);
    }
}

// The new row goes to the end of the list, which owns it; position is only the number shown, not
// where the row is inserted.
QTreeWidgetItem* AddItemRow(QTreeWidget* list, int position, const CTrainingMenuItem& item) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::number(position));
    row->setTextAlignment(0, kItemColumns[0].Align | Qt::AlignVCenter);
    SetItemCells(row, item);
    return row;
}

// Reverse of SetItemCells: columns and roles must stay the same in both, or fields come back
// swapped or zero.
CTrainingMenuItem ItemOfRow(const QTreeWidgetItem* row) {
    CTrainingMenuItem it;
    auto text = [row](int c) { return row->text(c).toStdString(); };
    auto value = [row](int c) { return row->data(c, Qt::UserRole).toInt(); };
    it.TrainingName = text(1);
    it.TrainingID = value(1);
    it.Kind1Name = text(2);
    it.Kind1 = value(2);
    it.Kind2Name = text(3);
    it.Kind2 = value(3);
    it.LevelName = text(4);
    it.Level = value(4);
    it.SpeedName = text(5);
    it.Speed = value(5);
    it.CountName = text(6);
    it.Count = value(6);
    it.StoredDetailNo = value(0);
    it.Changed = row->data(0, Qt::UserRole + 1).toBool();
    return it;
}

std::vector<CTrainingMenuItem> ItemsOf(const QTreeWidget* list) {
    std::vector<CTrainingMenuItem> items;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        items.push_back(ItemOfRow(list->topLevelItem(i)));
    return items;
}

// Rewrites only the text of column 0, so the values kept there under the user roles survive.
void RenumberRows(QTreeWidget* list) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(0, QString::number(i + 1));
}

// Names the first character that CP932 cannot hold; an empty result means the text, even an empty
// one, is acceptable.
std::string Cp932Refusal(const char* field, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested as one character, since half of it cannot be converted: a
        // letter followed by an emoji has size 3 and is checked in steps of 1 and 2.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        std::string out;
        const QString ch = text.mid(i, n);
        if (!platform::TryToCp932(ch.toStdString(), out))
            return std::string("「") + field + "」に使用できない文字「" + ch.toStdString() +
                   "」が含まれています。";
        i += n;
    }
    return {};
}

// Strips spaces and control characters, codes up to 32, from both ends; a full-width space stays.
// For two spaces, "ab" and one space, a is 2 and b is 4, leaving "ab"; blank text ends with a
// equal to b and gives an empty string.
QString TrimLow(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

void PaintForm(QWidget* form) {
    // Without this a child widget would not fill its own background and the colour would not show.
    form->setAutoFillBackground(true);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, QColor(240, 255, 255));
    form->setPalette(pal);
}

// Changes only the look; the control's enabled state is left to the caller.
void PaintEnabled(QWidget* control, bool enabled) {
    QPalette pal = control->palette();
    const QColor base = enabled ? QColor(Qt::white) : QColor(240, 240, 240);
    // Setting the three groups alike makes the colour follow the argument, whatever state the
    // control is in.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::Button, base);
    }
    control->setPalette(pal);
}

}  // namespace manager::content
