#pragma once
// The same-figure exercise on the client: the shared pages and run; the base
// class runs the pages, the score by the right answers and saving.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/OnajiZukeipages.h"

namespace client {

class TFormPlayOnajiZukei : public TFormBasePlay, public exercises::TOnajiZukeiPages {
    Q_OBJECT
public:
    explicit TFormPlayOnajiZukei(QWidget* owner);
    ~TFormPlayOnajiZukei() override;
    static void Register();

    exercises::COnajiZukeiRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override;
    void RedisplayResult() override { Run.Stop(); }
    void NextQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GoOn();
};

}  // namespace client
