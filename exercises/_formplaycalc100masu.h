#pragma once
// Hundred-cell calculation on the client: the shared pages and run, with the
// client's result page (counts beside the grid, the ranking behind "次へ").
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Calc100Masupages.h"

namespace client {

class TFormPlayCalc100Masu : public TFormBasePlay, public exercises::TCalc100MasuPages {
    Q_OBJECT
public:
    explicit TFormPlayCalc100Masu(QWidget* owner);
    ~TFormPlayCalc100Masu() override;
    static void Register();

    QString ParamValueText(int kind) override;
    void LabelButtonNextActionRankClick();

    exercises::CCalc100MasuRun Run;
    TPanel* PanelOutputNextRank;
    TLabelButton* LabelButtonNextActionRank;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override;
    void RedisplayResult() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void RunFinished() override;

private:
    int masu_ = 1;  // not a condition: kept for the screen's life
};

}  // namespace client
