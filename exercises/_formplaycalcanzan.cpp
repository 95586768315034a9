/*
 * Sets up the shared arithmetic drill for typed answers, adding only its name, caption, picture
 * and training key.
 */
#include "exercises/_formplaycalcanzan.h"

namespace client {

TFormPlayCalcAnzan::TFormPlayCalcAnzan(QWidget* owner) : TFormPlayCalcBase(owner, TypedMode) {
    setObjectName(QStringLiteral("FormPlayCalcAnzan"));
    SetCaption(QStringLiteral("【計算（暗算）】 トレーニング"));
    SetExplainPicture(QStringLiteral(":/exercises/counting/calcanzan.png"));
    SetTraining("CalcAnzan");
}

}  // namespace client
