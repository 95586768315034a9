/*
 * Scatters the kana of one syllabary row as circles, accepts clicks in row order and draws what is
 * left. Scatter stores the row and fills Items in the order of the row's text, so an index into
 * Items is also the item number that ItemText expects. TouchAt advances Next, and Paint starts
 * from it. An empty Items counts as a finished row, so only the return value of Scatter tells a
 * failed layout from a completed one.
 */
#include "exercises/core/ClickAiueo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRadialGradient>
#include <QRect>

#include "client/components/Commonfunc.h"
#include "platform/Fonts.h"

namespace exercises {

namespace {

// Items times Chars must equal the length of Text, because ItemText cuts the string by these
// numbers: 5 x 1 for あいうえお, 3 x 2 for きゃきゅきょ.
struct RowDef {
    int Items;
    int Chars;
    const char16_t* Text;
};

// The order matters: FirstRow and EndRow give indexes 0 to 9 to the first course and 10 to 26 to
// the second. A row added or moved needs those bounds and RowCount checked.
const RowDef Rows[CClickAiueoGame::RowCount] = {
    {5, 1, u"あいうえお"},   {5, 1, u"かきくけこ"},   {5, 1, u"さしすせそ"},
    {5, 1, u"たちつてと"},   {5, 1, u"なにぬねの"},   {5, 1, u"はひふへほ"},
    {5, 1, u"まみむめも"},   {5, 1, u"やいゆえよ"},   {5, 1, u"らりるれろ"},
    {5, 1, u"わいうえを"},   {5, 1, u"がぎぐげご"},   {5, 1, u"ざじずぜぞ"},
    {5, 1, u"だぢづでど"},   {5, 1, u"ばびぶべぼ"},   {5, 1, u"ぱぴぷぺぽ"},
    {3, 2, u"きゃきゅきょ"}, {3, 2, u"しゃしゅしょ"}, {3, 2, u"ちゃちゅちょ"},
    {3, 2, u"にゃにゅにょ"}, {3, 2, u"ひゃひゅひょ"}, {3, 2, u"みゃみゅみょ"},
    {3, 2, u"りゃりゅりょ"}, {3, 2, u"ぎゃぎゅぎょ"}, {3, 2, u"じゃじゅじょ"},
    {3, 2, u"ぢゃぢゅぢょ"}, {3, 2, u"びゃびゅびょ"}, {3, 2, u"ぴゃぴゅぴょ"},
};

bool RowInRange(int row) { return row >= 0 && row < CClickAiueoGame::RowCount; }

constexpr uint32_t KanaColor = 0x0040C0;  // the forms' BGR notation

}  // namespace

QString CClickAiueoGame::CourseName(int level) {
    return ClampLevel(level) == 1 ? QStringLiteral("【初級】　あ～ん")
                                  : QStringLiteral("【上級】　が～ぴょ");
}

QString CClickAiueoGame::CourseShortName(int level) {
    return ClampLevel(level) == 1 ? QStringLiteral("初級") : QStringLiteral("上級");
}

QString CClickAiueoGame::RowText(int row) {
    return RowInRange(row) ? QString::fromUtf16(Rows[row].Text) : QString();
}

int CClickAiueoGame::ItemCount(int row) { return RowInRange(row) ? Rows[row].Items : 0; }

int CClickAiueoGame::CharsPerItem(int row) { return RowInRange(row) ? Rows[row].Chars : 0; }

QString CClickAiueoGame::ItemText(int row, int item) {
    // A bad row has an item count of 0, so this test rejects it as well. For row 15, item 1, the
    // cut starts at character 2 and yields きゅ.
    if (item < 0 || item >= ItemCount(row)) return QString();
    const int n = CharsPerItem(row);
    return RowText(row).mid(item * n, n);
}

// Places the squares in coordinates without the margin and adds it only when copying to Items.
// Items is filled after the whole row has found room, so a failure never leaves half a row behind.
bool CClickAiueoGame::Scatter(int row, QSize picture, int radius, const Draw& draw) {
    Row = row;
    Next = 0;
    Items.clear();
    const int count = ItemCount(row);
    const int aw = picture.width() - 2 * Margin;
    const int ah = picture.height() - 2 * Margin;
    // The gap is part of the reserved square, to the right of and below the circle. Radius 50
    // reserves 110 pixels, which keeps neighbouring circles at least 10 apart.
    const int side = 2 * radius + Gap;
    if (count == 0) return true;
    // A square that cannot fit once can never fit: no draw at all.
    if (radius <= 0 || side > aw || side > ah) return false;

    std::vector<QRect> taken;
    // The bound is inclusive, so there are 21 attempts in all, each starting with no squares
    // taken.
    for (int attempt = 0; attempt <= Restarts; ++attempt) {
        taken.clear();
        bool placed = true;
        for (int i = 0; i < count && placed; ++i) {
            placed = false;
            for (int d = 0; d < DrawsPerItem; ++d) {
                const int x = draw(aw);
                const int y = draw(ah);
                const QRect square(x, y, side, side);
                // The draw covers the full width and height, so squares reaching over the right or
                // bottom edge are discarded here and use up one of the item's draws.
                if (x + side > aw || y + side > ah) continue;
                bool free = true;
                for (const QRect& t : taken)
                    if (t.intersects(square)) {
                        free = false;
                        break;
                    }
                if (!free) continue;
                taken.push_back(square);
                placed = true;
                break;
            }
        }
        // One item ran out of draws, which also ended the inner loop; the squares placed before it
        // may be what blocks it, so the whole row starts over.
        if (!placed) continue;
        for (const QRect& t : taken) Items.push_back({t.x() + Margin, t.y() + Margin, radius});
        return true;
    }
    return false;
}

// Compares squared distances, so no root is needed; a point exactly on the edge counts as inside.
bool CClickAiueoGame::Inside(const AiueoItem& item, QPoint p) {
    const long dx = p.x() - (item.Left + item.Radius);
    const long dy = p.y() - (item.Top + item.Radius);
    return dx * dx + dy * dy <= static_cast<long>(item.Radius) * item.Radius;
}

// The due item is tested first, then the later ones. Items already clicked are skipped, so their
// old places give None. The RowDone test keeps Next a valid index.
CClickAiueoGame::Touch CClickAiueoGame::TouchAt(QPoint p) {
    if (RowDone()) return Touch::None;
    if (Inside(Items[static_cast<size_t>(Next)], p)) {
        ++Next;
        return Touch::Hit;
    }
    for (size_t i = static_cast<size_t>(Next) + 1; i < Items.size(); ++i)
        if (Inside(Items[i], p)) return Touch::Wrong;
    return Touch::None;
}

void CClickAiueoGame::Paint(QPainter& painter, QSize picture, const QColor& background,
                            const QImage& circlePicture, int fontHeight) const {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), picture), background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont big = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -qMax(1, fontHeight));
    QFont small =
        platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -qMax(1, fontHeight * 70 / 100));
    const QFontMetrics bigMetrics(big);
    const QFontMetrics smallMetrics(small);
    // Heights are the fonts' character heights; the line box is fitted to
    // them, so a face with tall ascent does not push the kana out of the circle.
    const auto emTopToDrawY = [](const QFontMetrics& m, int em, int y) {
        const int line = qMax(1, m.ascent() + m.descent());
        return y + m.ascent() * em / line - m.ascent();
    };
    const int h1 = qMax(1, fontHeight);
    // Must follow the same 70 percent as the small font above, or the second character is placed
    // for the wrong height.
    const int hSmall = qMax(1, fontHeight * 70 / 100);
    for (size_t i = static_cast<size_t>(Next); i < Items.size(); ++i) {
        const AiueoItem& it = Items[i];
        const int d = 2 * it.Radius;
        painter.drawImage(QRect(it.Left, it.Top, d, d), circlePicture);
        const QString text = ItemText(Row, static_cast<int>(i));
        if (text.isEmpty()) continue;
        const QString first = text.left(1);
        const QString second = text.mid(1);
        const int h2 = second.isEmpty() ? 0 : hSmall;
        // Centres the stacked characters, then lowers a pair by 5 while y2 pulls the second up by
        // 5. For a diameter of 160 and heights 60 and 42, y1 is 29 + 5 = 34 and y2 is 89.
        int y1 = it.Top + (d - (h1 + h2)) / 2;
        if (!second.isEmpty()) y1 += 5;
        const int x1 = it.Left + (d - bigMetrics.horizontalAdvance(first)) / 2;
        painter.setFont(big);
        client::DrawShadowText(painter, x1, emTopToDrawY(bigMetrics, h1, y1),
                               {first, KanaColor, 2, 0x000000});
        if (second.isEmpty()) continue;
        // Two thirds of the free width go to the left, which sets the small kana right of centre:
        // 78 instead of 59 for a width of 42 in 160.
        const int x2 = it.Left + 2 * (d - smallMetrics.horizontalAdvance(second)) / 3;
        const int y2 = y1 + h1 - 5;
        painter.setFont(small);
        client::DrawShadowText(painter, x2, emTopToDrawY(smallMetrics, hSmall, y2),
                               {second, KanaColor, 2, 0x000000});
    }
    painter.restore();
}

QImage MakeClickAiueoCirclePicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.38, size * 0.34), size * 0.62);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.6, QColor(236, 246, 255));
    g.setColorAt(1.0, QColor(170, 205, 240));
    p.setBrush(g);
    const int pen = qMax(2, size / 30);
    p.setPen(QPen(QColor(40, 90, 170), pen));
    p.drawEllipse(QRectF(pen, pen, size - 2 * pen, size - 2 * pen));
    return img;
}

}  // namespace exercises
