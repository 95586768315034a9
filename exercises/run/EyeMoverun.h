#pragma once
// The run of the eye-movement drill, without widgets: one jump per interval
// through the four patterns, one interval of rest after each, then the end.
#include <QPoint>
#include <QSize>
#include <functional>

#include "exercises/core/EyeMove.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CEyeMoveRun {
public:
    class IView {
    public:
        virtual ~IView() = default;
        // The sizes the positions are taken from at each jump.
        virtual QSize FormSize() const = 0;
        virtual QSize CircleSize() const = 0;
        // The circle shows at topLeft.
        virtual void MoveCircle(QPoint topLeft) = 0;
    };

    explicit CEyeMoveRun(IView* view) : view_(view) {}

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // The rest after the last pattern is over.
    std::function<void()> OnFinished;

    // The first jump happens at once.
    void Begin(int speed);
    void Tick() { steps_.Tick(); }
    void Stop() { steps_.Stop(); }

    int Speed() const { return speed_; }
    int Pattern() const { return pattern_; }
    int Step() const { return step_; }
    int Jumps() const { return jumps_; }
    int Rests() const { return rests_; }
    bool Running() const { return steps_.Current() != kit::CTimedSequencer::Phase::Idle; }

private:
    void OneStep();

    IView* view_;
    kit::CTimedSequencer steps_;
    int speed_ = 1;
    int pattern_ = 0;
    int step_ = 0;
    int jumps_ = 0;
    int rests_ = 0;
};

}  // namespace exercises
