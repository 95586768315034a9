/*
 * Ties each of the shell's four screen kinds to a factory that makes its form for the owner it is
 * given, then lets the exercises add theirs; no screen is built until a factory is called.
 */
#include "standalone/Registerscreens.h"

#include "standalone/Screentable.h"
#include "standalone/_formmenumain.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/_formusersetting.h"
#include "standalone/exercises/Registerexercises.h"

namespace holm {

void RegisterHolmScreens() {
    RegisterScreen(SK_MENU_MAIN, [](QWidget* o) { return new TFormMenuMain(o); });
    RegisterScreen(SK_MENU_PLAY, [](QWidget* o) { return new TFormMenuPlay(o); });
    RegisterScreen(SK_USER_SETTING, [](QWidget* o) { return new TFormUserSetting(o); });
    RegisterScreen(SK_SEISEKI, [](QWidget* o) { return new TFormSeiseki(o); });
    RegisterExerciseScreens();
}

}  // namespace holm
