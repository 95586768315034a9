#pragma once
// Count the circles on the client: the shared pages and run.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/MaruKazoepages.h"

namespace client {

class TFormPlayMaruKazoe : public TFormBasePlay, public exercises::TMaruKazoePages {
    Q_OBJECT
public:
    explicit TFormPlayMaruKazoe(QWidget* owner);
    static void Register();

    exercises::CMaruKazoeRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override { Run.AskNext(); }
    void StopPlay() override { Run.Stop(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace client
