#pragma once
// Click 1-2-3 on the stand-alone trainer: the shared pages and run, the time
// on the result page with the level frame, and the result file.
#include "exercises/pages/Click123pages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace holm {

class TFormPlayClick123 : public TFormBasePlay, public exercises::TClick123Pages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 1;
    static constexpr int MaxLevel = exercises::CClick123Game::LevelMax;

    explicit TFormPlayClick123(QWidget* owner);
    static void Register();

    void BeginPlay() override;
    uint32_t LastElapsedMs() const { return Run.ElapsedMs(); }

    exercises::CClick123Run Run;
    QLabel* LabelResultTime;

private:
    void FinishPlay();
};

}  // namespace holm
