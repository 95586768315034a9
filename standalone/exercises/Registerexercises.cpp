#include "standalone/exercises/Registerexercises.h"

#include "standalone/Screentable.h"
#include "standalone/exercises/_formplay100kazoe.h"
#include "standalone/exercises/_formplaycalc100masu.h"
#include "standalone/exercises/_formplaycalcanzan.h"
#include "standalone/exercises/_formplayclick123.h"
#include "standalone/exercises/_formplayclickaiueo.h"
#include "standalone/exercises/_formplayeyemove.h"
#include "standalone/exercises/_formplaymarukazoe.h"
#include "standalone/exercises/_formplaymojinarabikae.h"
#include "standalone/exercises/_formplaynezumidoko.h"
#include "standalone/exercises/_formplayonajizukei.h"
#include "standalone/exercises/_formplayzukeipos.h"

namespace holm {

void RegisterExerciseScreens() {
    RegisterScreen(SK_CLICK123, [](QWidget* o) { return new TFormPlayClick123(o); });
    RegisterScreen(SK_MARU_KAZOE, [](QWidget* o) { return new TFormPlayMaruKazoe(o); });
    RegisterScreen(SK_100KAZOE, [](QWidget* o) { return new TFormPlay100Kazoe(o); });
    TFormPlayCalc100Masu::Register();
    TFormPlayMojiNarabikae::Register();
    TFormPlayCalcAnzan::Register();
    TFormPlayNezumiDoko::Register();
    TFormPlayOnajiZukei::Register();
    TFormPlayZukeiPos::Register();
    TFormPlayClickAiueo::Register();
    TFormPlayEyeMove::Register();
}

}  // namespace holm
