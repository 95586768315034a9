/*
 * Draws the caption several times in the shadow colour, each copy a pixel further right and down,
 * and then once in the font colour on top. The setters store values and ask for a repaint.
 * paintEvent works out the position from the current font each time.
 */
#include "client/components/Shadowlabel.h"

#include <QPainter>

#include "platform/Colors.h"

namespace client {

TShadowLabel::TShadowLabel(QWidget* owner, const QString& name) : QWidget(owner) {
    if (!name.isEmpty()) setObjectName(name);
}

// Fonts here are mostly given in pixels; the limit is in points (96 dpi).
int TShadowLabel::FontPointSize() const {
    const QFont f = font();
    // QFont gives -1 here when the size was set in pixels; 16 pixels then count as 12 points.
    if (f.pointSize() > 0) return f.pointSize();
    return f.pixelSize() * 72 / 96;
}

void TShadowLabel::SetShadow(int shadow) {
    // A value out of range is ignored and the old shadow stays.
    if (shadow == shadow_ || shadow < 1 || shadow > FontPointSize()) return;
    shadow_ = shadow;
    update();
}

void TShadowLabel::SetShadowColor(uint32_t color) {
    if (color == shadowColor_) return;
    shadowColor_ = color;
    update();
}

void TShadowLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TShadowLabel::SetColor(uint32_t color) {
    color_ = color;
    update();
}

void TShadowLabel::SetFontColor(uint32_t color) {
    fontColor_ = color;
    update();
}

void TShadowLabel::SetTransparent(bool on) {
    transparent_ = on;
    update();
}

void TShadowLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    update();
}

void TShadowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!transparent_) p.fillRect(rect(), platform::FromTColor(color_));
    p.setFont(font());
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(caption_);
    const int th = fm.height();
    const int y = (height() - th) / 2;
    int x = 1;
    // The shadow counts as part of the width: at width 100, text 60 and shadow 4, right alignment
    // starts at 35 and centring at 18.
    if (alignment_ == taRightJustify)
        x = width() - tw - shadow_ - 1;
    else if (alignment_ == taCenter)
        x = (width() - tw - shadow_) / 2;
    // drawText takes the baseline, not the top of the text, so the ascent is added.
    const int baseline = y + fm.ascent();
    p.setPen(platform::FromTColor(shadowColor_));
    for (int i = 1; i <= shadow_; ++i) p.drawText(x + i, baseline + i, caption_);
    p.setPen(platform::FromTColor(fontColor_));
    p.drawText(x, baseline, caption_);
}

}  // namespace client
