#pragma once
// Calendar steps of the progress report: days and months with the right
// month ends and leap years, and the two texts that name a month.
#include <QDateTime>
#include <QString>

namespace manager {

class CDateCalc {
public:
    static int DaysInMonth(int year, int month);
    // Both keep the time of day to the whole second.
    static QDateTime AddDays(const QDateTime& date, int n);
    static QDateTime AddMonths(const QDateTime& date, int n);  // day clamped to the month
    static QString FormatYearMonth(const QDateTime& date);     // "202403"
    static QString FormatMonth(const QDateTime& date);         // "3月"
};

}  // namespace manager
