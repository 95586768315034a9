#pragma once
// The hundred-cell calculation on the stand-alone trainer: the shared pages
// and run, the trainer's result page with the level frame, and the result file.
#include "exercises/pages/Calc100Masupages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayCalc100Masu : public TFormBasePlay, public exercises::TCalc100MasuPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 6;

    explicit TFormPlayCalc100Masu(QWidget* owner);
    ~TFormPlayCalc100Masu() override;
    static void Register();

    void BeginPlay() override;

    exercises::CCalc100MasuRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishPlay();
};

}  // namespace holm
