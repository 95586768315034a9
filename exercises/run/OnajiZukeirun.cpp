/*
 * Leads a question from its drawing through the answer and the sweep to the verdict. accepting_
 * opens the stage where Answer works, and judged_ the later one where Next works, so input between
 * them has no effect. Sweep and automatic advance have a sequencer each. Begin only resets the
 * run: the host opens each question with NextQuestion, usually in reply to OnNext.
 */
#include "exercises/run/OnajiZukeirun.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

COnajiZukeiRun::COnajiZukeiRun(client::CRandomGenerator* random, IView* view,
                               client::CTimeCount* stopwatch)
    : view_(view), stopwatch_(stopwatch), random_(random), cells_(random, CellHistory, false) {}

void COnajiZukeiRun::Begin(int level, int count) {
    Stop();
    game_.Begin(level);
    count_ = count;
    number_ = 0;
    right_ = 0;
}

void COnajiZukeiRun::NextQuestion(int number) {
    Stop();
    number_ = number;
    chosen_ = -1;
    judged_ = false;
    // Two sources are handed over: plain draws from random_, and draws from cells_, which keeps a
    // history.
    game_.NewQuestion([this](int n) { return random_->Random(n); },
                      [this](int n) { return cells_.Random(static_cast<uint32_t>(n)); });
    view_->ShowQuestion(number);
    accepting_ = true;
    if (number == 1)
        stopwatch_->Start();
    else
        stopwatch_->Resume();
}

bool COnajiZukeiRun::Answer(int slot) {
    if (!accepting_ || chosen_ >= 0 || !game_.InUse(slot)) return false;
    accepting_ = false;
    chosen_ = slot;
    // Counted before the sweep, so Right() already includes this answer while the candidates are
    // still being compared.
    if (slot == game_.RightSlot) ++right_;
    stopwatch_->Stop();
    view_->PaintSlot(slot, COnajiZukeiGame::Palette::Question, COnajiZukeiGame::StyleChosen);
    view_->ShowAnswered();
    sweepSlot_ = game_.FirstSlot;
    sweepFrame_ = 0;
    sweep_.Wait(Phase::Holding, SweepMs, [this] { SweepStep(); });
    return true;
}

bool COnajiZukeiRun::AnswerKey(int digit) {
    const int slot = game_.SlotForKey(digit);
    return slot >= 0 && Answer(slot);
}

// One call is one frame. After the eighth, 240 ms at 30 ms each, the slot is repainted and the
// sweep moves to the next, so four candidates take 960 ms. EndSlot is one past the last slot, and
// reaching it gives the verdict instead of another wait.
void COnajiZukeiRun::SweepStep() {
    ++sweepFrame_;
    view_->ShowSweep(sweepSlot_, sweepFrame_);
    if (sweepFrame_ >= COnajiZukeiGame::SweepFrames) {
        view_->PaintSlot(
            sweepSlot_, COnajiZukeiGame::Palette::Difference,
            sweepSlot_ == chosen_ ? COnajiZukeiGame::StyleChosen : COnajiZukeiGame::StyleCandidate);
        ++sweepSlot_;
        sweepFrame_ = 0;
        if (sweepSlot_ >= game_.EndSlot) {
            Verdict();
            return;
        }
    }
    sweep_.Wait(Phase::Holding, SweepMs, [this] { SweepStep(); });
}

void COnajiZukeiRun::Verdict() {
    sweep_.Stop();
    const bool right = chosen_ == game_.RightSlot;
    // The right slot is marked in either case; a wrong choice gets its own frame as well.
    view_->PaintSlot(game_.RightSlot, COnajiZukeiGame::Palette::Difference,
                     COnajiZukeiGame::StyleRight);
    if (!right)
        view_->PaintSlot(chosen_, COnajiZukeiGame::Palette::Difference,
                         COnajiZukeiGame::StyleWrong);
    view_->ShowSweep(-1, 0);
    judged_ = true;
    view_->ShowVerdict(right, game_.RightSlot, number_ >= count_);
    if (OnJudged) OnJudged(right);
    // With count_ at 10, the wait after question 10 runs out without effect and judged_ stays set,
    // so Next still works for the user.
    next_.Wait(Phase::Blank, right ? RightWaitMs : WrongWaitMs, [this] {
        // The last question waits for the user's "結果を見る".
        if (number_ < count_) Next();
    });
}

bool COnajiZukeiRun::Next() {
    if (!judged_) return false;
    next_.Stop();
    // Cleared before OnNext, so the timer and the user together cannot advance twice on one
    // verdict.
    judged_ = false;
    if (OnNext) OnNext();
    return true;
}

void COnajiZukeiRun::Stop() {
    sweep_.Stop();
    next_.Stop();
    accepting_ = false;
}

}  // namespace exercises
