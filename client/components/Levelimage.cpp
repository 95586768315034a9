/*
 * Paints a level gauge straight into the image's canvas: an outline, then max segments, of which
 * the first level ones take a colour from the table.
 */
#include "client/components/Levelimage.h"

#include <QPainter>

#include "platform/Colors.h"

namespace client {

const uint32_t TLevelImage::GaugeColors[GaugeColorCount] = {
    0x00FF00, 0x00FF40, 0x00FF80, 0x00FFC0, 0x00FFFF, 0x00F0FF, 0x00E0FF, 0x00D0FF, 0x00C0FF,
    0x00B0FF, 0x00A0FF, 0x0090FF, 0x0080FF, 0x0060FF, 0x0040FF, 0x0020FF, 0x0000FF,
};

TLevelImage::TLevelImage(QWidget* owner, const QString& name) : TImage(owner, name) {}

int TLevelImage::GaugeColorIndex(int i, int max) {
    // A one-segment gauge is full at once: its only segment is the last, red.
    if (max <= 1) return GaugeColorCount - 1;
    // Stretches the segment numbers over the table: 5 segments use colours 0, 4, 8, 12 and 16.
    // Keep i below max, or the index leaves the table.
    return (i * 16) / (max - 1);
}

void TLevelImage::DrawLevel(int level, int max) {
    QImage& canvas = Canvas();
    QPainter p(&canvas);
    const int W = canvas.width();
    const int H = canvas.height();
    p.setPen(platform::FromTColor(OutlineColor));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    if (max <= 0) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < max; ++i) {
        // Each edge is computed from the full width, so rounding does not add up: W = 102 and 3
        // segments give the edges 1, 34, 67 and 101.
        const int left = (W - 2) * i / max + 1;
        const int right = (W - 2) * (i + 1) / max + 1;
        const uint32_t fill = i < level ? GaugeColors[GaugeColorIndex(i, max)] : EmptyColor;
        p.setBrush(platform::FromTColor(fill));
        p.drawRoundedRect(QRect(left, 1, right - left - 1, H - 3), 2, 2);
    }
    update();
}

}  // namespace client
