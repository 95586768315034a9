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
// The birthday row of a person's report: [生年月日] year 年 month 月 day 日 生 [年齢] age 歳
// [性別] sex. The stored birthday's parts, its age as the screens show it (an age no living
// person has with its note), each text after the one before it by its measured width.
struct BirthdayRow {
    report::TQRLabel *Year = nullptr, *Month = nullptr, *Day = nullptr, *Age = nullptr,
                     *AgeUnit = nullptr, *SexCaption = nullptr, *Sex = nullptr;
    double Lefts[4] = {};  // the layout's places of the age, 歳, [性別] and the sex
};
// The row of labels laid out where they stand now (their places kept for every print).
BirthdayRow MakeBirthdayRow(report::TQRLabel* year, report::TQRLabel* month, report::TQRLabel* day,
                            report::TQRLabel* age, report::TQRLabel* ageUnit,
                            report::TQRLabel* sexCaption, report::TQRLabel* sex);
void ShowBirthday(const BirthdayRow& row, const std::string& birthday, const QString& sex);
// The bottom of a label's line of text in its own type at y: where a fitted name box ends.
double LineBottom(const QFont& font, double y);  // "yyyy/mm/dd" of the local clock

}  // namespace manager::rep
