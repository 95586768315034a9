#include "client/components/Touch.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace client {

bool SendDoubleClickAsPress(QWidget* target, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* dbl = static_cast<QMouseEvent*>(event);
    QMouseEvent press(QEvent::MouseButtonPress, dbl->position(), dbl->scenePosition(),
                      dbl->globalPosition(), dbl->button(), dbl->buttons(), dbl->modifiers(),
                      dbl->pointingDevice());
    press.setTimestamp(dbl->timestamp());
    QCoreApplication::sendEvent(target, &press);
    event->setAccepted(press.isAccepted());
    return true;
}

}  // namespace client
