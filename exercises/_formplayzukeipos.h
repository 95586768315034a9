#pragma once
// The symbol-position exercise on the client: the shared pages and run; the
// base class runs the pages, the score by the right answers and saving.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/ZukeiPospages.h"

namespace client {

class TFormPlayZukeiPos : public TFormBasePlay, public exercises::TZukeiPosPages {
    Q_OBJECT
public:
    explicit TFormPlayZukeiPos(QWidget* owner);
    ~TFormPlayZukeiPos() override;
    static void Register();

    exercises::CZukeiPosRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void RedisplayResult() override { Run.Stop(); }
    void FinishResult() override { Playing = false; }
    void NextQuestion() override;

private:
    void GoOn();
};

}  // namespace client
