#include "exercises/Registercounting.h"

#include "client/Dbforminfo.h"
#include "exercises/_formplay100kazoe.h"
#include "exercises/_formplaycalc100masu.h"
#include "exercises/_formplaycalc3taku.h"
#include "exercises/_formplaycalcanzan.h"
#include "exercises/_formplaymarukazoe.h"

namespace client {

void RegisterCountingScreens() {
    TFormPlayMaruKazoe::Register();
    TFormPlay100Kazoe::Register();
    RegisterScreen(QStringLiteral("PlayCalc3Taku"),
                   [](QWidget* owner) { return new TFormPlayCalc3Taku(owner); });
    RegisterScreen(QStringLiteral("PlayCalcAnzan"),
                   [](QWidget* owner) { return new TFormPlayCalcAnzan(owner); });
    TFormPlayCalc100Masu::Register();
}

}  // namespace client
