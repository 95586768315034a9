#include "exercises/Registerexercises.h"

#include "client/Dbforminfo.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayclick123.h"
#include "exercises/_formplayclickaiueo.h"
#include "exercises/_formplaydokusyo.h"
#include "exercises/_formplayeyemove.h"
#include "exercises/_formplaykanahiroi.h"
#include "exercises/_formplaymojinarabikaehigh.h"
#include "exercises/_formplaymojinarabikaelow.h"
#include "exercises/_formplaynezumidoko.h"
#include "exercises/_formplayonajizukei.h"
#include "exercises/_formplayondokuaiueo.h"
#include "exercises/_formplayondokuhyaku.h"
#include "exercises/_formplayondokukotowaza.h"
#include "exercises/_formplayondokureibun.h"
#include "exercises/_formplayondokuyojijyukugo.h"
#include "exercises/_formplayzukeijun.h"
#include "exercises/_formplayzukeinext.h"
#include "exercises/_formplayzukeipos.h"

namespace client {

void RegisterExerciseScreens() {
    RegisterScreen(QStringLiteral("GroupPlay"),
                   [](QWidget* owner) { return new TFormGroupPlay(owner, nullptr); });
    TFormPlayClick123::Register();
    TFormPlayMojiNarabikaeLow::Register();
    TFormPlayMojiNarabikaeHigh::Register();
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
    TFormPlayDokusyo::Register();
    TFormPlayOndokuReibun::Register();
}

}  // namespace client
