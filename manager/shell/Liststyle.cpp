#include "manager/shell/Liststyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace manager {

void StyleListSelection(QAbstractItemView* list) {
    QPalette pal = list->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, kSelectionBackground);
        pal.setColor(group, QPalette::HighlightedText, kSelectionText);
    }
    list->setPalette(pal);
    // A style sheet's item rule draws the rows itself, so the selection gets one too.
    list->setStyleSheet(list->styleSheet() +
                        QStringLiteral(" QAbstractItemView::item:selected { background: %1; "
                                       "color: %2; }")
                            .arg(kSelectionBackground.name(), kSelectionText.name()));
    KeepCellsWhole(list);
}

namespace {

QHeaderView* ColumnsOf(QAbstractItemView* list) {
    if (auto* t = qobject_cast<QTreeView*>(list)) return t->header();
    if (auto* t = qobject_cast<QTableView*>(list)) return t->horizontalHeader();
    return nullptr;
}

// Widens the columns to the cells of rows first..last (of the top level).
void WidenTo(QAbstractItemView* list, QHeaderView* columns, int first, int last) {
    // A list that wraps its cells shows them whole on more lines: its columns keep their widths.
    if (auto* t = qobject_cast<QTreeView*>(list); t && t->wordWrap()) return;
    QAbstractItemModel* m = list->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (columns->isSectionHidden(c) || columns->sectionSize(c) == 0) continue;
        int widest = columns->sectionSize(c);
        for (int r = first; r <= last; ++r)
            widest = std::max(widest, list->sizeHintForIndex(m->index(r, c)).width());
        if (widest > columns->sectionSize(c)) columns->resizeSection(c, widest);
    }
}

const char kOwnTip[] = "solvaneWholeTip";

// The box's own option, as its paint event makes it (the member is protected; a pointer to it
// taken through a class of ours calls it on any box).
struct COptionOfBox : QComboBox {
    static void Init(const QComboBox* box, QStyleOptionComboBox* o) {
        (box->*&COptionOfBox::initStyleOption)(o);
    }
};

// The width the closed box gives its text: the edit field less the style's margin and the icon.
int TextRoom(const QComboBox* box, const QStyleOptionComboBox& o) {
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box);
    int room = field.width() - 2;
    if (!o.currentIcon.isNull()) room -= o.iconSize.width() + 4;
    return room;
}

bool Cut(const QComboBox* box, const QStyleOptionComboBox& o) {
    return !box->isEditable() &&
           box->fontMetrics().horizontalAdvance(o.currentText) > TextRoom(box, o);
}

void TipIfCut(QComboBox* box) {
    QStyleOptionComboBox o;
    COptionOfBox::Init(box, &o);
    if (Cut(box, o)) {
        box->setToolTip(o.currentText);
        box->setProperty(kOwnTip, true);
    } else if (box->property(kOwnTip).toBool()) {
        box->setToolTip(QString());
        box->setProperty(kOwnTip, false);
    }
}

// A closed box paints a choice it cannot hold ending in 「…」 (the style would only clip it), its
// tooltip whole; the tooltip follows every change of the box's size, font and style.
class CElideClosed : public QObject {
public:
    explicit CElideClosed(QComboBox* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        auto* box = static_cast<QComboBox*>(target);
        switch (e->type()) {
            case QEvent::Paint:
                return PaintElided(box);
            case QEvent::Resize:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::Polish:
            case QEvent::Show:
                TipIfCut(box);
                break;
            default:
                break;
        }
        return false;
    }

private:
    // As the box's own paint event, with the text elided; a text that fits is left to it.
    static bool PaintElided(QComboBox* box) {
        QStyleOptionComboBox o;
        COptionOfBox::Init(box, &o);
        if (box->currentIndex() < 0 || !Cut(box, o)) return false;
        o.currentText =
            box->fontMetrics().elidedText(o.currentText, Qt::ElideRight, TextRoom(box, o));
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        painter.drawComplexControl(QStyle::CC_ComboBox, o);
        painter.drawControl(QStyle::CE_ComboBoxLabel, o);
        return true;
    }
};

// The choices of a box whose list is as wide as the screen, each on as many lines as it needs in
// the list's width (the list measures its rows without it).
class CWrappedChoices : public QStyledItemDelegate {
public:
    CWrappedChoices(QListView* view, int room) : QStyledItemDelegate(view), room_(room) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Less the row's text margins on either side.
        const QRect text =
            option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, room_ - 8), 1 << 20),
                                            Qt::TextWordWrap, index.data().toString());
        return {std::min(size.width(), room_), std::max(size.height(), text.height() + 4)};
    }

private:
    int room_;
};

// Widens the box's list to the choices first..last; it never narrows (a list cleared and filled
// again keeps its width). A list cannot be wider than the screen: there a choice too long for
// it is wrapped, its row as tall as it.
void WidenChoices(QComboBox* box, int first, int last) {
    QAbstractItemView* view = box->view();
    int widest = 0;
    // The row's own measure, and at least the text with a row's margins (a menu-item row may
    // measure less than it paints).
    for (int i = first; i <= last && i < box->count(); ++i)
        widest = std::max({widest,
                           view->sizeHintForIndex(box->model()->index(i, box->modelColumn(),
                                                                      box->rootModelIndex()))
                               .width(),
                           view->fontMetrics().horizontalAdvance(box->itemText(i)) + 16});
    const int frame = 2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view);
    const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int need = widest + frame + bar;
    const int screen = box->screen()->availableGeometry().width();
    auto* list = qobject_cast<QListView*>(view);
    // The box's popup has a frame of its own around the list's.
    if (need > screen - frame && list && !list->wordWrap()) {
        list->setItemDelegate(new CWrappedChoices(list, std::max(1, screen - 2 * frame - bar)));
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
    }
    const int width = std::min(need, screen - frame);
    if (width > view->minimumWidth()) view->setMinimumWidth(width);
    TipIfCut(box);
}

}  // namespace

void KeepCellsWhole(QAbstractItemView* list) {
    QHeaderView* columns = ColumnsOf(list);
    QAbstractItemModel* m = list->model();
    if (!columns || !m || list->property("solvaneCellsWhole").toBool()) return;
    list->setProperty("solvaneCellsWhole", true);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, list,
                     [list, columns](const QModelIndex& parent, int first, int last) {
                         if (!parent.isValid()) WidenTo(list, columns, first, last);
                     });
    QObject::connect(m, &QAbstractItemModel::dataChanged, list,
                     [list, columns](const QModelIndex& a, const QModelIndex& b) {
                         if (!a.parent().isValid()) WidenTo(list, columns, a.row(), b.row());
                     });
    if (m->rowCount() > 0) WidenTo(list, columns, 0, m->rowCount() - 1);
}

void KeepChoicesWhole(QComboBox* box) {
    QAbstractItemModel* m = box->model();
    QObject::connect(
        m, &QAbstractItemModel::rowsInserted, box,
        [box](const QModelIndex&, int first, int last) { WidenChoices(box, first, last); });
    QObject::connect(
        m, &QAbstractItemModel::dataChanged, box,
        [box](const QModelIndex& a, const QModelIndex& b) { WidenChoices(box, a.row(), b.row()); });
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box] { TipIfCut(box); });
    new CElideClosed(box);
    WidenChoices(box, 0, box->count() - 1);
}

}  // namespace manager
