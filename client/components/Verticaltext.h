#pragma once
// One character of vertical writing, drawn as a vertical-writing face would:
// full-width characters upright, brackets and lines turned, small punctuation
// in the upper right, half-width characters lying on their side.
#include <QChar>

class QPainter;

namespace client {

// The cell's right edge is xRight and its top yTop; it is `width` wide and
// `height` tall (a half-width character gets half the height of a full one).
void DrawVerticalChar(QPainter& painter, QChar ch, int xRight, int yTop, int width, int height);

bool IsHalfWidthChar(QChar ch);

}  // namespace client
