#pragma once
// The progress report: one A4 page with a user's menu, four training charts,
// the dementia-test totals and balance diagram, and the staff comment.
#include <QDateTime>
#include <string>

#include "manager/people/chart/Chartpainter.h"
#include "manager/reports/Datecalc.h"
#include "manager/reports/Reportdata.h"
#include "manager/reports/_dlgprintpreview.h"

namespace manager {

// The "訓練要素" of a training.
QString TrainingKindLabel(int trainingId);

// The charts of the report as they are set before any data: the four training charts and the
// dementia-test totals.
chart::Chart TrainingChart();
chart::Chart MMSEChart();

// The cognitive balance of the latest two sub-score sets, newest first;
// a comment without a valid sub-score line draws nothing for its row.
QImage DrawBalancePicture(const std::vector<std::string>& comments);

class TDlgProgressPrint : public TReportForm {
    Q_OBJECT
public:
    explicit TDlgProgressPrint(QWidget* owner);

    void PrintProgress(const std::string& userId, const std::string& countDate,
                       const std::string& staffName, int period, const std::string& comment,
                       bool showLevel);
    struct Flags {
        bool ResultMark = false, ResultTime = false, Kind1 = false, Kind2 = false, Level = false,
             Count = false;
    };
    void FillTrainingChart(int k, int row, const MenuItem& item, const Flags& flags,
                           const std::string& userId, const std::string& countDate,
                           const QDateTime& countDateValue, int period);
    void DrawMMSEChart(const std::string& userId, const std::string& writeTestId,
                       const std::string& countDate);
    void DrawBalanceDiagram(const std::string& userId, const std::string& countDate);

    QDateTime CountDate;
    int NameCellWidth = 233, NameCellWidthWide = 233 + 137;
    int NameTextWidth = 229, NameTextWidthWide = 229 + 135;

    report::TQRLabel *QRLabelName, *QRLabelYear, *QRLabelMonth, *QRLabelDay, *QRLabelInstitution,
        *QRLabelTantou, *QRLabelComment, *QRLabelSama;
    report::TQRShape* QRShapeNameRule;
    report::TQRRichText* QRMemoComment;
    report::TQRShape* QRShapeTraNameTitle;
    report::TQRLabel* QRLabelTraNameTitle;
    report::TQRShape* QRShapeTraName[4];
    report::TQRLabel *QRLabelTraName[4], *QRLabelTraLevel[4], *QRLabelTraNum[4], *QRLabelTraKind[4];
    report::TQRShape* QRShapeHide[4];
    report::TQRLabel *QRLabelGraphTraName[4], *QRLabelMonthGraph[4];
    report::TQRPaintBox* QRChartMonth[4];
    chart::Chart ChartMonth[4];
    report::TQRShape* QRShapeMMSEHide;
    report::TQRPaintBox* QRChartMMSE;
    chart::Chart ChartMMSE;
    report::TQRImage* QRImageGraph;
    report::TQRBand* QRBand1;

private:
    void SetChart(int k);
    void PlaceSama();  // "様" after the printed name, the rule under both
};

}  // namespace manager
