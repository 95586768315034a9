#pragma once
// The run of the appearance-order exercise, without widgets: circles shown
// one after another on the 3 x 3 board (1500 / speed ms each, 600 / speed ms
// between), then the cells touched in the same order, the verdict and its
// wait (1 s right, 2.5 s wrong).
#include <functional>

#include "client/content/Random.h"
#include "exercises/core/ZukeiJun.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CZukeiJunRun {
public:
    // A cell drawn never repeats one of the three drawn just before it.
    static constexpr int CellHistory = 3;

    class IView {
    public:
        virtual ~IView() = default;
        // A new question: the board without numbers, the answers hidden.
        virtual void ShowQuestion(int number) = 0;
        // The presentation's circle on a cell; -1 hides it.
        virtual void ShowCircle(int cell) = 0;
        // The answers are taken (again after "やり直し"): numbers on the cells,
        // the first level rows of the answer table emptied.
        virtual void StartAnswers(int level) = 0;
        // The mark under a pressed cell; -1 takes it away.
        virtual void ShowPressed(int cell) = 0;
        // Answer position 0-9 got a cell.
        virtual void ShowAnswer(int position, int cell) = 0;
        virtual void ShowVerdict(bool right) = 0;
    };

    CZukeiJunRun(client::CRandomGenerator* random, IView* view);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    std::function<void(bool)> OnJudged;
    std::function<void()> OnNext;  // the verdict's wait is over

    // Level and speed outside their ranges read as the nearest; the cell
    // history starts empty for a run.
    void Begin(int level, int speed);
    void NextQuestion(int number);
    // A left press on the board (cell -1 outside the cells), and its release:
    // an answer when released on the pressed cell.
    void Press(int cell);
    void Release(int cell);
    // "やり直し": the answers given so far are discarded.
    bool Clear();
    void Tick() { steps_.Tick(); }
    void Stop();

    const CZukeiJunGame& Game() const { return game_; }
    bool TakingAnswers() const { return game_.TakingAnswers(); }
    int Pressed() const { return pressed_; }
    int Level() const { return level_; }
    int Speed() const { return speed_; }
    int Right() const { return right_; }

private:
    void Step();

    IView* view_;
    client::CRandomEx cells_;
    CZukeiJunGame game_;
    kit::CTimedSequencer steps_;
    int level_ = 1;
    int speed_ = 1;
    int right_ = 0;
    int pressed_ = -1;
};

}  // namespace exercises
