#pragma once
// Whether a shown character is whole: the ink of the widget's picture set
// against the ink of the same character drawn free in the widget's font.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace exercisetest {

// The bounding box of the pixels that differ from the top-left one.
inline QRect InkRect(const QImage& picture) {
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb back = img.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != back) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The ink of text drawn unclipped in font.
inline QRect FreeInk(const QString& text, const QFont& font) {
    const QFontMetrics m(font);
    QImage canvas(m.horizontalAdvance(text) + 2 * m.height(), 3 * m.height(),
                  QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(m.height(), 2 * m.height(), text);
    p.end();
    return InkRect(canvas);
}

// The widget shows text (already set) with nothing of it cut off.
inline bool ShowsWhole(QWidget* w, const QString& text) {
    const QRect shown = InkRect(w->grab().toImage());
    const QRect free = FreeInk(text, w->font());
    // A pixel either way for where the text falls between pixels.
    return shown.isValid() && std::abs(shown.width() - free.width()) <= 1 &&
           std::abs(shown.height() - free.height()) <= 1 && shown.top() > 0 &&
           shown.bottom() < w->height() - 1;
}

}  // namespace exercisetest
