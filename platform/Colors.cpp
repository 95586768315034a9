/*
 * Converts between QColor and integers with red in the lowest byte; the top byte is ignored one
 * way and left zero the other, so alpha is lost.
 */
#include "platform/Colors.h"

namespace platform {

QColor FromTColor(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t ToTColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace platform
