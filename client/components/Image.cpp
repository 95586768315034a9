#include "client/components/Image.h"

#include <QMouseEvent>
#include <QPainter>

#include "client/components/Touch.h"

namespace client {

TImage::TImage(QWidget* parent, const QString& name) : QWidget(parent) {
    if (!name.isEmpty()) setObjectName(name);
}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

QImage& TImage::Canvas() {
    if (picture_.size() != size()) {
        QImage fresh(size(), QImage::Format_RGB32);
        fresh.fill(Qt::white);
        if (!picture_.isNull()) {
            QPainter p(&fresh);
            p.drawImage(0, 0, picture_);
        }
        picture_ = fresh;
    }
    update();
    return picture_;
}

void TImage::SetStretch(bool on) {
    stretch_ = on;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    if (stretch_)
        p.drawImage(rect(), picture_);
    else
        p.drawImage(0, 0, picture_);
}

bool TImage::event(QEvent* e) { return SendDoubleClickAsPress(this, e) || QWidget::event(e); }

void TImage::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
    const bool click =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) emit clicked();
    e->accept();
}

}  // namespace client
