#include "platform/FontSmoothing.h"

namespace platform {

// The desktop smooths fonts itself (fontconfig); nothing to switch on.
bool FontSmoothingHolder::Enable() {
    recorded_ = true;
    return true;
}

void FontSmoothingHolder::Restore() { changed_ = false; }

}  // namespace platform
