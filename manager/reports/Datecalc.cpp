/*
 * Steps a date by days or months on plain year, month and day numbers, and writes the month as
 * text. The steppers take the date apart, roll it over month and year ends, and put it together
 * again in Build, which drops the milliseconds. Nothing is kept between calls.
 */
#include "manager/reports/Datecalc.h"

#include <cstdlib>

namespace manager {

int CDateCalc::DaysInMonth(int year, int month) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
        default:
            return 31;
    }
}

namespace {
QDateTime Build(int y, int m, int d, const QTime& t) {
    return QDateTime(QDate(y, m, d), QTime(t.hour(), t.minute(), t.second()));
}
}  // namespace

QDateTime CDateCalc::AddDays(const QDateTime& date, int n) {
    int y = date.date().year(), m = date.date().month(), d = date.date().day();
    for (int i = 0; i < std::abs(n); ++i) {
        if (n > 0) {
            if (++d > DaysInMonth(y, m)) {
                d = 1;
                if (++m > 12) {
                    m = 1;
                    ++y;
                }
            }
        } else if (--d < 1) {
            // Stepping back from 1 March 2024 makes d 0 and m 2, so d becomes 29.
            if (--m >= 1) {
                d = DaysInMonth(y, m);
            } else {
                --y;
                m = 12;
                d = 31;
            }
        }
    }
    return Build(y, m, d, date.time());
}

QDateTime CDateCalc::AddMonths(const QDateTime& date, int n) {
    int y = date.date().year(), m = date.date().month(), d = date.date().day();
    for (int i = 0; i < std::abs(n); ++i) {
        if (n > 0) {
            if (++m > 12) {
                m = 1;
                ++y;
            }
        } else if (--m < 1) {
            m = 12;
            --y;
        }
    }
    // Clamping once after the loop keeps the day through short months: 31 January 2024 plus 1
    // gives 29 February, plus 2 gives 31 March.
    if (d > DaysInMonth(y, m)) d = DaysInMonth(y, m);
    return Build(y, m, d, date.time());
}

QString CDateCalc::FormatYearMonth(const QDateTime& date) {
    return QString::asprintf("%d%02d", date.date().year(), date.date().month());
}

QString CDateCalc::FormatMonth(const QDateTime& date) {
    return QString::number(date.date().month()) + QStringLiteral("月");
}

}  // namespace manager
