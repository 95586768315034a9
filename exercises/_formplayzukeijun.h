#pragma once
// The appearance-order exercise on the client: the shared pages and run; the
// base class runs the pages, the score by the fully right questions and saving.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/ZukeiJunpages.h"

namespace client {

class TFormPlayZukeiJun : public TFormBasePlay, public exercises::TZukeiJunPages {
    Q_OBJECT
public:
    explicit TFormPlayZukeiJun(QWidget* owner);
    ~TFormPlayZukeiJun() override;
    static void Register();

    exercises::CZukeiJunRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void RedisplayResult() override { Run.Stop(); }
    void NextQuestion() override;

private:
    void GoOn();
};

}  // namespace client
