#include "manager/reports/Reportparts.h"

#include <QFontMetricsF>

#include "platform/Clock.h"
#include "platform/Fonts.h"

namespace manager::rep {

QFont PGothic(double pt, bool bold) {
    return report::FontPt(platform::MapFontName(QStringLiteral("ＭＳ Ｐゴシック")), pt, bold);
}
QFont PGothicPx(int px, bool bold) {
    return report::FontPx(platform::MapFontName(QStringLiteral("ＭＳ Ｐゴシック")), px, bold);
}
QFont Gothic(double pt) {
    return report::FontPt(platform::MapFontName(QStringLiteral("ＭＳ ゴシック")), pt);
}

report::TQRLabel* Text(report::TQRBand* band, const QString& name, const QString& text, double x,
                       double y, const QFont& font, QColor background) {
    auto* l = band->AddLabel(text, x, y, font, name);
    l->Background = background;
    return l;
}

int Columns(const std::string& utf8) {
    int cols = 0;
    for (const QChar c : QString::fromStdString(utf8)) {
        if (c.isLowSurrogate()) continue;
        const ushort u = c.unicode();
        cols += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return cols;
}

std::string PadColumns(const std::string& utf8, int width) {
    const int cols = Columns(utf8);
    return cols >= width ? utf8 : utf8 + std::string(static_cast<size_t>(width - cols), ' ');
}

QString Today() {
    const QDate d = platform::LocalNow().date();
    return QString::asprintf("%04d/%02d/%02d", d.year(), d.month(), d.day());
}

void FitName(report::TQRLabel* label, double left, double top, double right, double bottom,
             int lines, int minPx) {
    label->Fit = true;
    label->AutoSize = false;
    label->FitLines = lines;
    label->MinFontPx = minPx;
    label->Rect = QRectF(QPointF(left, top), QPointF(right, bottom));
}

double LineBottom(const QFont& font, double y) { return y + QFontMetricsF(font).height(); }

}  // namespace manager::rep
