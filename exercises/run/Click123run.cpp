/*
 * Times how long the user takes to touch a level's circles in order. Begin lays out the board
 * before it starts the clock, so the layout is not timed. Touch passes each point to the game and
 * reports the hits, and the last hit stops the clock.
 */
#include "exercises/run/Click123run.h"

#include "exercises/kit/Randomdraw.h"

namespace exercises {

CClick123Run::CClick123Run(client::CRandomGenerator* random, client::CTimeCount* stopwatch)
    : stopwatch_(stopwatch), positions_(random, 30, false), sizes_(random, 10, false) {}

void CClick123Run::Begin(int level, int width, int height, int refDiameter) {
    positions_.Clear();
    sizes_.Clear();
    level_ = CClick123Game::ClampLevel(level);
    elapsed_ = 0;
    game_.Layout(level_, width, height, refDiameter, RandomDraw::From(positions_),
                 RandomDraw::From(sizes_));
    running_ = true;
    stopwatch_->Start();
}

CClick123Game::Touch CClick123Run::Touch(QPoint p, Click123Circle* erased) {
    if (!running_) return CClick123Game::Touch::None;
    // Kept before TouchAt, because a hit moves Progress on to the next circle.
    const int due = game_.Progress;
    const CClick123Game::Touch t = game_.TouchAt(p);
    if (t != CClick123Game::Touch::Hit) return t;
    if (erased) *erased = game_.Circles[static_cast<size_t>(due)];
    if (OnProgress) OnProgress(game_.Progress);
    if (game_.Finished()) {
        running_ = false;
        // Set before OnFinished, so the callback can read the final time.
        elapsed_ = stopwatch_->Stop();
        if (OnFinished) OnFinished();
    }
    return t;
}

}  // namespace exercises
