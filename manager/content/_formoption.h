#pragma once
// The written-test settings: the dementia test's name and perfect mark and
// the kana-picking test's perfect mark.
#include "manager/shell/_formbase.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace manager {

class TFormOption : public TFormBase {
    Q_OBJECT
public:
    explicit TFormOption(QWidget* owner = nullptr);

    QGroupBox* GroupBoxMmse;
    QLineEdit* EditTestName;
    QLineEdit* EditMmsePerfectMark;
    QGroupBox* GroupBoxKana;
    QLineEdit* EditKanaPerfectMark;
    QPushButton* BitBtnUpd;

    bool ValidateOptions();
    void BitBtnUpdClick();
};

}  // namespace manager
