/*
 * Sets up the beginner's word puzzle by passing Mode::Low to the base, with the level as its one
 * choice.
 */
#include "exercises/_formplaymojinarabikaelow.h"

#include "client/Dbforminfo.h"

namespace client {

using exercises::CMojiNarabikaeGame;

TFormPlayMojiNarabikaeLow::TFormPlayMojiNarabikaeLow(QWidget* owner)
    : TFormPlayMojiNarabikaeBase(owner, Mode::Low, "MojiNarabikaeLow",
                                 QStringLiteral("【文字ならびかえ （初級）】 トレーニング")) {
    setObjectName(QStringLiteral("FormPlayMojiNarabikaeLow"));
}

void TFormPlayMojiNarabikaeLow::Register() {
    RegisterScreen(QStringLiteral("PlayMojiNarabikaeLow"),
                   [](QWidget* owner) { return new TFormPlayMojiNarabikaeLow(owner); });
}

void TFormPlayMojiNarabikaeLow::LoadInputPage() {
    // The shared choices include a speed, which this form doesn't offer, so a fixed 1 fills its
    // place.
    ShowChoices({CMojiNarabikaeGame::ClampLevel(Conditions.Level), 1});
}

void TFormPlayMojiNarabikaeLow::SaveInputPage() {
    // Takes back the level alone, so the filler speed never reaches Conditions.
    Conditions.Level = ReadChoices({Conditions.Level, 1}).Level;
}

}  // namespace client
