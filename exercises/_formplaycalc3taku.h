#pragma once
// Arithmetic drill with three candidate answers.
#include "exercises/_formplaycalcbase.h"

namespace client {

class TFormPlayCalc3Taku : public TFormPlayCalcBase {
    Q_OBJECT
public:
    explicit TFormPlayCalc3Taku(QWidget* owner);
    ~TFormPlayCalc3Taku() override;
};

}  // namespace client
