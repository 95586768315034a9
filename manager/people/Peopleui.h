#pragma once
// Small helpers the people screens share to build their components.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <algorithm>
#include <type_traits>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/Liststyle.h"
#include "manager/shell/Storequestion.h"
#include "platform/Cp932.h"

namespace manager::ui {

template <class W>
W* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    if constexpr (std::is_base_of_v<QComboBox, W>) KeepChoicesWhole(widget);
    if constexpr (std::is_base_of_v<QAbstractItemView, W>) KeepCellsWhole(widget);
    return widget;
}

inline QLabel* Label(QWidget* parent, const QString& text, int x, int y, const char* name = "") {
    auto* l = new QLabel(text, parent);
    if (*name) l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A label of its own, measured, just after a frame's title: the style cuts a longer title by its
// own measure. Names the person a record of no known person stores, so nobody takes it for the
// patient's own.
inline QLabel* MakeBesideTitle(QGroupBox* frame, const char* name) {
    auto* l = Make<QLabel>(frame, name, 0, 0, 0, 0);
    l->setAutoFillBackground(true);  // over the frame's line, as the title is
    l->hide();
    return l;
}
inline void ShowBesideTitle(QGroupBox* frame, QLabel* label, const QString& text) {
    label->setText(text);
    const QSize size = label->sizeHint();
    const int x = 8 + label->fontMetrics().horizontalAdvance(frame->title() + QStringLiteral("　"));
    label->setGeometry(x, 0, std::min(size.width(), frame->width() - x), size.height());
    label->show();
}

inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x, int y,
                           int w = 90, int h = 28) {
    auto* b = Make<QPushButton>(parent, name, x, y, w, h);
    b->setText(caption);
    return b;
}

// An edit that takes no typing looks it: the window's grey behind its text, as a shown-only
// field of the desktop; an editable one has the desktop's own field colour.
inline void SetReadOnly(QLineEdit* edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    QPalette p = edit->palette();
    const QPalette desktop = QApplication::palette(edit);
    p.setColor(QPalette::Base,
               readOnly ? desktop.color(QPalette::Window) : desktop.color(QPalette::Base));
    edit->setPalette(p);
}

// Only the characters of the class pass, typed or pasted.
inline void AllowOnly(QLineEdit* edit, const char* charClass) {
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[%1]*").arg(QString::fromLatin1(charClass))), edit));
}

inline void SetupReportList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(false);
    list->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                       "border-bottom: 1px solid #d0d0d0; }"));
    StyleListSelection(list);
}

struct Column {
    const char* Caption;
    int Width;
    Qt::Alignment Align;
};

inline void SetColumns(QTreeWidget* list, std::initializer_list<Column> cols) {
    list->clear();
    list->setColumnCount(static_cast<int>(cols.size()));
    int i = 0;
    for (const auto& c : cols) {
        list->headerItem()->setText(i, QString::fromUtf8(c.Caption));
        list->headerItem()->setTextAlignment(i, c.Align | Qt::AlignVCenter);
        list->headerItem()->setData(i, Qt::UserRole, static_cast<int>(c.Align));
        list->setColumnWidth(i, c.Width);
        ++i;
    }
}

// The tooltip of a stored date that is no date: the stored text whole.
inline QString StoredDateTip(const std::string& stored) {
    return QStringLiteral("日付の登録値「%1」は日付ではありません。")
        .arg(QString::fromStdString(stored));
}

// Adds a row with the cells aligned as their column headers say.
inline QTreeWidgetItem* AddRow(QTreeWidget* list, const QStringList& cells, const QVariant& data) {
    auto* item = new QTreeWidgetItem(list, cells);
    item->setData(0, Qt::UserRole, data);
    for (int i = 0; i < cells.size(); ++i) {
        QVariant a = list->headerItem()->data(i, Qt::UserRole);
        if (a.isValid()) item->setTextAlignment(i, Qt::Alignment(a.toInt()) | Qt::AlignVCenter);
    }
    return item;
}

inline int ComboValue(const QComboBox* c) {
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}
inline void SelectByData(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }
// Selects a stored value: one that is not among the choices is shown as stored, as an item of
// its own (gone at the next call), so it is kept while nobody chooses another; NULL selects
// nothing.
// The 登録 question names it by the field's name (name) while it is chosen.
inline void SelectStored(QComboBox* c, const CField& value, const QString& name) {
    for (int i = c->count() - 1; i >= 0; --i)
        if (c->itemData(i, Qt::UserRole + 1).toBool()) c->removeItem(i);
    if (value.IsNull()) {
        c->setCurrentIndex(-1);
        return;
    }
    const int v = value.AsInteger();
    if (c->findData(v) < 0) {
        SelectStoredChoice(c, v, QStringLiteral("%1（登録値）").arg(v), name);
        c->setItemData(c->count() - 1, true, Qt::UserRole + 1);
    }
    c->setCurrentIndex(c->findData(v));
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// Trims blanks and control characters from both ends.
inline QString TrimmedText(const QString& s) {
    int a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

}  // namespace manager::ui
