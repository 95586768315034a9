#pragma once
// Count to one hundred on the stand-alone trainer: the shared pages and run;
// nothing is scored or saved.
#include "exercises/pages/Kazoe100pages.h"
#include "standalone/_formbaseplay.h"

namespace holm {

class TFormPlay100Kazoe : public TFormBasePlay, public exercises::T100KazoePages {
    Q_OBJECT
public:
    static constexpr int Numbers = exercises::C100KazoeBoard::Numbers;

    explicit TFormPlay100Kazoe(QWidget* owner);
    static void Register();

    // Level holds the chosen speed (1 ゆっくり, 2 普通, 3 速く).
    void BeginPlay() override;

    exercises::C100KazoeRun Run;
};

}  // namespace holm
