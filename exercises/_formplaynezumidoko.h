#pragma once
// The card shuffle on the client: the shared pages and run; the base class
// runs the pages, the score and saving, and the loops of a menu item.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/NezumiDokopages.h"

namespace client {

class TFormPlayNezumiDoko : public TFormBasePlay, public exercises::TNezumiDokoPages {
    Q_OBJECT
public:
    explicit TFormPlayNezumiDoko(QWidget* owner);
    ~TFormPlayNezumiDoko() override;
    static void Register();

    QString ParamValueText(int kind) override;

    exercises::CNezumiDokoRun Run;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void RedisplayResult() override { Run.Stop(); }
    void NextQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void QuestionOver();
};

}  // namespace client
