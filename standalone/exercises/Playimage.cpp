#include "standalone/exercises/Playimage.h"

#include <QMouseEvent>

namespace holm {

TPlayImage::TPlayImage(QWidget* parent, const QString& name) : client::TImage(parent, name) {}

void TPlayImage::mousePressEvent(QMouseEvent* e) {
    // A touch counts where it lands; the release only ends it.
    down_ = e->button() == Qt::LeftButton;
    e->accept();
    if (down_) emit clickedAt(e->position().toPoint());
}

void TPlayImage::mouseReleaseEvent(QMouseEvent* e) {
    down_ = false;
    e->accept();
}

}  // namespace holm
