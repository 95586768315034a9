/*
 * Shows a number of circles for a limited time, then asks how many there were. Each question goes
 * through showing, an untimed answer, the judgement and a pause, all on one sequencer, until
 * asked_ reaches count_.
 */
#include "exercises/run/MaruKazoerun.h"

#include <QSize>

#include "exercises/kit/Randomdraw.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CMaruKazoeRun::CMaruKazoeRun(client::CRandomGenerator* random, IView* view)
    : view_(view), positions_(random, 20, false), counts_(random, 20, false) {}

void CMaruKazoeRun::Begin(int level, int speed, int count) {
    steps_.Stop();
    positions_.Clear();
    counts_.Clear();
    level_ = level;
    speed_ = speed;
    count_ = count > 0 ? count : 1;  // a run asks at least one question
    asked_ = right_ = 0;
    AskNext();
}

void CMaruKazoeRun::AskNext() {
    if (asked_ >= count_) return;
    ++asked_;
    const QSize board = view_->BoardSize();
    game_.NewQuestion(level_, board.width(), board.height(), view_->ReferenceWidth(),
                      RandomDraw::From(positions_), RandomDraw::From(counts_));
    view_->ShowCircles(asked_);
    // The showing time is over: the user has unlimited time to answer.
    steps_.Wait(Phase::Lead, CMaruKazoeGame::ShowTimeMs(level_, speed_), [this] {
        view_->AskCount();
        // The question opens only now, after the showing time, so the answer phase does not
        // overlap it.
        steps_.Ask(0, nullptr);
    });
}

bool CMaruKazoeRun::Answer(int count) {
    if (!steps_.TakeAnswer()) return false;
    const bool right = count == game_.Number;
    if (right) ++right_;
    view_->ShowJudgement(right, game_.Number);
    // The judgement stays for a time that depends on the result, and the next question is chosen
    // only after it.
    steps_.Wait(Phase::Holding, right ? RightMs : WrongMs, [this] { AfterJudgement(); });
    return true;
}

void CMaruKazoeRun::AfterJudgement() {
    if (asked_ >= count_) {
        if (OnFinished) OnFinished();
        return;
    }
    // With OnPause set, neither the hiding nor the timed blank happens here, and the run goes on
    // when AskNext is next called.
    if (OnPause) {
        OnPause();
        return;
    }
    view_->HideQuestion();
    steps_.Wait(Phase::Blank, PauseMs, [this] { AskNext(); });
}

}  // namespace exercises
