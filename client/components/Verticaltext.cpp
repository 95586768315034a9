#include "client/components/Verticaltext.h"

#include <QPainter>
#include <QRect>
#include <QString>

namespace client {
namespace {

bool Turned(char16_t u) {
    static const QString turned =
        QStringLiteral("ー－―‐～〜…‥「」『』（）［］｛｝〔〕〈〉《》【】＝｜＜＞≪≫：；");
    return turned.contains(QChar(u));
}

bool Corner(char16_t u) { return u == u'、' || u == u'。' || u == u'，' || u == u'．'; }

bool Small(char16_t u) {
    static const QString small = QStringLiteral("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ");
    return small.contains(QChar(u));
}

}  // namespace

bool IsHalfWidthChar(QChar ch) {
    // The single-byte characters of CP932; "°", "×", "§" and the like are double-byte there.
    const char16_t u = ch.unicode();
    return u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F);
}

void DrawVerticalChar(QPainter& p, QChar ch, int xRight, int yTop, int width, int height) {
    const char16_t u = ch.unicode();
    if (ch.isSpace() || u == u'　') return;
    const QString s(ch);
    if (IsHalfWidthChar(ch) || Turned(u)) {
        // Turned a quarter clockwise: the glyph's top faces right.
        p.save();
        p.translate(xRight, yTop);
        p.rotate(90);
        p.drawText(QRect(0, 0, height, width), Qt::AlignCenter, s);
        p.restore();
        return;
    }
    QRect cell(xRight - width, yTop, width, height);
    if (Corner(u))
        cell.translate(width * 3 / 5, -height * 3 / 5);
    else if (Small(u))
        cell.translate(width / 8, -height / 8);
    p.drawText(cell, Qt::AlignCenter, s);
}

}  // namespace client
