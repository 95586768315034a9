/*
 * Runs the eye-movement drill at a chosen speed. BeginPlay puts the speed in the title and starts
 * Run, and Run calls FinishPlay when the drill is over. From the end page the user either repeats
 * the drill or returns to the speed choice.
 */
#include "standalone/exercises/_formplayeyemove.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CEyeMoveGame;
using exercises::kit::MakeButton;

TFormPlayEyeMove::TFormPlayEyeMove(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    setObjectName(QStringLiteral("FormPlayEyeMove"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnFinished = [this] { FinishPlay(); };
    // Below the caution memo (266 + 190), never over it.
    LabelButtonStart->move(362, 476);

    BuildResultText(PanelOutput, 200);
    LabelButtonRetry =
        MakeButton(PanelOutput, QStringLiteral("LabelButtonRetry"), QStringLiteral("もう一度"), 242,
                   400, 200, 80, exercises::kit::ButtonColor);
    LabelButtonSelect =
        MakeButton(PanelOutput, QStringLiteral("LabelButtonSelect"), QStringLiteral("速度選択"),
                   482, 400, 200, 80, exercises::kit::ButtonColor);
    // Retry skips the input page, yet BeginPlay still reads the speed from the choices, so it
    // starts just as the Start button's play would.
    connect(LabelButtonRetry, &client::TLabelButton::clicked, this, [this] { BeginPlay(); });
    connect(LabelButtonSelect, &client::TLabelButton::clicked, this, [this] {
        SetTitle(QString());
        ShowInputPanel();
    });

    // The speed is the screen's main choice: its record keeps it as the level.
    UsePlayMode("EyeMove", {{PlayField::Level, &SpeedSelect, 1, CEyeMoveGame::SpeedMax, 1}});
}

void TFormPlayEyeMove::Register() {
    RegisterScreen(SK_EYE_MOVE, [](QWidget* owner) { return new TFormPlayEyeMove(owner); });
}

void TFormPlayEyeMove::BeginPlay() {
    // The speed read is written back to Level, which the next start passes in again.
    Level = ReadChoices(Level);
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[%1]").arg(CEyeMoveGame::SpeedName(Level)));
    // Set before Begin, so that a callback made by the run finds the form already playing and
    // FinishPlay has the last word on the flag.
    Playing = true;
    Run.Begin(Level);
}

// The drill has no score: nothing is saved.
void TFormPlayEyeMove::FinishPlay() {
    Playing = false;
    // The run is closed while the play page is still the current one; the output panel comes after
    // it.
    EndRun();
    ShowOutputPanel();
}

}  // namespace holm
