#pragma once
// Text with a stepped drop shadow.
#include <QString>
#include <cstdint>

class QPainter;

namespace client {

struct ShadowText {
    QString Text;
    uint32_t Color = 0xFFFFFF;
    int Depth = 0;
    uint32_t ShadowColor = 0;
};

// (x, y) is the top left of the text, as the forms give it.
void DrawShadowText(QPainter& canvas, int x, int y, const ShadowText& text);

}  // namespace client
