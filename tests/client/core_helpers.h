#pragma once
// Small helpers for driving the painted touch controls in tests.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cstdint>

#include "client/components/Labelbutton.h"

namespace coretest {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                  Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

inline void Release(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

inline void Drag(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

inline void Click(QWidget* w) {
    const QPoint c = w->rect().center();
    Press(w, c);
    Release(w, c);
}

// The colour of a pixel as the forms write it (0x00BBGGRR).
inline uint32_t PixelTColor(const QImage& img, int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

inline uint32_t PixelTColor(QWidget* w, int x, int y) {
    return PixelTColor(w->grab().toImage(), x, y);
}

// The first button below root whose caption is the given text.
inline client::TLabelButton* ButtonWithCaption(QWidget* root, const QString& caption) {
    for (auto* b : root->findChildren<client::TLabelButton*>())
        if (b->Caption() == caption) return b;
    return nullptr;
}

}  // namespace coretest
