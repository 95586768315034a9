/*
 * Plays a question by asking the game for one step at a time and waiting as long as that step
 * says. Once the answers start, Press and Release collect the cells. The completed answer is
 * judged in Release, whose wait leads back into Step, and the end of the question reaches the host
 * through OnNext.
 */
#include "exercises/run/ZukeiJunrun.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;
using Event = CZukeiJunGame::Event;

CZukeiJunRun::CZukeiJunRun(client::CRandomGenerator* random, IView* view)
    : view_(view), cells_(random, CellHistory, false) {}

void CZukeiJunRun::Begin(int level, int speed) {
    Stop();
    cells_.Clear();
    level_ = CZukeiJunGame::ClampLevel(level);
    speed_ = CZukeiJunGame::ClampSpeed(speed);
    right_ = 0;
}

void CZukeiJunRun::NextQuestion(int number) {
    Stop();
    game_.NewQuestion(level_, speed_);
    view_->ShowQuestion(number);
    Step();
}

void CZukeiJunRun::Step() {
    const auto out = game_.Step([this](int n) { return cells_.Random(static_cast<uint32_t>(n)); });
    switch (out.Happened) {
        case Event::ShowCircle:
            view_->ShowCircle(out.Cell);
            break;
        case Event::HideCircle:
            view_->ShowCircle(-1);
            break;
        case Event::AnswersStart:
            pressed_ = -1;
            view_->StartAnswers(level_);
            break;
        case Event::QuestionOver:
            if (OnNext) OnNext();
            // Returns without looking at the delay, since OnNext may already have begun the next
            // question with a wait of its own.
            return;
        case Event::None:
            break;
    }
    // With a delay of 0 nothing is pending, and the chain resumes from Release or NextQuestion.
    if (out.DelayMs > 0) steps_.Wait(Phase::Lead, out.DelayMs, [this] { Step(); });
}

void CZukeiJunRun::Press(int cell) {
    if (!game_.TakingAnswers()) return;
    pressed_ = cell >= 0 && cell < CZukeiJunGame::Cells ? cell : -1;
    if (pressed_ >= 0) view_->ShowPressed(pressed_);
}

void CZukeiJunRun::Release(int cell) {
    // The press is forgotten before any return, so each release ends it. Pressing cell 4 and
    // releasing on 5 removes the mark and adds no answer.
    const int pressed = pressed_;
    pressed_ = -1;
    if (pressed < 0 || !game_.TakingAnswers()) return;
    view_->ShowPressed(-1);
    if (cell != pressed) return;
    // Taken before AddAnswer, so the first cell is shown at position 0.
    const int position = game_.Answered();
    const bool complete = game_.AddAnswer(cell);
    view_->ShowAnswer(position, cell);
    if (!complete) return;
    const bool right = game_.AllRight();
    if (right) ++right_;
    view_->ShowVerdict(right);
    if (OnJudged) OnJudged(right);
    steps_.Wait(Phase::Holding, game_.VerdictDelayMs(), [this] { Step(); });
}

bool CZukeiJunRun::Clear() {
    if (!game_.TakingAnswers()) return false;
    game_.ClearAnswers();
    // Drops a press still held, so its release does not enter a cell into the emptied answer.
    pressed_ = -1;
    view_->StartAnswers(level_);
    return true;
}

void CZukeiJunRun::Stop() {
    steps_.Stop();
    pressed_ = -1;
}

}  // namespace exercises
