#pragma once
// Arithmetic drill with a typed answer.
#include "exercises/_formplaycalcbase.h"

namespace client {

class TFormPlayCalcAnzan : public TFormPlayCalcBase {
    Q_OBJECT
public:
    explicit TFormPlayCalcAnzan(QWidget* owner);
};

}  // namespace client
