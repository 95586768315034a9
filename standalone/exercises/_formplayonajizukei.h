#pragma once
// The same-figure exercise on the stand-alone trainer: the shared pages and
// run, the trainer's result page with the level frame, and the result file.
#include "exercises/pages/OnajiZukeipages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayOnajiZukei : public TFormBasePlay, public exercises::TOnajiZukeiPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 10;

    explicit TFormPlayOnajiZukei(QWidget* owner);
    ~TFormPlayOnajiZukei() override;
    static void Register();

    void BeginPlay() override;

    exercises::COnajiZukeiRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextQuestion();
    void GoOn();
    void FinishPlay();
};

}  // namespace holm
