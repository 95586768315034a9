/*
 * Adapts a drawer to RandomDraw with two lambdas sharing it by reference: one draws, one clears.
 */
#include "exercises/kit/Randomdraw.h"

#include "client/content/Random.h"

namespace exercises {

RandomDraw RandomDraw::From(client::CRandomEx& drawer) {
    return RandomDraw([&drawer](int n) { return drawer.Random(static_cast<uint32_t>(n)); },
                      [&drawer] { drawer.Clear(); });
}

}  // namespace exercises
