#pragma once
// Kana picking on the client: the shared pages and run, the client's result
// page with the answered text beside the counts (the ranking behind "次へ"),
// and "条件選択" apart from "次の訓練", so both show in a training menu.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/KanaHiroipages.h"

namespace client {

class TFormPlayKanaHiroi : public TFormBasePlay, public exercises::TKanaHiroiPages {
    Q_OBJECT
public:
    explicit TFormPlayKanaHiroi(QWidget* owner);
    static void Register();

    QString ParamKindName(int kind) override;
    QString ParamValueText(int kind) override;
    void LabelButtonNextActionRankClick();

    exercises::CKanaHiroiRun Run;
    TPanel* PanelOutputNextRank;
    TLabelButton* LabelButtonNextActionRank;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override;
    void FinishResult() override;
    void RedisplayResult() override;

private:
    void RunFinished();
    void ShowResultParts();
};

}  // namespace client
