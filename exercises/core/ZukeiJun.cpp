/*
 * Runs one question as a small state machine and supplies the board's geometry and pictures. After
 * NewQuestion the caller keeps calling Step, waiting DelayMs between calls, until AnswersStart
 * arrives without a delay. AddAnswer then collects cells until it returns true, and one more Step
 * reports QuestionOver. Painting and hit testing both divide the board by 3 in whole pixels, so
 * touches agree with the drawn cells.
 */
#include "exercises/core/ZukeiJun.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace exercises {

int CZukeiJunGame::CellAt(QSize board, QPoint p) {
    const int cw = board.width() / 3;
    const int ch = board.height() / 3;
    // Negative points need their own test, since -5 / 100 is 0 and would land in the first column.
    if (cw <= 0 || ch <= 0 || p.x() < 0 || p.y() < 0) return -1;
    const int c = p.x() / cw;
    const int r = p.y() / ch;
    // Pixels left over by the division belong to no cell: at width 302, x 300 gives column 3.
    if (c > 2 || r > 2) return -1;
    return r * 3 + c;
}

QRect CZukeiJunGame::CellRect(QSize board, int cell) {
    const int cw = board.width() / 3;
    const int ch = board.height() / 3;
    const int c = std::clamp(cell, 0, Cells - 1) % 3;
    const int r = std::clamp(cell, 0, Cells - 1) / 3;
    return QRect(c * cw, r * ch, cw, ch);
}

QRect CZukeiJunGame::CircleRect(QSize board, int cell) {
    const QRect r = CellRect(board, cell);
    const int m = r.width() / 10;
    return QRect(r.left() + m, r.top() + m, r.width() - 2 * m, r.height() - 2 * m);
}

void CZukeiJunGame::NewQuestion(int level, int speed) {
    level_ = ClampLevel(level);
    speed_ = ClampSpeed(speed);
    phase_ = 0;
    shown_ = 0;
    answered_ = 0;
    taking_ = false;
    order_.fill(-1);
    answers_.fill(-1);
}

// Phases 1 and 2 alternate, showing and hiding one circle per round, so the last circle is also
// hidden and its gap waited out before answers start. Level 3 at speed 2 waits 500 ms, then three
// times 750 ms and 300 ms.
CZukeiJunGame::Outcome CZukeiJunGame::Step(const Draw& cells) {
    Outcome out;
    switch (phase_) {
        case 0:
            shown_ = 0;
            phase_ = 1;
            out.DelayMs = StartMs;
            break;
        case 1:
            if (shown_ >= level_) {
                // A further step while answers are being taken must not set the count back to 0.
                if (!taking_ && answered_ < level_) {
                    taking_ = true;
                    answered_ = 0;
                    out.Happened = Event::AnswersStart;
                }
                break;
            }
            out.Cell = std::clamp(cells ? cells(Cells) : 0, 0, Cells - 1);
            order_[static_cast<size_t>(shown_)] = out.Cell;
            ++shown_;
            out.Happened = Event::ShowCircle;
            out.DelayMs = ShowMs(speed_);
            phase_ = 2;
            break;
        case 2:
            out.Happened = Event::HideCircle;
            out.DelayMs = GapMs(speed_);
            phase_ = 1;
            break;
        case 3:
            out.Happened = Event::QuestionOver;
            phase_ = 4;
            break;
        default:
            break;  // a late step after the end does nothing
    }
    return out;
}

bool CZukeiJunGame::AddAnswer(int cell) {
    if (!taking_ || answered_ >= level_ || cell < 0 || cell >= Cells) return false;
    answers_[static_cast<size_t>(answered_++)] = cell;
    // Only the last answer returns true. It closes the input and sets phase 3, so that the next
    // Step ends the question.
    if (answered_ < level_) return false;
    taking_ = false;
    phase_ = 3;
    return true;
}

bool CZukeiJunGame::Matches(int position) const {
    // A position not answered yet never matches, whatever the arrays hold.
    return position >= 0 && position < level_ && position < answered_ &&
           answers_[static_cast<size_t>(position)] == order_[static_cast<size_t>(position)];
}

bool CZukeiJunGame::AllRight() const {
    if (answered_ < level_) return false;
    for (int i = 0; i < level_; ++i)
        if (!Matches(i)) return false;
    return true;
}

void PaintZukeiJunBoard(QPainter& painter, QSize board, const QColor& background, bool numbers) {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), board), background);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::black);
    const int cw = board.width() / 3;
    const int ch = board.height() / 3;
    for (int cell = 0; cell < CZukeiJunGame::Cells; ++cell) {
        const int c = cell % 3;
        const int r = cell / 3;
        // The offset of 1 keeps the 2-pixel pen of the outer top and left lines inside the board.
        painter.drawRect(QRect(c * cw + 1, r * ch + 1, cw - 1, ch - 1));
    }
    if (numbers) {
        QFont f = painter.font();
        // The lower bound keeps the pixel size above 0, which QFont requires, on a very small
        // board.
        f.setPixelSize(std::max(8, ch / 4));
        painter.setFont(f);
        painter.setPen(Qt::white);
        for (int cell = 0; cell < CZukeiJunGame::Cells; ++cell) {
            const QRect r = CZukeiJunGame::CellRect(board, cell);
            painter.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(cell + 1));
        }
    }
    painter.restore();
}

namespace {

QImage Ring(int size, const QColor& light, const QColor& dark, qreal widthShare) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size * widthShare;
    QRadialGradient g(QPointF(size * 0.4, size * 0.35), size * 0.7);
    g.setColorAt(0.0, light);
    g.setColorAt(1.0, dark);
    p.setPen(QPen(QBrush(g), w));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the ellipse is inset by half its width plus a pixel.
    // Size 160 with share 0.16 gives a pen of 25.6, an inset of 13.8 and an ellipse 132.4 wide.
    p.drawEllipse(QRectF(w / 2 + 1, w / 2 + 1, size - w - 2, size - w - 2));
    return img;
}

}  // namespace

QImage MakeZukeiJunCircle(int size) {
    return Ring(size, QColor(255, 200, 200), QColor(230, 30, 30), 0.16);
}

QImage MakeZukeiJunPressMark(int size) {
    return Ring(size, QColor(200, 255, 200), QColor(20, 170, 60), 0.10);
}

}  // namespace exercises
