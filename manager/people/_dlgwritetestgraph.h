#pragma once
// One user's results of one written test as a chart, ten results a page.
#include <QDialog>

#include "manager/people/Listparts.h"
#include "manager/shell/Dbaccess.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;

namespace chart {
class TChartView;
}

namespace manager {

class TDlgWriteTestGraph : public QDialog {
    Q_OBJECT
public:
    explicit TDlgWriteTestGraph(QWidget* owner);

    QComboBox* ComboWriteTest;
    QComboBox* ComboGraphType;
    QCheckBox* CheckBoxMarker;
    QCheckBox* CheckBox3D;
    chart::TChartView* DBChartWriteTestHist;
    QLabel* PanelPage;
    QPushButton* BitBtnPrev;
    QPushButton* BitBtnNext;
    QPushButton* BitBtnExport;
    QPushButton* BitBtnGraphPrint;
    QPushButton* BitBtnClose;
    CQuery QueryWriteTestHist;

    std::string UserID;
    std::string UserName;
    ui::CPager* Pager;

    void SetupWriteTestGraph(const std::string& userId, const std::string& userName);
    void ComboWriteTestChange();
    void ComboGraphTypeChange();
    void ShowWriteTestPage(int page);

protected:
    void showEvent(QShowEvent* e) override;  // FormShow
};

// Saving and printing a chart, shared by both graph dialogs.
void ExportChart(QWidget* owner, chart::TChartView* view);
void PrintChart(QWidget* owner, chart::TChartView* view);
// What the print preview asks for: the chart on one page of the printer; false when the
// printer could not be painted on.
bool PaintChartPage(QPrinter* printer, chart::TChartView* view);
// The print itself (platform::PrintOut): to a printer, whose job is followed and told over owner
// when it does not print, or to the PDF file the printer names, written whole and private; a
// file that cannot be written is named with the reason. True when printed or sent.
bool PrintChartTo(QWidget* owner, QPrinter& printer, chart::TChartView* view);

}  // namespace manager
