#include "exercises/_formplaycalc3taku.h"

#include <QApplication>

namespace client {

TFormPlayCalc3Taku::TFormPlayCalc3Taku(QWidget* owner) : TFormPlayCalcBase(owner, ThreeChoiceMode) {
    setObjectName(QStringLiteral("FormPlayCalc3Taku"));
    SetCaption(QStringLiteral("【計算（暗算三択）】 トレーニング"));
    // Keys 1-3 of the keyboard choose an answer wherever the focus is.
    qApp->installEventFilter(this);
    SetExplainPicture(QStringLiteral(":/exercises/counting/calc3taku.png"));
    SetTraining("Calc3Taku");
}

TFormPlayCalc3Taku::~TFormPlayCalc3Taku() { qApp->removeEventFilter(this); }

}  // namespace client
