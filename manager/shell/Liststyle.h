#pragma once
// The chosen row of every list of the manager: white text on a strong blue,
// with the focus on the list or on a button, so whom 編集 or 削除 will act on
// can always be read. Every list shows its cells whole and every box of
// choices its choices whole, so a long name is never cut.
#include <QColor>

class QAbstractItemView;
class QComboBox;

namespace manager {

inline const QColor kSelectionBackground{0x1f, 0x5f, 0xbf};
inline const QColor kSelectionText{Qt::white};

// The selection's colours, and the cells whole (below).
void StyleListSelection(QAbstractItemView* list);

// Each shown column of a tree or table at least as wide as its widest cell, as rows come and
// change (a list scrolls, so a name never needs cutting); a column of no width stays hidden.
void KeepCellsWhole(QAbstractItemView* list);

// The box's list opens as wide as its longest choice; the closed box keeps the place its
// screen gives it, and a choice cut there ends in 「…」 and is whole in its tooltip.
void KeepChoicesWhole(QComboBox* box);

}  // namespace manager
