/*
 * Paints a rectangle with an optional bevel and caption, and turns a left press and release inside
 * it into clicked(). The setters store a value and ask for a repaint. paintEvent then draws the
 * fill, the bevel and the caption in that order, so later layers lie on top. Double clicks are
 * sent again as presses, so each of two quick taps can give a click.
 */
#include "client/components/Panel.h"

#include <QMouseEvent>
#include <QPainter>

#include "client/components/Touch.h"
#include "platform/Colors.h"

namespace client {

TPanel::TPanel(QWidget* parent, const QString& name) : QWidget(parent) {
    if (!name.isEmpty()) setObjectName(name);
}

void TPanel::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

void TPanel::SetColor(uint32_t color) {
    color_ = color;
    update();
}

void TPanel::SetFontColor(uint32_t color) {
    fontColor_ = color;
    update();
}

void TPanel::SetBevel(Bevel outer, int width) {
    bevel_ = outer;
    bevelWidth_ = width;
    update();
}

void TPanel::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}

void TPanel::SetTransparent(bool on) {
    transparent_ = on;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!transparent_) p.fillRect(rect(), platform::FromTColor(color_));
    if (bevel_ != bvNone) {
        const QColor light(255, 255, 255);
        const QColor dark(128, 128, 128);
        const QColor& tl = bevel_ == bvRaised ? light : dark;
        const QColor& br = bevel_ == bvRaised ? dark : light;
        // Ring 0 is the outermost and each next one lies a pixel further in; a width of 0 draws
        // none.
        for (int i = 0; i < bevelWidth_; ++i) {
            const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
            p.setPen(tl);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            // Drawn second, so this colour wins the two corner pixels that both pairs of lines
            // share.
            p.setPen(br);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
    }
    if (!caption_.isEmpty()) {
        p.setFont(font());
        p.setPen(platform::FromTColor(fontColor_));
        const int inset = bevel_ == bvNone ? 0 : bevelWidth_;
        p.drawText(rect().adjusted(inset, inset, -inset, -inset), int(alignment_), caption_);
    }
}

// The press sent again passes through here too, is no double click, and so reaches
// mousePressEvent.
bool TPanel::event(QEvent* e) { return SendDoubleClickAsPress(this, e) || QWidget::event(e); }

void TPanel::mousePressEvent(QMouseEvent* e) {
    // Another button pressed meanwhile clears the flag, so the left release then gives no click.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    const bool click =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) emit clicked();
    e->accept();
}

}  // namespace client
