#pragma once
// The run of the hundred-cell calculation, without widgets: every cell of the
// grid is asked in turn against the speed's time limit with three candidate
// answers; an answer stays 250 ms, then a 250 ms blank precedes the next cell.
#include <QString>
#include <functional>

#include "client/content/Random.h"
#include "exercises/core/Calc100Masu.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CCalc100MasuRun {
public:
    static constexpr int LeadMs = 250;
    static constexpr int HoldMs = 250;
    static constexpr int BlankMs = 250;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        virtual void DrawGrid() = 0;
        // Empty question, no number, no answers: the start of a run.
        virtual void ResetQuestion() = 0;
        virtual void ShowQuestion(int number, const QString& text, const int values[3]) = 0;
        // The blank between two cells: the sum and the answers go.
        virtual void HideQuestion() = 0;
        // The chosen answer stays, the others turn grey; none can be pressed.
        virtual void ShowChoice(int index) = 0;
    };

    CCalc100MasuRun(client::CRandomGenerator* random, IView* view);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // Runs when the last cell has been asked and its blank is over.
    std::function<void()> OnFinished;

    // masu: 1 = 50 cells, 2 = 100 cells.
    void Begin(int kind, int level, int speed, int masu);
    // Answer button 0-2 of the open cell; false when no cell is open.
    bool Answer(int button);
    void Tick() { steps_.Tick(); }
    void Stop() { steps_.Stop(); }

    const CCalc100MasuGame& Game() const { return game_; }
    kit::CTimedSequencer::Phase Phase() const { return steps_.Current(); }
    bool Accepting() const { return steps_.Accepting(); }
    int Value(int button) const { return button >= 0 && button < 3 ? values_[button] : 0; }
    int Count() const { return game_.Count(); }
    int Asked() const { return asked_; }
    int Right() const { return right_; }
    int Wrong() const { return wrong_; }
    int Kind() const { return kind_; }
    int Level() const { return level_; }
    int Speed() const { return speed_; }
    int Masu() const { return masu_; }

private:
    void BlankThenNext();
    void NextOrFinish();
    void AskNext();

    IView* view_;
    client::CRandomEx top_;
    client::CRandomEx side_;
    client::CRandomEx layouts_;
    kit::CTimedSequencer steps_;
    CCalc100MasuGame game_;
    int values_[3] = {};
    int kind_ = 1, level_ = 1, speed_ = 1, masu_ = 1;
    int asked_ = 0;
    int right_ = 0;
    int wrong_ = 0;
};

}  // namespace exercises
