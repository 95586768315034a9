/*
 * Lays out numbered circles at random without overlap, judges touches in ascending order and
 * paints the circles still due. Layout resets Progress and fills Circles, whose index order is the
 * click order. TouchAt and Paint both work from Progress on, so a hit circle stops reacting and
 * disappears at the next Paint. When Layout returns false, Circles may hold a partial board, so
 * its result must be checked before play.
 */
#include "exercises/core/Click123.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRadialGradient>
#include <QRect>

#include "platform/Fonts.h"

namespace exercises {

// The early return also keeps zero out of the division. The integer steps give 100, 75, 66, 62 and
// 60 for levels 1 to 5.
int CClick123Game::MinPercent(int level) {
    if (level > 5 || level <= 0) return 0;
    return (100 / level) / 2 + 50;
}

int CClick123Game::DrawPercent(int level, const Draw& sizes) {
    // The factors 4, 6, 8 and 10 give 40 to 100 percent, with no minimum to meet.
    if (level > 5) return (2 * sizes(4) + 4) * 10;
    const int m = MinPercent(level);
    int p = 0;
    do {
        // Candidates run from 60 to 160 in steps of 20 and are redrawn until one reaches the
        // minimum. Level 3 needs 66, so 60 is rejected and 80 is the smallest size used.
        p = (2 * sizes(6) + 6) * 10;
    } while (p < m);
    return p;
}

bool CClick123Game::Layout(int level, int width, int height, int refDiameter, const Draw& positions,
                           const Draw& sizes) {
    level = ClampLevel(level);
    const int count = CircleCount(level);
    const int wa = width - 2 * Margin;
    const int ha = height - 2 * Margin;
    Progress = 0;
    Restarts = 0;
    Circles.clear();
    if (count <= 0) return true;
    if (wa <= 0 || ha <= 0) return false;

    std::vector<QRect> placed;  // the region of squares taken so far
    placed.reserve(count);
    int failures = 0;
    while (static_cast<int>(Circles.size()) < count) {
        // Each try takes left, top and then size from the sources, even if the position turns out
        // useless. Changing this order changes the board that a repeatable source produces.
        const int left = positions(wa) + Margin;
        const int top = positions(ha) + Margin;
        const int d = refDiameter * DrawPercent(level, sizes) / 100;
        const QRect square(left, top, d, d);
        bool ok = left + d <= wa + Margin && top + d <= ha + Margin;
        for (size_t i = 0; ok && i < placed.size(); ++i) {
            if (placed[i].intersects(square)) ok = false;
        }
        if (ok) {
            // The radius is rounded down, so an odd side of 63 gives a circle 62 wide inside its
            // reserved square.
            Circles.push_back({left, top, d / 2});
            placed.push_back(square);
            failures = 0;
            continue;
        }
        // Only failures in a row count, since a success resets them. The final give-up returns
        // before the clearing, which is why the last partial board stays in Circles.
        if (++failures > FailuresBeforeRestart) {
            if (++Restarts > MaxRestarts) return false;
            Circles.clear();
            placed.clear();
            failures = 0;
        }
    }
    return true;
}

bool CClick123Game::Inside(const Click123Circle& c, QPoint p) {
    const long dx = p.x() - (c.Left + c.Radius);
    const long dy = p.y() - (c.Top + c.Radius);
    return dx * dx + dy * dy <= static_cast<long>(c.Radius) * c.Radius;
}

CClick123Game::Touch CClick123Game::TouchAt(QPoint p) {
    if (Finished()) return Touch::None;
    if (Inside(Circles[Progress], p)) {
        ++Progress;
        return Touch::Hit;
    }
    // Circles before Progress are not tested, so touching the place of a removed one is None, not
    // Wrong.
    for (int i = Progress + 1; i < Count(); ++i) {
        if (Inside(Circles[i], p)) return Touch::Wrong;
    }
    return Touch::None;
}

void CClick123Game::Paint(QPainter& painter, const QImage& circlePicture,
                          const QColor& background) const {
    painter.save();
    painter.fillRect(painter.viewport(), background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = QColor(0xC0, 0x40, 0x00);  // 16576 in the forms' BGR notation
    for (int i = Progress; i < Count(); ++i) {
        const Click123Circle& c = Circles[i];
        const int d = c.Diameter();
        const QRect square(c.Left, c.Top, d, d);
        painter.drawImage(square, circlePicture);
        QFont font = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), 10);
        // The number takes three fifths of the diameter, 60 pixels for 100, and at least 1 because
        // Qt needs a positive pixel size.
        font.setPixelSize(qMax(1, d * 3 / 5));
        painter.setFont(font);
        const QString number = QString::number(i + 1);
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(number);
        const int th = fm.height();
        const int x = (d - tw) / 2 + c.Left - 1;
        const int y = (d - th) / 2 + c.Top - 1;
        // One-pixel black shadow, then the number.
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + 1, y + 1, tw + 2, th), Qt::AlignLeft | Qt::AlignTop, number);
        painter.setPen(text);
        painter.drawText(QRect(x, y, tw + 2, th), Qt::AlignLeft | Qt::AlignTop, number);
    }
    painter.restore();
}

QImage MakeClick123CirclePicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.38, size * 0.34), size * 0.62);
    g.setColorAt(0.0, QColor(255, 255, 240));
    g.setColorAt(0.55, QColor(255, 236, 150));
    g.setColorAt(1.0, QColor(240, 190, 60));
    p.setBrush(g);
    p.setPen(QPen(QColor(200, 120, 20), qMax(2, size / 30)));
    // The pen straddles the outline, so insetting by its full width keeps the border inside the
    // image; size 105 gives 3 for both.
    const int inset = qMax(2, size / 30);
    p.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return img;
}

}  // namespace exercises
