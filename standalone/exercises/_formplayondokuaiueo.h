#pragma once
// The kana chart read aloud on the stand-alone trainer.
#include "exercises/pages/Ondokupages.h"
#include "standalone/_formbaseplay.h"

namespace holm {

class TFormPlayOndokuAiueo : public TFormBasePlay, public exercises::TOndokuAiueoPages {
    Q_OBJECT
public:
    explicit TFormPlayOndokuAiueo(QWidget* owner);
    static void Register();

    void BeginPlay() override;
};

}  // namespace holm
