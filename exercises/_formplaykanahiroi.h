#pragma once
// Kana picking on the client: the shared pages and run, the client's result
// page with the counts beside the answered text or, in turn, the ranking, and
// "条件選択" apart from "次の訓練", so both show in a training menu.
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
    void LabelButtonShowRankingClick();

    exercises::CKanaHiroiRun Run;
    // Switches the shared place between the answered text and the ranking.
    TLabelButton* LabelButtonShowRanking;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override;
    void FinishResult() override;
    void RedisplayResult() override;

public:
    void RunFinished() override;

private:
    void ShowResultParts();
    void ShowAnswers(bool answers);
};

}  // namespace client
