/*
 * Turns mouse events into one touch report: touchOn_ decides whether the press or the release
 * calls Touched, which stores the position before emitting it.
 */
#include "exercises/kit/Playimage.h"

#include <QMouseEvent>

namespace exercises::kit {

TPlayImage::TPlayImage(QWidget* parent, const QString& name, TouchOn touchOn)
    : client::TImage(parent, name), touchOn_(touchOn) {}

void TPlayImage::mousePressEvent(QMouseEvent* e) {
    down_ = e->button() == Qt::LeftButton;
    e->accept();
    if (down_ && touchOn_ == TouchOn::Press) Touched(e->position().toPoint());
}

void TPlayImage::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A release counts only if the left press began here and the pointer is still inside.
    const bool click = down_ && e->button() == Qt::LeftButton && rect().contains(p);
    down_ = false;
    e->accept();
    if (click && touchOn_ == TouchOn::Release) {
        Touched(p);
        emit clicked();
    }
}

void TPlayImage::Touched(QPoint p) {
    clickPos_ = p;
    emit clickedAt(p);
}

}  // namespace exercises::kit
