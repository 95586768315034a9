#pragma once
// The run of Count to one hundred, without widgets: the numbers 1 to 100 at
// the speed's pace, a pause after every step of a menu item's level (never
// after the last number), and a second's rest on 100 before the end.
#include <QSize>
#include <functional>

#include "exercises/core/Kazoe100.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class C100KazoeRun {
public:
    static constexpr int FinishMs = 1000;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // The size of the board the numbers fill.
        virtual QSize BoardSize() const = 0;
        // A new count: the number is emptied and the board painted over.
        virtual void ClearBoard() = 0;
        // Number k is shown and its circle added to the board.
        virtual void ShowNumber(int k) = 0;
        // The pause of a menu item; the run goes on at Continue.
        virtual void ShowPause() {}
    };

    explicit C100KazoeRun(IView* view) : view_(view) {}

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // Runs at every number shown.
    std::function<void(int number)> OnNumber;
    // Runs a second after number 100.
    std::function<void()> OnFinished;

    // Counts from 1 again on an empty board. Speeds outside 1-3 read as the
    // nearest; level 1-3 pauses after every 10, 20 or 50 numbers.
    void Begin(int speed, int level);
    // The pause is over: the next number; false when the run is not paused.
    bool Continue();
    void Tick() { steps_.Tick(); }
    void Stop();

    const C100KazoeBoard& Board() const { return board_; }
    int Progress() const { return progress_; }
    // 0 counting, 1 number 100 has been shown.
    int Phase() const { return phase_; }
    bool Paused() const { return paused_; }
    int Speed() const { return speed_; }
    int Level() const { return level_; }

private:
    void ShowNext();
    void AfterNumber();

    IView* view_;
    kit::CTimedSequencer steps_;
    C100KazoeBoard board_;
    int speed_ = 2, level_ = 0;
    int progress_ = 0;
    int phase_ = 0;
    bool paused_ = false;
};

}  // namespace exercises
