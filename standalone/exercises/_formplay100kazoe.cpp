/*
 * Takes the counting exercise from the speed choice to the end page. BeginPlay reads the speed and
 * starts Run; from then on Run drives the form through its callbacks, first moving Question along
 * and at the end showing the output panel.
 */
#include "standalone/exercises/_formplay100kazoe.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::C100KazoeBoard;

TFormPlay100Kazoe::TFormPlay100Kazoe(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    setObjectName(QStringLiteral("FormPlay100Kazoe"));
    BuildPages(this, PanelInput, PanelPlay, PanelOutput, PlayColor, &Run, 200, 220);
    LabelButtonStart->move(362, 380);
    Run.OnNumber = [this](int number) { Question = number; };
    Run.OnFinished = [this] {
        Playing = false;  // counting leaves no result
        ShowOutputPanel();
    };
    UsePlayMode("100Kazoe", {{PlayField::Level, &LevelSelect, 1, C100KazoeBoard::SpeedMax, 2}});
}

void TFormPlay100Kazoe::Register() {
    RegisterScreen(SK_100KAZOE, [](QWidget* owner) { return new TFormPlay100Kazoe(owner); });
}

void TFormPlay100Kazoe::BeginPlay() {
    Level = ReadSpeed(Level);
    ShowPlayPanel();
    SetTitle(QString::asprintf("　　[%s]", C100KazoeBoard::SpeedName(Level).toUtf8().constData()));
    Count = Numbers;
    // Cleared before Run.Begin, because OnNumber writes Question from then on and a later reset
    // could wipe out a number already reported.
    Question = 0;
    Playing = true;
    Run.Begin(Level, 0);  // no menus here, so no pauses
}

}  // namespace holm
