/*
 * Sets up the advanced word puzzle by passing Mode::High to the base, and carries both level and
 * speed between the conditions page and Conditions. Play and result are left to the base class.
 */
#include "exercises/_formplaymojinarabikaehigh.h"

#include "client/Dbforminfo.h"

namespace client {

using exercises::CMojiNarabikaeGame;

TFormPlayMojiNarabikaeHigh::TFormPlayMojiNarabikaeHigh(QWidget* owner)
    : TFormPlayMojiNarabikaeBase(owner, Mode::High, "MojiNarabikaeHigh",
                                 QStringLiteral("【文字ならびかえ （上級）】 トレーニング")) {
    setObjectName(QStringLiteral("FormPlayMojiNarabikaeHigh"));
}

void TFormPlayMojiNarabikaeHigh::Register() {
    RegisterScreen(QStringLiteral("PlayMojiNarabikaeHigh"),
                   [](QWidget* owner) { return new TFormPlayMojiNarabikaeHigh(owner); });
}

// Clamps what is shown without changing Conditions; BeginPlay clamps again for a run that skips
// this page.
void TFormPlayMojiNarabikaeHigh::LoadInputPage() {
    ShowChoices({CMojiNarabikaeGame::ClampLevel(Conditions.Level),
                 CMojiNarabikaeGame::ClampSpeed(Conditions.Speed)});
}

void TFormPlayMojiNarabikaeHigh::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Level, Conditions.Speed});
    Conditions.Level = c.Level;
    Conditions.Speed = c.Speed;
}

}  // namespace client
