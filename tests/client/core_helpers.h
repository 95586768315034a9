#pragma once
// Small helpers for driving the painted touch controls in tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <source_location>

#include "client/components/Labelbutton.h"
#include "tests/support/PersonInput.h"

namespace coretest {

// Input through the window the control stands on, as a person's arrives (tests/support
// PersonInput); the test fails at the caller's line, naming what took it, when the control does
// not get it.
inline void Expect(const ::testing::AssertionResult& r, const std::source_location& where) {
    if (!r) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << r.message();
}

// The button held down at pos (w's coordinates).
inline void Press(QWidget* w, QPoint pos,
                  std::source_location where = std::source_location::current()) {
    Expect(solvane::test::PressDown(w, pos), where);
}

inline void Release(QWidget* w, QPoint pos,
                    std::source_location where = std::source_location::current()) {
    Expect(solvane::test::Release(w, pos), where);
}

// The held button moved to pos (w's coordinates; outside w too).
inline void Drag(QWidget* w, QPoint pos) {
    QWidget* top = w->window();
    QTest::mouseMove(top->windowHandle(), w->mapTo(top, pos));
}

inline void Click(QWidget* w, std::source_location where = std::source_location::current()) {
    Expect(solvane::test::Press(w), where);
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
