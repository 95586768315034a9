#include "manager/reports/Reportparts.h"

#include <QFontMetricsF>
#include <algorithm>

#include "manager/shell/Commonfunc.h"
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

void ShowBirthday(const BirthdayRow& row, const std::string& b, const QString& sex) {
    // A birthday that is no date has no parts to print and no age; the row stays.
    const bool date = b.size() == 8 && b.find_first_not_of("0123456789") == std::string::npos;
    row.Year->Text = date ? QString::fromStdString(b.substr(0, 4)) : QString();
    row.Month->Text = date ? QString::number(std::stoi(b.substr(4, 2))) : QString();
    row.Day->Text = date ? QString::number(std::stoi(b.substr(6, 2))) : QString();
    row.Age->Text = CCommonFunc::AgeText(b);
    row.Sex->Text = sex;
    // Where the age is longer than its place, 歳 and the sex follow it; the layout's own places
    // otherwise.
    double end = 0;
    int i = 0;
    for (report::TQRLabel* l : {row.Age, row.AgeUnit, row.SexCaption, row.Sex}) {
        const double left = std::max(row.Lefts[i++], end);
        l->Rect.moveLeft(left);
        end = left + QFontMetricsF(l->Font).horizontalAdvance(l->Text) + 4;
    }
}

BirthdayRow MakeBirthdayRow(report::TQRLabel* year, report::TQRLabel* month, report::TQRLabel* day,
                            report::TQRLabel* age, report::TQRLabel* ageUnit,
                            report::TQRLabel* sexCaption, report::TQRLabel* sex) {
    BirthdayRow r{year, month, day, age, ageUnit, sexCaption, sex};
    int i = 0;
    for (report::TQRLabel* l : {age, ageUnit, sexCaption, sex}) r.Lefts[i++] = l->Rect.left();
    return r;
}

double LineBottom(const QFont& font, double y) { return y + QFontMetricsF(font).height(); }

}  // namespace manager::rep
