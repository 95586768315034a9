#pragma once
// Kana-order clicking on the stand-alone trainer: the shared pages and run,
// the time on the result page, and the result record.
#include "exercises/pages/ClickAiueopages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayClickAiueo : public TFormBasePlay, public exercises::TClickAiueoPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 16;

    explicit TFormPlayClickAiueo(QWidget* owner);
    static void Register();

    void BeginPlay() override;

    exercises::CClickAiueoRun Run;
    QLabel* LabelResultTime;
    client::TLabelButton* LabelButtonRetry;
    client::TLabelButton* LabelButtonSelect;

private:
    void FinishPlay();
    void LayoutFailed();
};

}  // namespace holm
