#pragma once
// The next-figure exercise on the stand-alone trainer: the shared pages and
// run, the trainer's result page with the level frame, and the result file.
#include "exercises/pages/ZukeiNextpages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayZukeiNext : public TFormBasePlay, public exercises::TZukeiNextPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 11;

    explicit TFormPlayZukeiNext(QWidget* owner);
    ~TFormPlayZukeiNext() override;
    static void Register();

    void BeginPlay() override;

    exercises::CZukeiNextRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextQuestion();
    void GoOn();
    void FinishPlay();
};

}  // namespace holm
