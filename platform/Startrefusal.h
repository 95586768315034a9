#pragma once
// A refused start's box (a second start, a lock folder that cannot be used),
// the same for the client and HOLM.
#include <QString>

namespace platform {

// Shows text in the one box over a black window of the program's own (the
// box is never alone over other programs), both kept above every other
// window: the running program, which the refused start has just called to
// the front, does not cover it, nor does it cover a second refused start's.
// Returns once the box is answered, the window gone with it.
void ShowStartRefusal(const QString& text, const QString& caption);

}  // namespace platform
