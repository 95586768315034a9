#pragma once
// The eye-movement drill on the client: the shared pages and run; the result
// page only says that the drill is over.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/EyeMovepages.h"

namespace client {

class TFormPlayEyeMove : public TFormBasePlay, public exercises::TEyeMovePages {
    Q_OBJECT
public:
    explicit TFormPlayEyeMove(QWidget* owner);
    static void Register();

    exercises::CEyeMoveRun Run;
    // The contact-lens warning on the level page of a training menu's item.
    QPlainTextEdit* MemoLevel;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeforeLevelPage() override;
    void BeginPlay() override;
    void StopPlay() override { EndRun(); }
    void FinishResult() override { EndRun(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace client
