#include "exercises/Playimage.h"

#include <QMouseEvent>

namespace client {

TPlayImage::TPlayImage(QWidget* parent, const QString& name) : TImage(parent, name) {}

void TPlayImage::mousePressEvent(QMouseEvent* e) {
    down_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TPlayImage::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const bool click = down_ && e->button() == Qt::LeftButton && rect().contains(p);
    down_ = false;
    e->accept();
    if (!click) return;
    clickPos_ = p;
    emit clickedAt(p);
    emit clicked();
}

}  // namespace client
