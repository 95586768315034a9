#pragma once
// The arithmetic drills on the client: the shared pages and run, with the
// client's result page (the list of questions over the ranking, "次へ").
#include "exercises/_formbaseplay.h"
#include "exercises/pages/CalcDrillpages.h"

namespace client {

class TFormPlayCalcBase : public TFormBasePlay, public exercises::TCalcDrillPages {
    Q_OBJECT
public:
    // modes: the answer mode of the drill (TCalcDrillPages::ThreeChoiceMode or TypedMode).
    TFormPlayCalcBase(QWidget* owner, int modes);
    ~TFormPlayCalcBase() override;

    QString ParamValueText(int kind) override;
    void LabelButtonNextActionRankClick();

    exercises::CCalcDrillRun Run;
    TPanel* PanelOutputNextRank;
    TLabelButton* LabelButtonNextActionRank;

    void RunFinished() override;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override { Run.AskNext(); }
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override;
    void BeforeSecondPass() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace client
