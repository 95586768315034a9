#pragma once
// The rehabilitation history: every guided training and written test of a
// user in a date range, below a title block with the personal data.
#include <string>
#include <vector>

#include "manager/reports/Reportdata.h"
#include "manager/reports/Reportparts.h"
#include "manager/reports/_dlgprintpreview.h"

namespace manager {

class TDlgRehaHistPrint : public TReportForm {
    Q_OBJECT
public:
    explicit TDlgRehaHistPrint(QWidget* owner);

    void PrintRehaHist(const std::string& userId, const std::string& fromDate,
                       const std::string& toDate);
    void QRDBTextDetailPrint(QString& text);
    void PlaceWriteTestName();
    report::TQRSysData* QRSysData1 =
        nullptr;  // the dementia test's name whole, the score and date after it
    void QuickRepPreview() override;

    std::string UserID;
    std::vector<RehaEntry> Entries;    // QueryRehaHist
    CReportData::RehaDetails Details;  // the per-entry rows, read with the entries
    int Row = 0;

    report::TQRLabel *QRLabelHName, *QRLabelToday, *QRLabelPageCount, *QRLabelYear, *QRLabelMonth,
        *QRLabelDay, *QRLabelAge, *QRLabelSex, *QRLabelNameKana, *QRLabelName, *QRLabelInstitution,
        *QRLabelWriteTest, *QRLabelWriteTestMark, *QRLabelMarkUnit, *QRLabelTodayCaption,
        *QRLabelWriteTestDate, *QRLabelStartDate, *QRLabelEndDate, *QRLabelTime, *QRLabelStartTime,
        *QRLabelStopTime, *QRLabelHNameCaption;
    rep::BirthdayRow Birthday;
    report::TQRDBText *QRDBTextDate, *QRDBTextDetail, *QRDBTextTime, *QRDBTextTrainer;
    report::TQRRichText *QRRichTextTraining, *QRRichTextComment;
    report::TQRBand *QRGroup, *QRBand, *ChildBand, *DetailBand;
};

// One line of the trainings text: the six fields padded to fixed columns.
std::string GuidedTrainingText(const GuidedTrainingLine& l);

}  // namespace manager
