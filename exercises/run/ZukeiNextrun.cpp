/*
 * Runs figure questions from a generator made for the level. NextQuestion fills the generator and
 * opens the answer, Press gives feedback on the candidates, and Answer judges the choice and
 * starts the wait. Next, called by that wait or by the user, passes control to the host through
 * OnNext. The stopwatch is stopped at each answer and resumed with the next question.
 */
#include "exercises/run/ZukeiNextrun.h"

#include <algorithm>

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CZukeiNextRun::CZukeiNextRun(client::CRandomGenerator* random, IView* view,
                             client::CTimeCount* stopwatch)
    : view_(view), stopwatch_(stopwatch), random_(random) {}

void CZukeiNextRun::Begin(int level, int count) {
    Stop();
    level_ = std::clamp(level, 1, CZukeiNextBase::LevelMax);
    count_ = count;
    number_ = 0;
    right_ = 0;
    generator_ = MakeZukeiNextGenerator(level_);
    // Set before the first NewQuestion, so the generator draws from the run's own random source.
    generator_->Random = [this](int n) { return random_->Random(n); };
}

void CZukeiNextRun::NextQuestion(int number) {
    wait_.Stop();
    // Without an earlier Begin the generator is made here from the current level. number_ is set
    // afterwards because Begin resets it to 0.
    if (!generator_) Begin(level_, count_);
    number_ = number;
    generator_->NewQuestion(level_);
    view_->ShowQuestion(number);
    accepting_ = true;
    keys_ = true;
    clicked_ = false;
    if (number == 1)
        stopwatch_->Start();
    else
        stopwatch_->Resume();
}

void CZukeiNextRun::Press(int slot, bool down) {
    if (!accepting_ || slot < 0 || slot >= CZukeiNextBase::SlotCount) return;
    if (down) {
        clicked_ = false;
        view_->PaintCandidate(slot, FramePressed);
    } else if (!clicked_) {
        view_->PaintCandidate(slot, FrameCandidate);
    }
}

bool CZukeiNextRun::Answer(int slot) {
    if (!accepting_ || slot < 0 || slot >= CZukeiNextBase::SlotCount) return false;
    clicked_ = true;
    accepting_ = false;
    stopwatch_->Stop();
    const int answer = generator_->AnswerSlot;
    const bool right = slot == answer;
    // The right candidate is framed in either case: with the answer in slot 2 and slot 0 chosen,
    // both are painted.
    view_->PaintCandidate(answer, FrameRight);
    if (!right) view_->PaintCandidate(slot, FrameWrong);
    if (right) ++right_;
    const bool last = number_ >= count_;
    view_->ShowVerdict(right, answer, last);
    if (OnJudged) OnJudged(right);
    wait_.Wait(Phase::Holding, right ? RightWaitMs : WrongWaitMs, [this, last] {
        // After the last question only the user goes on.
        if (!last) Next();
    });
    return true;
}

bool CZukeiNextRun::Next() {
    if (!Judged()) return false;
    // Ends the automatic advance when the user goes on first, so the question is not left twice.
    wait_.Stop();
    keys_ = false;
    if (OnNext) OnNext();
    return true;
}

void CZukeiNextRun::Stop() {
    wait_.Stop();
    accepting_ = false;
    keys_ = false;
}

}  // namespace exercises
