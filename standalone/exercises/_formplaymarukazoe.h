#pragma once
// Count the circles on the stand-alone trainer: the shared pages and run,
// the score on the result page with the level frame, and the result file.
#include "exercises/pages/MaruKazoepages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayMaruKazoe : public TFormBasePlay, public exercises::TMaruKazoePages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 2;
    static constexpr int MaxLevel = exercises::CMaruKazoeGame::LevelMax;

    explicit TFormPlayMaruKazoe(QWidget* owner);
    static void Register();

    void BeginPlay() override;

    exercises::CMaruKazoeRun Run;
    QLabel* LabelResult;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishPlay();
};

}  // namespace holm
