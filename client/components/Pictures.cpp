/*
 * Paints the frame pieces and the menu tile with QPainter and returns each as a new QImage.
 * FramePicture sends corners to Corner and edges to DrawBand. Both use the same size, colours and
 * gold line position, so the line runs on from piece to piece; change them together.
 */
#include "client/components/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace client {

namespace {

constexpr int S = 50;
const QColor Deep(0x10, 0x30, 0x50);
const QColor Mid(0x2a, 0x5f, 0x8f);
const QColor Light(0x9c, 0xc8, 0xea);
const QColor Gold(0xd8, 0xb0, 0x48);

// A bevelled band across the piece: dark outside, light ridge, gold inner line.
void DrawBand(QPainter& p, bool horizontal, bool outerAtStart) {
    QLinearGradient g = horizontal ? QLinearGradient(0, 0, 0, S) : QLinearGradient(0, 0, S, 0);
    const qreal a = outerAtStart ? 0.0 : 1.0;
    const qreal b = 1.0 - a;
    g.setColorAt(a, Deep);
    g.setColorAt(0.45, Mid);
    g.setColorAt(0.62, Light);
    g.setColorAt(b, Deep);
    p.fillRect(0, 0, S, S, g);
    p.setPen(QPen(Gold, 2));
    // At 44 or 5 the line lies near the side that faces the window's inside. Corner uses the same
    // two numbers.
    const int inner = outerAtStart ? S - 6 : 5;
    if (horizontal)
        p.drawLine(0, inner, S, inner);
    else
        p.drawLine(inner, 0, inner, S);
}

QImage Corner(bool right, bool bottom) {
    QImage img(S, S, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre is the corner of the piece that faces inwards, (50, 50) for the top left one, so
    // the colour darkens outwards over a radius of 65.
    QRadialGradient g(right ? 0 : S, bottom ? 0 : S, S * 1.3);
    g.setColorAt(0.0, Light);
    g.setColorAt(0.35, Mid);
    g.setColorAt(1.0, Deep);
    p.fillRect(img.rect(), g);
    // A small rosette marks the corners of the exit gesture.
    const QPointF c(S / 2.0, S / 2.0);
    p.setPen(QPen(Gold, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 14, 14);
    p.setBrush(Gold);
    p.drawEllipse(c, 5, 5);
    // Continue the gold line of the two edges that meet here.
    const int ix = right ? 5 : S - 6;
    const int iy = bottom ? 5 : S - 6;
    // For the top left piece the lines meet at (44, 44) and run to the right and bottom sides,
    // where the edge pieces take them up.
    p.drawLine(right ? 0 : ix, iy, right ? ix : S, iy);
    p.drawLine(ix, bottom ? 0 : iy, ix, bottom ? iy : S);
    return img;
}

}  // namespace

QImage FramePicture(FramePiece piece) {
    switch (piece) {
        case FramePiece::CornerTopLeft:
            return Corner(false, false);
        case FramePiece::CornerTopRight:
            return Corner(true, false);
        case FramePiece::CornerBottomLeft:
            return Corner(false, true);
        case FramePiece::CornerBottomRight:
            return Corner(true, true);
        // Edges go on to the second switch, which paints into an image of their own.
        default:
            break;
    }
    QImage img(S, S, QImage::Format_RGB32);
    QPainter p(&img);
    switch (piece) {
        case FramePiece::EdgeTop:
            DrawBand(p, true, true);
            break;
        case FramePiece::EdgeBottom:
            DrawBand(p, true, false);
            break;
        case FramePiece::EdgeLeft:
            DrawBand(p, false, true);
            break;
        default:
            DrawBand(p, false, false);
            break;
    }
    return img;
}

QImage MenuBackgroundTile() {
    QImage img(40, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the whole tile is filled before the lines go on.
    img.fill(QColor(0x0b, 0x1e, 0x33));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x16, 0x33, 0x52), 1));
    // The four lines form a diamond touching the middle of each side, so repeated tiles join into
    // an unbroken lattice.
    p.drawLine(0, 20, 20, 0);
    p.drawLine(20, 40, 40, 20);
    p.drawLine(0, 20, 20, 40);
    p.drawLine(20, 0, 40, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x24, 0x4a, 0x72));
    p.drawEllipse(QPointF(20, 20), 2.5, 2.5);
    return img;
}

}  // namespace client
