#pragma once
// Small pieces the three reports share: their fonts, labels and the
// fixed-width padding of the rehabilitation history.
#include <QString>
#include <string>

#include "report/Bandreport.h"

namespace manager::rep {

QFont PGothic(double pt, bool bold = false);  // "ＭＳ Ｐゴシック"
QFont PGothicPx(int px, bool bold = false);
QFont Gothic(double pt);  // "ＭＳ ゴシック", fixed pitch

// A label of the report, white behind its text unless told otherwise.
report::TQRLabel* Text(report::TQRBand* band, const QString& name, const QString& text, double x,
                       double y, const QFont& font, QColor background = Qt::white);

// Pads to `width` columns of a fixed-pitch line: ASCII and half-width kana
// take one column, every other character two; never cuts.
std::string PadColumns(const std::string& utf8, int width);
int Columns(const std::string& utf8);

QString Today();

// A name printed whole in the box (left, top)-(right, bottom) of its band: its own type when it
// fits, smaller on up to `lines` lines when it does not (report::TQRLabel::Fit).
void FitName(report::TQRLabel* label, double left, double top, double right, double bottom,
             int lines, int minPx);
// The bottom of a label's line of text in its own type at y: where a fitted name box ends.
double LineBottom(const QFont& font, double y);  // "yyyy/mm/dd" of the local clock

}  // namespace manager::rep
