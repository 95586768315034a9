#pragma once
// The next-figure exercise on the client: the shared pages and run; the base
// class runs the pages, the score by the right answers, the time and saving.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/ZukeiNextpages.h"

namespace client {

class TFormPlayZukeiNext : public TFormBasePlay, public exercises::TZukeiNextPages {
    Q_OBJECT
public:
    explicit TFormPlayZukeiNext(QWidget* owner);
    ~TFormPlayZukeiNext() override;
    static void Register();

    exercises::CZukeiNextRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void RedisplayResult() override { Run.Stop(); }
    void NextQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GoOn();
};

}  // namespace client
