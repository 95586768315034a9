/*
 * Makes the exercise screens available by screen kind with one call. Each Register called here is
 * a static function of its form; that of TFormPlayClick123, for one, passes a screen kind and a
 * factory lambda to RegisterScreen, so the form itself is built by the factory and not by this
 * list.
 */
#include "standalone/exercises/Registerexercises.h"

#include "standalone/Screentable.h"
#include "standalone/exercises/_formplay100kazoe.h"
#include "standalone/exercises/_formplaycalc100masu.h"
#include "standalone/exercises/_formplaycalcanzan.h"
#include "standalone/exercises/_formplayclick123.h"
#include "standalone/exercises/_formplayclickaiueo.h"
#include "standalone/exercises/_formplayeyemove.h"
#include "standalone/exercises/_formplaykanahiroi.h"
#include "standalone/exercises/_formplaymarukazoe.h"
#include "standalone/exercises/_formplaymojinarabikae.h"
#include "standalone/exercises/_formplaynezumidoko.h"
#include "standalone/exercises/_formplayonajizukei.h"
#include "standalone/exercises/_formplayondokuaiueo.h"
#include "standalone/exercises/_formplayondokuhyaku.h"
#include "standalone/exercises/_formplayondokuitem.h"
#include "standalone/exercises/_formplayondokureibun.h"
#include "standalone/exercises/_formplayzukeijun.h"
#include "standalone/exercises/_formplayzukeinext.h"
#include "standalone/exercises/_formplayzukeipos.h"

namespace holm {

// A new exercise needs its header above and a line here: its Register is an ordinary static
// function and does nothing until it is called.
void RegisterExerciseScreens() {
    TFormPlayClick123::Register();
    TFormPlayMaruKazoe::Register();
    TFormPlay100Kazoe::Register();
    TFormPlayCalc100Masu::Register();
    // One call may add two kinds: this one covers SK_MOJI_LOW and SK_MOJI_HIGH.
    TFormPlayMojiNarabikae::Register();
    TFormPlayCalcAnzan::Register();
    TFormPlayNezumiDoko::Register();
    TFormPlayOnajiZukei::Register();
    TFormPlayZukeiPos::Register();
    TFormPlayZukeiNext::Register();
    TFormPlayZukeiJun::Register();
    TFormPlayOndokuAiueo::Register();
    TFormPlayOndokuKotowaza::Register();
    TFormPlayOndokuYojijyukugo::Register();
    TFormPlayOndokuHyaku::Register();
    TFormPlayKanaHiroi::Register();
    TFormPlayClickAiueo::Register();
    TFormPlayEyeMove::Register();
    TFormPlayOndokuReibun::Register();
}

}  // namespace holm
