#pragma once
// The eye-movement drill on the stand-alone trainer: the shared pages and
// run; the speed is remembered, nothing is saved.
#include "exercises/pages/EyeMovepages.h"
#include "standalone/_formbaseplay.h"

namespace holm {

class TFormPlayEyeMove : public TFormBasePlay, public exercises::TEyeMovePages {
    Q_OBJECT
public:
    explicit TFormPlayEyeMove(QWidget* owner);
    static void Register();

    void BeginPlay() override;

    exercises::CEyeMoveRun Run;
    client::TLabelButton* LabelButtonRetry;
    client::TLabelButton* LabelButtonSelect;

private:
    void FinishPlay();
};

}  // namespace holm
