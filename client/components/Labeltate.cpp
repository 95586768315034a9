/*
 * Lays out and paints a caption in vertical columns, and works out where a longer text breaks into
 * pages. Walk is the shared core: it assigns a column and row to each drawn character and asks a
 * callback what to do when the columns run out. Painting stops there, while CalcPageInfo starts a
 * new page and goes on. Because both use the same walk and the same row and column counts, the
 * page starts match what is painted.
 */
#include "client/components/Labeltate.h"

#include <QPainter>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "client/components/Verticaltext.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace client {

// Writes first and second after both numbers have parsed, so a failure leaves the caller's values
// alone. The comma must follow the first number directly: "7 ,1" fails, while "7, 1" passes and
// text after the second number is ignored.
bool ParseHintNumbers(const QString& hint, int& first, int& second) {
    const QByteArray text = hint.toLatin1();
    const char* p = text.constData();
    auto number = [&p](int& out) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
        out = static_cast<int>(v);
        p = end;
        return true;
    };
    int a = 0;
    int b = 0;
    if (!number(a) || *p != ',') return false;
    ++p;
    if (!number(b)) return false;
    first = a;
    second = b;
    return true;
}

TLabelTate::TLabelTate(QWidget* owner)
    : QWidget(owner), color_(platform::clBtnFace), fontColor_(platform::clBlack) {
    QFont f = font();
    f.setFamily(platform::MapFontName(QStringLiteral("@ＭＳ ゴシック")));
    setFont(f);
}

void TLabelTate::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

void TLabelTate::SetHint(const QString& hint) {
    hint_ = hint;
    update();
}

void TLabelTate::SetColor(uint32_t color) {
    color_ = color;
    update();
}

void TLabelTate::SetFontColor(uint32_t color) {
    fontColor_ = color;
    update();
}

void TLabelTate::SetFontHeight(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels > 0 ? pixels : 1);
    setFont(f);
    update();
}

void TLabelTate::SetCaptionOffset(int n) {
    if (n == captionOffset_) return;
    captionOffset_ = n;
    repaint();
}

int TLabelTate::FontHeight() const {
    const QFont f = font();
    if (f.pixelSize() > 0) return f.pixelSize();
    // Points are turned into pixels at 96 dots per inch: 12 points give 16.
    return qRound(f.pointSizeF() * 96.0 / 72.0);
}

TLabelTate::Grid TLabelTate::ComputeGrid() const {
    Grid g;
    g.cell = FontHeight();
    if (g.cell < 1) g.cell = 1;
    g.rows = std::max(1, height() / g.cell);
    g.columns = std::max(1, width() / g.cell);
    int hr = 0;
    int hc = 0;
    if (ParseHintNumbers(hint_, hr, hc)) {
        if (hr > 0) {
            g.rows = hr;
            // Spreads the rows over the full height: 7 rows of 20 pixels in 200 leave 60 pixels
            // for 6 gaps, 10 each. A single row has no gap, and the test also avoids a division by
            // zero.
            if (hr > 1) g.rowGap = (height() - hr * g.cell) / (hr - 1);
        }
        if (hc > 0) {
            g.columns = hc;
            if (hc > 1) g.columnGap = (width() - hc * g.cell) / (hc - 1);
        }
    }
    return g;
}

namespace {

// Tells whether the character due in a column's last cell has to move on: an opening bracket must
// not end a column, and a closing mark must not begin one, so the character before it goes along.
// Reads text[i + 1], so the caller checks that i is not the last index.
bool MovesToNextColumn(const QString& text, int i) {
    const QChar c = text[i];
    if (c == u'「' || c == u'（') return true;
    const QChar next = text[i + 1];
    return next == u'。' || next == u'、' || next == u'」' || next == u'）';
}

// Walks the text as Paint lays it out; `place` gets each drawn character's
// cell and returns false to stop.
template <class Place, class Full>
void Walk(const QString& text, int rows, int columns, Place place, Full full) {
    int column = 0;
    int row = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'＃') {
            ++column;
            row = 0;
            continue;
        }
        if (c == u'＄') return;
        if (row == rows - 1 && i + 1 < text.size()) {
            if (MovesToNextColumn(text, i)) {
                ++column;
                row = 0;
            }
        } else if (row >= rows) {
            ++column;
            row = 0;
        }
        // full receives column and row by reference: it either stops the walk or resets them, and
        // the same character is then placed at the new position.
        if (column >= columns && !full(i, column, row)) return;
        place(i, column, row);
        ++row;
    }
}

}  // namespace

void TLabelTate::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), platform::FromTColor(color_));
    const QString text = captionOffset_ >= 0 ? caption_.mid(captionOffset_) : caption_;
    if (text.isEmpty()) return;
    const Grid g = ComputeGrid();
    QFont f = font();
    f.setPixelSize(g.cell);
    p.setFont(f);
    p.setPen(platform::FromTColor(fontColor_));
    Walk(
        text, g.rows, g.columns,
        [&](int i, int column, int row) {
            // Column 0 sits at the right edge and each further column steps left.
            const int x = width() - (g.cell + g.columnGap) * column;
            const int y = (g.cell + g.rowGap) * row;
            DrawVerticalChar(p, text[i], x, y, g.cell, g.cell);
        },
        [](int, int&, int&) { return false; });
}

// The gaps of ComputeGrid are left out because they move pixels, not characters. With 7 rows and 1
// column, 16 plain characters give the starts 0, 7 and 14 and the result 3. The leading 0 is
// stored before the walk, so an empty text counts as one page.
int TLabelTate::CalcPageInfo(const QString& text, std::vector<int>& pageStarts) const {
    pageStarts.clear();
    pageStarts.push_back(0);
    Grid g;
    g.cell = std::max(1, FontHeight());
    g.rows = std::max(1, height() / g.cell);
    g.columns = std::max(1, width() / g.cell);
    int hr = 0;
    int hc = 0;
    if (ParseHintNumbers(hint_, hr, hc)) {
        if (hr > 0) g.rows = hr;
        if (hc > 0) g.columns = hc;
    }
    Walk(
        text, g.rows, g.columns, [](int, int, int) {},
        [&](int i, int& column, int& row) {
            column = 0;
            row = 0;
            pageStarts.push_back(i);
            return true;
        });
    return static_cast<int>(pageStarts.size());
}

}  // namespace client
