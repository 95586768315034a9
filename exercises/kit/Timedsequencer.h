#pragma once
// The timed steps of an exercise that asks, waits for an answer within a
// limit and judges it: one wait at a time on one single-shot timer, and the
// step that follows it. Widget-free; a test drives it by calling Tick().
#include <QPointer>
#include <QTimer>
#include <functional>

namespace exercises::kit {

class CTimedSequencer {
public:
    enum class Phase {
        Idle,     // nothing pending
        Lead,     // before the first question
        Asking,   // a question is open; answers count
        Holding,  // the judged answer stays on screen
        Blank,    // the pause between two questions
    };
    using Step = std::function<void()>;

    CTimedSequencer() = default;
    ~CTimedSequencer();
    CTimedSequencer(const CTimedSequencer&) = delete;
    CTimedSequencer& operator=(const CTimedSequencer&) = delete;

    // The timer the waits run on; not owned. Its owner routes the timeout
    // to Tick() (through its own handler, which may first check the page).
    void AttachTimer(QTimer* timer) { timer_ = timer; }
    QTimer* Timer() const { return timer_.data(); }

    // Waits ms in a phase, then runs then. ms <= 0 starts no timer: the host
    // ends the wait itself with Tick() (an answer, or a timer of its own).
    void Wait(Phase phase, int ms, Step then);
    // Opens a question for limitMs (0 = no limit); onLimit runs when it passes.
    void Ask(int limitMs, Step onLimit) { Wait(Phase::Asking, limitMs, std::move(onLimit)); }
    // Closes the open question; false (and nothing changes) when none is open.
    bool TakeAnswer();
    // The wait is over: runs the pending step once.
    void Tick();
    // The run is left or ended: nothing pending any more.
    void Stop();

    Phase Current() const { return phase_; }
    bool Accepting() const { return phase_ == Phase::Asking; }

private:
    QPointer<QTimer> timer_;
    Phase phase_ = Phase::Idle;
    Step next_;
};

}  // namespace exercises::kit
