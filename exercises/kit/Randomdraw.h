#pragma once
// The one random-draw type every game core and run flow takes: a draw of
// 0 ... n-1 and a way to forget the recent values (for drawers that avoid
// repeats). A plain callable converts to it; Clear then does nothing.
#include <concepts>
#include <functional>
#include <type_traits>

namespace client {
class CRandomEx;
}

namespace exercises {

struct RandomDraw {
    RandomDraw() = default;
    template <class F>
    requires std::is_invocable_r_v<int, F&, int> &&
        (!std::same_as<std::remove_cvref_t<F>, RandomDraw>)RandomDraw(F random)
        : Random(std::move(random)) {}
    RandomDraw(std::function<int(int)> random, std::function<void()> clear)
        : Random(std::move(random)), Clear(clear ? std::move(clear) : [] {}) {}

    // Over a drawer that avoids its recent values (not owned; it must outlive the draw).
    static RandomDraw From(client::CRandomEx& drawer);

    int operator()(int n) const { return Random && n > 0 ? Random(n) : 0; }

    std::function<int(int n)> Random;
    std::function<void()> Clear = [] {};
};

}  // namespace exercises
