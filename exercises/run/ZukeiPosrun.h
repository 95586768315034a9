#pragma once
// The run of the symbol-position exercise, without widgets: the symbols stay
// on the board for the level's and speed's display time, then the user
// touches the cell of the one asked for; the verdict stays 2 s.
#include <functional>

#include "client/content/Random.h"
#include "exercises/core/ZukeiPos.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CZukeiPosRun {
public:
    class IView {
    public:
        virtual ~IView() = default;
        // The board of the run: cell places and visibility.
        virtual void LayBoard(const CZukeiPosGame& game) = 0;
        // A new question: every cell shows its symbol.
        virtual void ShowQuestion(int number) = 0;
        // The display time is over: the captions go, the asked symbol shows.
        virtual void AskSymbol(int symbol) = 0;
        virtual void ShowVerdict(int cell, bool right) = 0;
    };

    CZukeiPosRun(client::CRandomGenerator* random, IView* view);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    std::function<void(bool)> OnJudged;
    std::function<void()> OnNext;  // the verdict's 2 s are over

    // Level and speed outside their ranges read as the nearest; the board is
    // laid out from its design width at the current scale, so it never grows.
    void Begin(int level, int speed, int boardWidth);
    void NextQuestion(int number);
    // Cell 0-15 touched; false unless an answer is taken now.
    bool Touch(int cell);
    void Tick() { steps_.Tick(); }
    void Stop() { steps_.Stop(); }

    const CZukeiPosGame& Game() const { return game_; }
    bool Accepting() const { return steps_.Accepting(); }
    bool Showing() const { return steps_.Current() == kit::CTimedSequencer::Phase::Lead; }
    int Level() const { return game_.Level(); }
    int Speed() const { return speed_; }
    int Right() const { return right_; }

private:
    IView* view_;
    client::CRandomGenerator* random_;
    CZukeiPosGame game_;
    kit::CTimedSequencer steps_;
    int speed_ = 1;
    int right_ = 0;
};

}  // namespace exercises
