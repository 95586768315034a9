#pragma once
// Kana-order clicking on the client: the shared pages and run on the
// client's training run; no score, the time is the result.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/ClickAiueopages.h"

namespace client {

class TFormPlayClickAiueo : public TFormBasePlay, public exercises::TClickAiueoPages {
    Q_OBJECT
public:
    explicit TFormPlayClickAiueo(QWidget* owner);
    static void Register();

    exercises::CClickAiueoRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeforeLevelPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override { Playing = false; }

private:
    void LayoutFailed();
};

}  // namespace client
