#pragma once
// The card shuffle on the stand-alone trainer: the shared pages and run, the
// trainer's result page with the level frame, and the result file.
#include "exercises/pages/NezumiDokopages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayNezumiDoko : public TFormBasePlay, public exercises::TNezumiDokoPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 7;
    static constexpr int QuestionWaitMs = 250;

    explicit TFormPlayNezumiDoko(QWidget* owner);
    ~TFormPlayNezumiDoko() override;
    static void Register();

    void BeginPlay() override;

    exercises::CNezumiDokoRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextQuestion();
    void QuestionOver();
    void FinishPlay();
};

}  // namespace holm
