#pragma once
// The date-range dialog of the rehabilitation-history print and the two
// history CSV exports.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace manager {

namespace ui {
class CDatePair;
}

class TDlgRehaHistPrintConf : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRehaHistPrintConf(QWidget* owner);

    QGroupBox* GroupBox1;
    QDateEdit* DateTimePickerStart;
    QLabel* Label9;
    QDateEdit* DateTimePickerEnd;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;
    int OkFlag = 0;

    void BitBtnOkClick();
    void BitBtnCancelClick();

private:
    ui::CDatePair* dates_;
};

}  // namespace manager
