#pragma once
// The stand-alone trainer's play picture: a touch counts where it lands.
#include "exercises/kit/Playimage.h"

namespace holm {

class TPlayImage : public exercises::kit::TPlayImage {
public:
    explicit TPlayImage(QWidget* parent = nullptr, const QString& name = QString())
        : exercises::kit::TPlayImage(parent, name, exercises::kit::TouchOn::Press) {}
};

}  // namespace holm
