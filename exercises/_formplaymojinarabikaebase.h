#pragma once
// Word from letters on the client: the base of the beginner's form (letters
// clicked in order) and the advanced form (letters shown one by one, the word
// typed); the level is the word's length, the score the right words in percent.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/MojiNarabikaepages.h"

namespace client {

class TFormPlayMojiNarabikaeBase : public TFormBasePlay, public exercises::TMojiNarabikaePages {
    Q_OBJECT
public:
    using Mode = exercises::CMojiNarabikaeRun::Mode;

    QString ParamKindName(int kind) override;
    QString ParamValueText(int kind) override;

    exercises::CMojiNarabikaeRun Run;

protected:
    TFormPlayMojiNarabikaeBase(QWidget* owner, Mode mode, const char* key, const QString& caption);

    void BeginPlay() override;
    void StopPlay() override { Run.Stop(); }
    void FinishResult() override {}
    void RedisplayResult() override { Run.Stop(); }

public:
    void RunFinished() override;

private:
};

}  // namespace client
