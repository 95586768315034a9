#pragma once
// Arithmetic drill with a typed answer.
#include "exercises/_formplaycalcbase.h"

class QKeyEvent;
class QLineEdit;

namespace client {

class TFrameInputDigit;

class TFormPlayCalcAnzan : public TFormPlayCalcBase {
    Q_OBJECT
public:
    explicit TFormPlayCalcAnzan(QWidget* owner);
    ~TFormPlayCalcAnzan() override;

    // True when the key was taken care of (passed on or discarded).
    bool EditKotaeKeyPress(QKeyEvent* e);

    QLabel* LabelMondai;
    QLineEdit* EditKotae;
    QLabel* LabelKotae;
    TFrameInputDigit* FrameInputDigit1;

protected:
    void ShowQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace client
