#include "manager/shell/Editfilter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace manager {

void CLetterDigitFilter::Install(QLineEdit* edit) {
    edit->installEventFilter(new CLetterDigitFilter(edit));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool CLetterDigitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace) return false;
        if (!text.isEmpty() && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            for (QChar c : text)
                if (!c.isLetterOrNumber()) return true;  // dropped
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace manager
