#pragma once
// Click 1-2-3 on the client: the shared pages and run; the time is the result.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Click123pages.h"

namespace client {

class TFormPlayClick123 : public TFormBasePlay, public exercises::TClick123Pages {
    Q_OBJECT
public:
    explicit TFormPlayClick123(QWidget* owner);
    static void Register();

    exercises::CClick123Run Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeforeLevelPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override { Playing = false; }
};

}  // namespace client
