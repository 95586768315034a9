#pragma once
// Count to one hundred on the client: the shared pages and run, the pause
// bar of a training menu's item, and a result page without ranking.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Kazoe100pages.h"

namespace client {

class TFormPlay100Kazoe : public TFormBasePlay, public exercises::T100KazoePages {
    Q_OBJECT
public:
    explicit TFormPlay100Kazoe(QWidget* owner);
    static void Register();

    void LabelButtonNextClick(TLabelButton* sender);

    exercises::C100KazoeRun Run;

    TPanel* PanelNextAction;
    QLabel* Label2;
    TLabelButton* LabelButtonNext[3];

protected:
    void LoadInputPage() override { ShowSpeed(Conditions.Speed); }
    void SaveInputPage() override { Conditions.Speed = ReadSpeed(Conditions.Speed); }
    void BeginPlay() override;
    void NextQuestion() override { Run.Continue(); }
    void StopPlay() override { Run.Stop(); }
    void ShowPause() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace client
