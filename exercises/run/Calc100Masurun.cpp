/*
 * Runs the calculation grid as a chain of timed steps on one sequencer: a lead, then for each cell
 * a blank, the question and, if a button was pressed, a hold. An answer and an expired time limit
 * both lead back to BlankThenNext, so the chain has a single way forward. asked_ links the steps:
 * it counts the cells opened, and the open cell is asked_ - 1.
 */
#include "exercises/run/Calc100Masurun.h"

#include "exercises/kit/Randomdraw.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CCalc100MasuRun::CCalc100MasuRun(client::CRandomGenerator* random, IView* view)
    : view_(view), top_(random, 10, true), side_(random, 10, true), layouts_(random, 12, false) {}

void CCalc100MasuRun::Begin(int kind, int level, int speed, int masu) {
    steps_.Stop();
    top_.Clear();
    side_.Clear();
    layouts_.Clear();
    kind_ = kind;
    level_ = level;
    speed_ = speed;
    masu_ = masu == 2 ? 2 : 1;
    asked_ = right_ = wrong_ = 0;
    game_.Build(kind, level, masu_ == 2 ? 10 : 5, RandomDraw::From(top_), RandomDraw::From(side_));
    view_->ResetQuestion();
    view_->DrawGrid();
    steps_.Wait(Phase::Lead, LeadMs, [this] { BlankThenNext(); });
}

void CCalc100MasuRun::BlankThenNext() {
    view_->HideQuestion();
    steps_.Wait(Phase::Blank, BlankMs, [this] { NextOrFinish(); });
}

void CCalc100MasuRun::NextOrFinish() {
    // A cell the time limit closed loses its highlight now; the lead judges nothing.
    const int last = asked_ - 1;
    // On the first call asked_ is 0, so last is -1 and nothing is redrawn.
    if (last >= 0 && last < game_.Count() && !game_.Cells[static_cast<size_t>(last)].Answered) {
        game_.Current = -1;
        view_->DrawGrid();
    }
    if (asked_ < game_.Count()) {
        AskNext();
        return;
    }
    if (OnFinished) OnFinished();
}

void CCalc100MasuRun::AskNext() {
    const int k = asked_;
    const int layout = layouts_.Random(CCalc100MasuGame::LayoutCount);
    const int op = game_.OperatorOfCell(k);
    for (int i = 0; i < 3; ++i)
        values_[i] = game_.Cells[static_cast<size_t>(k)].Answer +
                     CCalc100MasuGame::LayoutEntry(op, layout, i);
    game_.Current = k;
    view_->DrawGrid();
    // Raised before ShowQuestion, so the view gets a number from 1 while k stays 0-based.
    ++asked_;
    view_->ShowQuestion(asked_, game_.QuestionText(k), values_);
    steps_.Ask(CCalc100MasuGame::LimitMs(speed_), [this] { BlankThenNext(); });
}

bool CCalc100MasuRun::Answer(int button) {
    const int k = asked_ - 1;
    if (button < 0 || button > 2 || k < 0 || k >= game_.Count()) return false;
    // Comes after the range checks, so a bad button leaves the question open. A cell that times
    // out never gets here and adds to neither right_ nor wrong_.
    if (!steps_.TakeAnswer()) return false;
    if (game_.AnswerCell(k, values_[button]))
        ++right_;
    else
        ++wrong_;
    game_.Current = -1;
    view_->DrawGrid();
    view_->ShowChoice(button);
    steps_.Wait(Phase::Holding, HoldMs, [this] { BlankThenNext(); });
    return true;
}

}  // namespace exercises
