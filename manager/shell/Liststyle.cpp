#include "manager/shell/Liststyle.h"

#include <QAbstractItemView>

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
}

}  // namespace manager
