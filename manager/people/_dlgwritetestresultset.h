#pragma once
// The dialog in which one written-test result is entered or changed.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace manager {

class TDlgPaperTestResultSet : public QDialog {
    Q_OBJECT
public:
    TDlgPaperTestResultSet(QWidget* owner, int mode);  // 1 new, 2 change

    QComboBox* ComboWriteTest;
    QDateEdit* DateTimePicker;
    QLineEdit* EditResultMark;
    QLabel* LabelResult1;
    QLabel* LabelResult2;
    QLabel* LabelResult3;
    QLabel* LabelResult4;
    QLineEdit* EditResult1;
    QLineEdit* EditResult2;
    QLineEdit* EditResult3;
    QLineEdit* EditResult4;
    QPlainTextEdit* MemoComment;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;
    QWidget* PanelMMSEHide;

    int Mode;
    int Accepted = 0;
    int PerfectMark = 0;

    void ComboWriteTestChange();
    bool CheckResultInput();
    void BitBtnSetClick();

protected:
    void showEvent(QShowEvent* e) override;  // FormShow
};

}  // namespace manager
