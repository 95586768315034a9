#pragma once
// The kana chart read aloud on the client: the shared pages; the run is
// saved as done when the screen closes.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Ondokupages.h"

class QCloseEvent;

namespace client {

class TFormPlayOndokuAiueo : public TFormBasePlay, public exercises::TOndokuAiueoPages {
    Q_OBJECT
public:
    explicit TFormPlayOndokuAiueo(QWidget* owner);
    static void Register();

    void Command(int command) override;
    void LabelButtonExitMouseUp();

    bool Started = false;

protected:
    void BeginPlay() override;
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace client
