#include "client/components/Commonfunc.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/Colors.h"

namespace client {

void DrawShadowText(QPainter& canvas, int x, int y, const ShadowText& text) {
    const int ascent = QFontMetrics(canvas.font()).ascent();
    canvas.setPen(platform::FromTColor(text.ShadowColor));
    for (int i = 0; i < text.Depth; ++i) canvas.drawText(x + i + 1, y + i + 1 + ascent, text.Text);
    canvas.setPen(platform::FromTColor(text.Color));
    canvas.drawText(x, y + ascent, text.Text);
}

}  // namespace client
