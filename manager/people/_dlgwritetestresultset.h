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
    // Shown while the chosen test's full mark could not be read.
    QLabel* LabelMarkUnread;

    int Mode;
    int Accepted = 0;
    int PerfectMark = 0;
    bool PerfectMarkRead = false;  // PerfectMark is the chosen test's, not a stand-in

    void ComboWriteTestChange();
    // Reads the chosen test's full mark; false (said on the dialog) when it could not be read.
    bool ReadPerfectMark();
    bool CheckResultInput();
    void BitBtnSetClick();

protected:
    void showEvent(QShowEvent* e) override;  // FormShow
};

}  // namespace manager
