#include "platform/DisplayRotation.h"

namespace platform {

Orientation DisplayRotationHolder::Current() const { return Orientation::Landscape; }

// Rotating the screen is the desktop's business here; the request is refused.
bool DisplayRotationHolder::Rotate(Orientation to) {
    if (!changed_) saved_ = Current();
    return to == Current();
}

void DisplayRotationHolder::Restore() { changed_ = false; }

}  // namespace platform
