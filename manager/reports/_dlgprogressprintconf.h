#pragma once
// The options of a progress report: count date, staff member in charge,
// period of the charts, level column and a comment of up to three lines.
#include <QDialog>
#include <QString>

#include "manager/people/Peoplehooks.h"
#include "platform/TextLimit.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace manager {

class TDlgProgressPrintConf : public QDialog, public IProgressPrintConf {
    Q_OBJECT
public:
    explicit TDlgProgressPrintConf(QWidget* owner);

    QDateEdit* DateTimePickerSyukei;
    QComboBox* ComboBoxTrainer;
    QGroupBox* GroupBoxPeriod;
    QRadioButton* RadioButton30Day;
    QRadioButton* RadioButton3Month;
    QRadioButton* RadioButton6Month;
    QPlainTextEdit* MemoComment;
    QGroupBox* GroupBoxOption;
    QCheckBox* CheckBoxShowLevel;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;
    bool FirstShow = true;
    static const platform::TextLimit kCommentLimit;
    void MemoCommentChange(const platform::KeptText& kept);

    void FormShow();
    void BitBtnOkClick();

    bool Run(ProgressOptions& options) override;  // IProgressPrintConf

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace manager
