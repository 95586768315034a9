#pragma once
// The dialog in which the institutions of a trainer are chosen.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace manager {

class TDlgInstitution : public QDialog {
    Q_OBJECT
public:
    explicit TDlgInstitution(QWidget* owner);

    QListWidget*
        ListBoxInstitutionAdd;        // the trainer's institutions (text Name, data InstitutionID)
    QListWidget* ListBoxInstitution;  // every institution
    QLabel* LabelListFault;           // over that list when it could not be read
    QPushButton* BitBtnAdd;
    QPushButton* BitBtnDelete;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;
    bool Accepted = false;

    void UpdateInstitutionButtons();
    void BitBtnAddClick();
    void BitBtnDeleteClick();
    void BitBtnSetClick();

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace manager
