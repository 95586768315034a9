#pragma once
// The symbol-position exercise on the stand-alone trainer: the shared pages
// and run, the trainer's result page with the level frame, and the result file.
#include "exercises/pages/ZukeiPospages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayZukeiPos : public TFormBasePlay, public exercises::TZukeiPosPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 8;

    explicit TFormPlayZukeiPos(QWidget* owner);
    ~TFormPlayZukeiPos() override;
    static void Register();

    void BeginPlay() override;

    exercises::CZukeiPosRun Run;
    QLabel* LabelResult;

private:
    void GoOn();
    void FinishPlay();
};

}  // namespace holm
