#pragma once
// Arithmetic drill with three candidate answers.
#include "exercises/_formplaycalcbase.h"

namespace client {

class TFormPlayCalc3Taku : public TFormPlayCalcBase {
    Q_OBJECT
public:
    explicit TFormPlayCalc3Taku(QWidget* owner);
    ~TFormPlayCalc3Taku() override;

    void LabelButtonAnsClick(TLabelButton* sender);
    // Keys 1, 2 and 3 of the main keyboard click the buttons.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);

    TPanel* PanelMondai;
    TPanel* Panel3Taku;
    QLabel* LabelNo[3];
    TLabelButton* LabelButtonAns[3];
    int Layout() const { return layout_; }
    int AnswerValue(int button) const { return values_[button]; }

    static constexpr uint32_t ButtonColor = 47974;

protected:
    void ShowQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int layout_ = 0;
    int values_[3] = {};
};

}  // namespace client
