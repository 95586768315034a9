#pragma once
// The client's play picture: a touch counts when the click is released inside it.
#include "exercises/kit/Playimage.h"

namespace client {

class TPlayImage : public exercises::kit::TPlayImage {
public:
    explicit TPlayImage(QWidget* parent = nullptr, const QString& name = QString())
        : exercises::kit::TPlayImage(parent, name, exercises::kit::TouchOn::Release) {}
};

}  // namespace client
