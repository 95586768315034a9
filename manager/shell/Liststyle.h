#pragma once
// The chosen row of every list of the manager: white text on a strong blue,
// with the focus on the list or on a button, so whom 編集 or 削除 will act on
// can always be read.
#include <QColor>

class QAbstractItemView;

namespace manager {

inline const QColor kSelectionBackground{0x1f, 0x5f, 0xbf};
inline const QColor kSelectionText{Qt::white};

void StyleListSelection(QAbstractItemView* list);

}  // namespace manager
