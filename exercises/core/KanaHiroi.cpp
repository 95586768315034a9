/*
 * Keeps a text with one mark byte per character, maps touches to characters and scores and paints
 * the result. Load comes first: it sizes the marks to the text and finds the targets. A touch then
 * goes through CellAt to an index, Toggle flips its mark and PaintCell redraws that cell. Text is
 * public but must not be replaced without Load, since the marks are indexed by the same positions.
 */
#include "exercises/core/KanaHiroi.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "client/components/Verticaltext.h"
#include "platform/Fonts.h"

namespace exercises {

namespace {

const char16_t* const Names[4] = {u"あ行", u"か行", u"さ行", u"た行"};
const char16_t* const Targets[4] = {u"あいうえお", u"かきくけこ", u"さしすせそ", u"たちつてと"};

QString Joined(int row, QChar sep) {
    const QString t = CKanaHiroiGame::RowTargets(row);
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (i) out += sep;
        out += t[i];
    }
    return out;
}

QFont TextFont(int px, bool bold) {
    return platform::MakeFont(QStringLiteral("ＭＳ ゴシック"), -std::max(px, 1), bold);
}

}  // namespace

int CKanaHiroiGame::ClampRow(int row) { return std::clamp(row, 1, RowCount); }
int CKanaHiroiGame::ClampText(int text) { return std::clamp(text, 1, TextCount); }
int CKanaHiroiGame::ClampSpeed(int speed) { return std::clamp(speed, 1, SpeedMax); }
// Rows count from 1 and the tables from 0; clamping first keeps the index within 0 to 3.
QString CKanaHiroiGame::RowName(int row) { return QString::fromUtf16(Names[ClampRow(row) - 1]); }
QString CKanaHiroiGame::RowTargets(int row) {
    return QString::fromUtf16(Targets[ClampRow(row) - 1]);
}
QString CKanaHiroiGame::RowLetters(int row) { return Joined(row, QLatin1Char(',')); }
QString CKanaHiroiGame::RowLettersIdeographic(int row) { return Joined(row, QChar(u'、')); }

int CKanaHiroiGame::TicksPerPage(int speed, int intervalMs) {
    // The division comes first and drops its remainder. An interval of 100 gives 50 x 11 = 550
    // ticks at speed 1 and 50 x 2 = 100 at speed 10; an interval above 5000 gives 0.
    return (5000 / std::max(intervalMs, 1)) * (12 - ClampSpeed(speed));
}

void CKanaHiroiGame::Load(const QString& text, int row) {
    Text = text;
    Row = ClampRow(row);
    PageStart = 0;
    marks_.assign(static_cast<size_t>(Text.size()), 0);
    count_ = 0;
    const QString targets = RowTargets(Row);
    for (int i = 0; i < Text.size(); ++i)
        if (targets.contains(Text[i])) {
            marks_[static_cast<size_t>(i)] = Target;
            ++count_;
        }
}

uint8_t CKanaHiroiGame::Mark(int index) const {
    return index >= 0 && index < Length() ? marks_[static_cast<size_t>(index)] : 0;
}

int CKanaHiroiGame::CellAt(int w, int h, int x, int y) const {
    const int cw = w / Columns, ch = h / CellRows;
    if (cw <= 0 || ch <= 0 || x < 0 || y < 0 || x >= w || y >= h) return -1;
    // Columns count from the right edge. With w = 800, x = 750 falls in column 0 and x = 650 in
    // column 1. Pixels left over by the division lie at the left and bottom and yield -1.
    const int column = (w - x) / cw;
    const int row = y / ch;
    if (column >= Columns || row >= CellRows) return -1;
    const int index = PageStart + column * CellRows + row;
    return index < Length() ? index : -1;
}

bool CKanaHiroiGame::Toggle(int index) {
    if (index < 0 || index >= Length()) return false;
    // Flips only the touched bit, so 0 and 2 or 1 and 3 alternate and the target bit survives.
    marks_[static_cast<size_t>(index)] ^= Touched;
    return true;
}

int CKanaHiroiGame::Hits() const {
    // Compares the whole byte, so a target left untouched (1) counts neither as a hit nor as a
    // miss.
    return static_cast<int>(std::count(marks_.begin(), marks_.end(), Target | Touched));
}

int CKanaHiroiGame::Misses() const {
    return static_cast<int>(std::count(marks_.begin(), marks_.end(), Touched));
}

int CKanaHiroiGame::Score() const {
    if (count_ <= 0) return 0;
    // Each miss cancels a hit: 15 hits and 4 misses on 20 targets give 1100 / 20 = 55.
    return std::max(0, (Hits() - Misses()) * 100 / count_);
}

void CKanaHiroiGame::PaintPage(QPainter& p, QSize size, const QColor& page) const {
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w, h, page);
    for (int k = 0; k < PageSize && PageStart + k < Length(); ++k)
        PaintCell(p, size, page, PageStart + k);
}

void CKanaHiroiGame::PaintCell(QPainter& p, QSize size, const QColor& page, int index) const {
    // Characters of other pages fall outside 0 to 55 and are not drawn.
    const int k = index - PageStart;
    if (k < 0 || k >= PageSize || index >= Length()) return;
    const int w = size.width(), h = size.height();
    const int cw = w / Columns, ch = h / CellRows;
    const int fh = FontHeight(h, CellRows);
    const int ox = (cw - fh) / 2, oy = (ch - fh) / 2;
    const int column = k / CellRows, row = k % CellRows;
    // The right edge of the cell, since columns run leftwards. On a page 800 x 560, k = 9 is
    // column 1, row 2, so right is 700 and top is 160.
    const int right = w - column * cw, top = row * ch;
    const bool touched = (Mark(index) & Touched) != 0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(page);
    // Repainting the page colour first removes the yellow ellipse when a touch is taken back.
    p.drawRect(right - cw, top, cw, ch);
    if (touched) {
        p.setBrush(QColor(255, 255, 0));
        p.drawEllipse(right - cw, top, cw, ch);
    }
    p.setFont(TextFont(fh, false));
    p.setPen(touched ? Qt::black : Qt::white);
    client::DrawVerticalChar(p, Text[index], right - ox, top + oy, fh, fh);
    p.restore();
}

void CKanaHiroiGame::PaintResult(QPainter& p, QSize size, const QColor& background) const {
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w, h, background);
    const int cw = w / ResultColumns, ch = h / ResultRows;
    const int fh = FontHeight(h, ResultRows);
    const int ox = (cw - fh) / 2, oy = (ch - fh) / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(TextFont(fh, true));
    // Starts at the beginning of the text whatever PageStart is; characters beyond ResultSize are
    // not shown.
    const int n = std::min(Length(), ResultSize);
    for (int k = 0; k < n; ++k) {
        const int x = w - (k / ResultRows) * cw - ox;
        const int y = (k % ResultRows) * ch + oy;
        // The box reaches 3 pixels beyond the character on each side; x is the character's right
        // edge.
        const QRect box(QPoint(x - fh - 3, y - 3), QPoint(x + 3, y + fh + 3));
        const uint8_t m = Mark(k);
        if (m & Target) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 255, 0));
            p.drawEllipse(box);
        }
        // The ring is left unfilled so that the green of a target stays visible: a hit shows both,
        // a miss only red, an overlooked target only green.
        if (m & Touched) {
            p.setPen(QPen(QColor(255, 0, 0), 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
        }
        p.setPen(Qt::black);
        client::DrawVerticalChar(p, Text[k], x, y, fh, fh);
    }
    p.restore();
}

}  // namespace exercises
