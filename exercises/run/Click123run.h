#pragma once
// The run of Click 1-2-3, without widgets: the level's circles laid out on
// the board, the clock started, each touch judged; the run is over at the
// last circle, and the time is the clock's.
#include <QPoint>
#include <cstdint>
#include <functional>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/Click123.h"

namespace exercises {

class CClick123Run {
public:
    CClick123Run(client::CRandomGenerator* random, client::CTimeCount* stopwatch);

    // Runs at every hit with the circles touched so far.
    std::function<void(int touched)> OnProgress;
    // Runs at the touch of the last circle; the clock has stopped.
    std::function<void()> OnFinished;

    // Lays out the circles of the level (read as the nearest of 1-10) on a
    // board of width x height and starts the clock.
    void Begin(int level, int width, int height, int refDiameter);
    // A touch at p; a hit gives the circle it erased.
    CClick123Game::Touch Touch(QPoint p, Click123Circle* erased = nullptr);
    void Stop() { running_ = false; }

    const CClick123Game& Game() const { return game_; }
    bool Running() const { return running_; }
    int Level() const { return level_; }
    uint32_t ElapsedMs() const { return elapsed_; }

private:
    client::CTimeCount* stopwatch_;
    client::CRandomEx positions_;
    client::CRandomEx sizes_;
    CClick123Game game_;
    int level_ = 1;
    bool running_ = false;
    uint32_t elapsed_ = 0;
};

}  // namespace exercises
