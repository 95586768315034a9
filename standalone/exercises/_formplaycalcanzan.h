#pragma once
// The arithmetic drills on the stand-alone trainer: one screen for both, the
// answer either chosen from three buttons or typed on the digit pad; the
// shared pages and run, the trainer's result page with the level frame.
#include "exercises/pages/CalcDrillpages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayCalcAnzan : public TFormBasePlay, public exercises::TCalcDrillPages {
    Q_OBJECT
public:
    static constexpr int ThreeChoiceTrainingID = 4;
    static constexpr int TypedTrainingID = 5;
    static constexpr int MaxLevel = exercises::CCalcDrill::LevelMax;

    explicit TFormPlayCalcAnzan(QWidget* owner);
    ~TFormPlayCalcAnzan() override;
    static void Register();

    // 1 = answers chosen from three, 0 = answers typed; the host sets it after construction.
    int ThreeChoice = 0;

    void BeginPlay() override;
    uint32_t LastElapsedMs() const { return lastElapsed_; }

    exercises::CCalcDrillRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishPlay();

    uint32_t lastElapsed_ = 0;
};

}  // namespace holm
