#pragma once
// One user's training history for one training as a chart: the best score
// of each day as a bar, the best time as a line, ten days a page.
#include <QDialog>

#include "manager/people/Listparts.h"
#include "manager/shell/Dbaccess.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace chart {
class TChartView;
}

namespace manager {

class TDlgTrainingGraph : public QDialog {
    Q_OBJECT
public:
    explicit TDlgTrainingGraph(QWidget* owner);

    QComboBox* ComboTraining;
    QComboBox* ComboKind1;
    QComboBox* ComboKind2;
    QComboBox* ComboLevel;
    QCheckBox* CheckBoxDate;
    QDateEdit* DateTimePickerStart;
    QDateEdit* DateTimePickerEnd;
    QCheckBox* CheckBoxMarker;
    QCheckBox* CheckBox3D;
    chart::TChartView* DBChartTrainingHist;
    QLabel* PanelPage;
    QPushButton* BitBtnPrev;
    QPushButton* BitBtnNext;
    QPushButton* BitBtnExport;
    QPushButton* BitBtnGraphPrint;
    QPushButton* BitBtnClose;
    CQuery QueryTrainingHistScore;
    CQuery QueryTrainingHistTime;

    std::string UserID;
    std::string UserName;
    ui::CPager* Pager;
    bool HasScore = false;
    bool HasTime = false;
    float MaxTime = 0;

    void SetupGraph(const std::string& userId, const std::string& userName, int trainingId);
    void ComboTrainingChange();
    void LoadGraphScale();
    void LoadGraphPage(int page);
    void ButtonExportClick();
    void ButtonGraphPrintClick();

protected:
    void showEvent(QShowEvent* e) override;  // FormShow

private:
    std::string CommonWhere(std::vector<std::optional<std::string>>& params) const;
};

}  // namespace manager
