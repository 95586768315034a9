#pragma once
// The run of the same-figure exercise, without widgets: a model and its
// candidates per question, the answer, the sweep that lays the model over
// each candidate (eight frames of 30 ms per candidate) and the verdict, after
// which the next question comes by itself (2 s right, 10 s wrong) or sooner
// on the user's word.
#include <functional>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/OnajiZukei.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class COnajiZukeiRun {
public:
    static constexpr int SweepMs = 30;
    static constexpr int RightWaitMs = 2000;
    static constexpr int WrongWaitMs = 10000;
    static constexpr int CellHistory = 48;

    class IView {
    public:
        virtual ~IView() = default;
        // A new question: its number; the model and the candidates in use are drawn.
        virtual void ShowQuestion(int number) = 0;
        // Redraws candidate slot (or the model for -1) with a palette and frame style.
        virtual void PaintSlot(int slot, COnajiZukeiGame::Palette palette, int style) = 0;
        // The gliding model in sweep frame 1-8 towards slot; -1 hides it.
        virtual void ShowSweep(int slot, int frame) = 0;
        // The answer was taken: the comment goes, the candidates no longer take touches.
        virtual void ShowAnswered() = 0;
        virtual void ShowVerdict(bool right, int rightSlot, bool last) = 0;
    };

    // The stopwatch runs while a question is open: from the first question
    // on, paused at each answer.
    COnajiZukeiRun(client::CRandomGenerator* random, IView* view, client::CTimeCount* stopwatch);

    // TimerWait runs the sweep, TimerWait2 the automatic next question.
    void AttachTimers(QTimer* sweep, QTimer* next) {
        sweep_.AttachTimer(sweep);
        next_.AttachTimer(next);
    }
    std::function<void(bool)> OnJudged;  // after the sweep
    std::function<void()> OnNext;        // the user or the wait goes on

    // A level outside 1-20 reads as the nearest one.
    void Begin(int level, int count);
    void NextQuestion(int number);
    // Slot 0-4 chosen; false when no answer is taken now.
    bool Answer(int slot);
    // A digit key 1-5 before the answer; false when it means nothing.
    bool AnswerKey(int digit);
    // "次の問題へ", "結果を見る" or the space bar once the verdict shows.
    bool Next();
    void SweepTick() { sweep_.Tick(); }
    void NextTick() { next_.Tick(); }
    void Stop();

    const COnajiZukeiGame& Game() const { return game_; }
    bool Accepting() const { return accepting_; }
    bool Judged() const { return judged_; }
    int Chosen() const { return chosen_; }
    int Number() const { return number_; }
    int Right() const { return right_; }
    int Level() const { return game_.Level; }

private:
    void SweepStep();
    void Verdict();

    IView* view_;
    client::CTimeCount* stopwatch_;
    client::CRandomGenerator* random_;
    client::CRandomEx cells_;
    COnajiZukeiGame game_;
    kit::CTimedSequencer sweep_;
    kit::CTimedSequencer next_;
    int count_ = 10;
    int number_ = 0;
    int chosen_ = -1;
    bool accepting_ = false;
    bool judged_ = false;
    int sweepSlot_ = 0;
    int sweepFrame_ = 0;
    int right_ = 0;
};

}  // namespace exercises
