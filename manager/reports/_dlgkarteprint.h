#pragma once
// The karte: one A4 page with a user's personal data, photo and the last
// ten results of the two written tests.
#include <string>

#include "manager/people/chart/Chartpainter.h"
#include "manager/reports/Reportparts.h"
#include "manager/reports/_dlgprintpreview.h"

class QLabel;

namespace manager {

// A written-test chart of the karte as it is set before any data, in the colour of its bars.
chart::Chart WriteTestChart(const QColor& bars);

class TDlgKartePrint : public TReportForm {
    Q_OBJECT
public:
    explicit TDlgKartePrint(QWidget* owner);

    void PrintKarte(const std::string& userId);
    void DrawWriteTestChart(report::TQRPaintBox* box, chart::Chart& chart,
                            const std::string& userId, const std::string& writeTestId);

    int PhotoDrawn = 0;
    QLabel* ImagePhoto;
    report::TQRLabel *QRLabelToday, *QRLabelYear, *QRLabelMonth, *QRLabelDay, *QRLabelAge,
        *QRLabelSex, *QRLabelNameKana, *QRLabelName, *QRLabelInstitution, *QRLabelSchool,
        *QRLabelHand;
    rep::BirthdayRow Birthday;
    report::TQRImage* QRImagePhoto;
    report::TQRPaintBox *QRChartMMSE, *QRChartKanahiroi;
    chart::Chart ChartMMSE, ChartKanahiroi;
};

}  // namespace manager
