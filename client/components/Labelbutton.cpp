/*
 * Turns pointer events into a press state and paints the button from it, as a picture or as a
 * bevelled slab with a shadowed caption. The Qt event overrides hand presses, releases and
 * crossings to a form's handler when one is set, otherwise to the built-in F handlers, which move
 * pressState_ between 0 (up), 1 (held inside) and 2 (held, pointer outside). paintEvent draws the
 * pressed look for state 1 alone. The clicked signal depends on leftDown_ instead, so it still
 * works when a form replaces the handlers.
 */
#include "client/components/Labelbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "client/components/Touch.h"
#include "platform/Colors.h"

namespace client {

TLabelButton::TLabelButton(QWidget* owner, const QString& name) : QWidget(owner) {
    if (!name.isEmpty()) setObjectName(name);
    // A label has no window focus of its own; the focused edit keeps it.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

TLabelButton::~TLabelButton() = default;

// Shifts the three low bytes by delta separately and holds each between 0 and 255, so a channel
// saturates instead of spilling into its neighbour. 0x800000 with +64 gives 0xC04040, with -64 it
// gives 0x400000.
uint32_t TLabelButton::CalcColor(uint32_t color, int delta) {
    auto channel = [&](int shift) {
        const int v = static_cast<int>((color >> shift) & 0xFF) + delta;
        return static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

void TLabelButton::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

void TLabelButton::SetColor(uint32_t color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void TLabelButton::SetFontColor(uint32_t color) {
    if (fontColor_ == color) return;
    fontColor_ = color;
    update();
}

void TLabelButton::SetAlignment(TAlignment a) {
    alignment_ = a;
    update();
}

void TLabelButton::SetShadow(int shadow) {
    if (shadow > 10 || shadow == shadow_) return;
    shadow_ = shadow;
    update();
}

void TLabelButton::SetShadowColor(uint32_t color) {
    if (color == shadowColor_) return;
    shadowColor_ = color;
    update();
}

void TLabelButton::SetDisabledColor(uint32_t faceColor, uint32_t textColor) {
    if (faceColor == disabledFace_ && textColor == disabledText_) return;
    disabledFace_ = faceColor;
    disabledText_ = textColor;
    update();
}

void TLabelButton::SetImageList(const TImageList* list) {
    if (list == imageList_) return;
    imageList_ = list;
    update();
}

// Set the image list first: the mask is copied from the list held at this moment, and repeating
// the same index returns early. Index -1, or one beyond the list, leaves the mask null, and then
// the whole surface takes presses.
void TLabelButton::SetMaskIndex(int index) {
    if (index == maskIndex_) return;
    mask_ = QImage();
    if (imageList_ && index != -1 && index >= 0 && imageList_->Count() > index)
        mask_ = imageList_->Get(index).convertToFormat(QImage::Format_RGB32);
    maskIndex_ = index;
}

void TLabelButton::FMouseDown(TLabelButton*, Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    // A press on the transparent part of the picture (the colour of the
    // mask's top-left pixel) is no press.
    if (imageList_ && !mask_.isNull() && mask_.valid(x, y) &&
        mask_.pixel(x, y) == mask_.pixel(0, 0))
        return;
    pressState_ = 1;
    repaint();
}

void TLabelButton::FMouseUp(TLabelButton*, Qt::MouseButton button, int, int) {
    if (button != Qt::LeftButton || pressState_ <= 0) return;
    // In state 2 the button already looks raised, so its release needs no redraw.
    const bool wasInside = pressState_ == 1;
    pressState_ = 0;
    if (wasInside) repaint();
}

void TLabelButton::FMouseEnter(TLabelButton*) {
    if (pressState_ > 0 && pressState_ != 1) {
        pressState_ = 1;
        repaint();
    }
}

void TLabelButton::FMouseLeave(TLabelButton*) {
    if (pressState_ > 0 && pressState_ != 2) {
        pressState_ = 2;
        repaint();
    }
}

// pointerInside_ filters repeats: a crossing can be reported by Qt's enter and leave events as
// well as by mouseMoveEvent, and the handler should hear of it once.
void TLabelButton::Enter() {
    if (pointerInside_) return;
    pointerInside_ = true;
    if (OnMouseEnter)
        OnMouseEnter(this);
    else
        FMouseEnter(this);
}

void TLabelButton::Leave() {
    if (!pointerInside_) return;
    pointerInside_ = false;
    if (OnMouseLeave)
        OnMouseLeave(this);
    else
        FMouseLeave(this);
}

bool TLabelButton::event(QEvent* e) { return SendDoubleClickAsPress(this, e) || QWidget::event(e); }

void TLabelButton::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) leftDown_ = true;
    // Set without calling the enter handler: the press itself shows the pointer is here, and a
    // later Leave needs the flag to get through.
    pointerInside_ = true;
    if (OnMouseDown)
        OnMouseDown(this, e->button(), pos.x(), pos.y());
    else
        FMouseDown(this, e->button(), pos.x(), pos.y());
    e->accept();
}

void TLabelButton::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (OnMouseUp)
        OnMouseUp(this, e->button(), pos.x(), pos.y());
    else
        FMouseUp(this, e->button(), pos.x(), pos.y());
    const bool click = e->button() == Qt::LeftButton && leftDown_ && rect().contains(pos);
    if (e->button() == Qt::LeftButton) leftDown_ = false;
    e->accept();
    // Emitted last, so a slot runs after leftDown_ is reset and no member is used once it returns.
    if (click) emit clicked();
}

void TLabelButton::mouseMoveEvent(QMouseEvent* e) {
    // While the button holds the pointer grab, crossing its edge is seen here.
    if (leftDown_) {
        if (rect().contains(e->position().toPoint()))
            Enter();
        else
            Leave();
    }
    if (OnMouseMove) OnMouseMove(this);
    e->accept();
}

void TLabelButton::enterEvent(QEnterEvent*) { Enter(); }

void TLabelButton::leaveEvent(QEvent*) { Leave(); }

static QImage Greyed(const QImage& picture) {
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    return grey.convertToFormat(QImage::Format_ARGB32);
}

// Bevel, shadow and a little air: a width of 160 with a shadow of 3 gives 3 + 3 + 5 = 11. Below 96
// pixels the last part stays at 2.
int TLabelButton::CaptionMargin() const { return 3 + shadow_ + std::max(2, width() / 32); }

QFont TLabelButton::CaptionFont() const {
    // A caption keeps clear of the bevel on both sides: one that would touch
    // it (レベル20 on a level button) is set a little smaller, never cut.
    QFont f = font();
    const int room = width() - 2 * CaptionMargin();
    if (caption_.isEmpty() || room <= 0) return f;
    // A font is sized in pixels or in points and the other measure reads -1, so the shrinking must
    // stay in the unit the font came with.
    const bool pixels = f.pixelSize() > 0;
    int size = pixels ? f.pixelSize() : f.pointSize();
    // Stops at size 8 even if the caption is still too wide; a font of 8 or less is left as it is.
    while (size > 8 && QFontMetrics(f).horizontalAdvance(caption_) > room) {
        --size;
        if (pixels)
            f.setPixelSize(size);
        else
            f.setPointSize(size);
    }
    return f;
}

void TLabelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width();
    const int H = height();
    const int pressed = pressState_ == 1 ? 1 : 0;
    const bool enabled = isEnabled();

    // Picture 0 is the raised face, picture 1 the pressed one. A list without the wanted picture
    // falls through to the painted slab.
    if (imageList_ && imageList_->Count() > pressed) {
        const QImage& face = imageList_->Get(pressed);
        p.drawImage(0, 0, enabled ? face : Greyed(face));
    } else {
        const uint32_t F = enabled ? color_ : disabledFace_;
        p.fillRect(rect(), platform::FromTColor(pressed ? CalcColor(F, -32) : F));

        // Light above and dark below reads as raised; a press swaps them. Both shades come from F
        // itself, not from the fill that a press darkens.
        const QColor upper = platform::FromTColor(CalcColor(F, pressed ? -64 : 64));
        const QColor lower = platform::FromTColor(CalcColor(F, pressed ? 64 : -64));
        QPolygon ul;
        ul << QPoint(0, 0) << QPoint(W, 0) << QPoint(W - 3, 3) << QPoint(3, 3) << QPoint(3, H - 3)
           << QPoint(0, H);
        p.setPen(upper);
        p.setBrush(upper);
        p.drawPolygon(ul);
        QPolygon lr;
        lr << QPoint(W, 0) << QPoint(W, H) << QPoint(0, H) << QPoint(4, H - 4)
           << QPoint(W - 4, H - 4) << QPoint(W - 4, 4);
        p.setPen(lower);
        p.setBrush(lower);
        p.drawPolygon(lr);
    }

    if (caption_.isEmpty()) return;
    const QFont face = CaptionFont();
    p.setFont(face);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm(face);
    const int tw = fm.horizontalAdvance(caption_);
    const int th = fm.height();
    const int y = (H - th) / 2 + pressed;
    int x = 0;
    switch (alignment_) {
        case taLeftJustify:
            x = shadow_ + pressed + 1;
            break;
        case taRightJustify:
            // Leaves room for the shadow: W = 100, tw = 40 and a shadow of 3 give x = 55, so the
            // deepest copy ends at 98.
            x = W - tw - shadow_ + pressed - 2;
            break;
        case taCenter:
            x = (W - tw) / 2 + pressed;
            break;
    }
    const int baseline = y + fm.ascent();
    p.setPen(platform::FromTColor(shadowColor_));
    // One copy per pixel of depth makes a solid slanting shadow; the caption is drawn after it to
    // stay on top.
    for (int i = 1; i <= shadow_; ++i) p.drawText(x + i, baseline + i, caption_);
    p.setPen(platform::FromTColor(enabled ? fontColor_ : disabledText_));
    p.drawText(x, baseline, caption_);
}

}  // namespace client
