#pragma once
// The appearance-order exercise on the stand-alone trainer: the shared pages
// and run, the trainer's result page with the level frame, and the result file.
#include "exercises/pages/ZukeiJunpages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayZukeiJun : public TFormBasePlay, public exercises::TZukeiJunPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 9;

    explicit TFormPlayZukeiJun(QWidget* owner);
    ~TFormPlayZukeiJun() override;
    static void Register();

    void BeginPlay() override;

    exercises::CZukeiJunRun Run;
    QLabel* LabelResult;

private:
    void GoOn();
    void FinishPlay();
};

}  // namespace holm
