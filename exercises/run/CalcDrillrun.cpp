/*
 * Takes a list of arithmetic questions through a first pass and, if some were wrong and the user
 * agrees, a second pass over those. Each question goes from AskNext through Answer to
 * AfterJudgement, which picks the next index or ends the pass. progress_, secondPass_ and the
 * State of each question decide where the run goes. The stopwatch is held from each answer until
 * the next question opens.
 */
#include "exercises/run/CalcDrillrun.h"

#include <algorithm>

#include "exercises/kit/Randomdraw.h"

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CCalcDrillRun::CCalcDrillRun(client::CRandomGenerator* random, client::CTimeCount* stopwatch,
                             IView* view)
    : view_(view),
      stopwatch_(stopwatch),
      first_(random, 10, false),
      second_(random, 10, false),
      layouts_(random, 12, false) {}

void CCalcDrillRun::Begin(int kind, int level, int count, bool threeChoice) {
    steps_.Stop();
    kind_ = CCalcDrill::ClampKind(kind);
    level_ = CCalcDrill::ClampLevel(level);
    threeChoice_ = threeChoice;
    secondPass_ = askingSecondPass_ = false;
    right_ = 0;
    progress_ = 0;
    first_.Clear();
    second_.Clear();
    layouts_.Clear();
    RandomDraw a = RandomDraw::From(first_);
    RandomDraw b = RandomDraw::From(second_);
    questions_ =
        CCalcDrill::Build(kind_, level_, std::clamp(count, 1, CCalcDrill::MaxQuestions), a, b);
    view_->ListQuestions(questions_);
    AskNext();
}

const CalcQuestion& CCalcDrillRun::Current() const {
    static const CalcQuestion none;
    return progress_ >= 0 && progress_ < Count() ? questions_[static_cast<size_t>(progress_)]
                                                 : none;
}

void CCalcDrillRun::AskNext() {
    // A host that keeps its own pause calls this from outside, so a call past the last question or
    // during the second-pass offer must do nothing.
    if (progress_ < 0 || progress_ >= Count() || askingSecondPass_) return;
    const CalcQuestion& q = Current();
    if (threeChoice_) {
        layout_ = layouts_.Random(CCalcDrill::LayoutCount);
        for (int i = 0; i < 3; ++i) values_[i] = q.Answer + CCalcDrill::LayoutEntry(layout_, i);
    }
    view_->ShowQuestion(progress_, q, values_);
    // Time runs only while a question is on screen.
    if (progress_ == 0 && !secondPass_)
        stopwatch_->Start();
    else
        stopwatch_->Resume();
    steps_.Ask(0, nullptr);
}

bool CCalcDrillRun::AnswerButton(int button) {
    if (!threeChoice_ || button < 0 || button > 2) return false;
    return Answer(values_[button]);
}

bool CCalcDrillRun::Answer(int value) {
    if (progress_ < 0 || progress_ >= Count() || !steps_.TakeAnswer()) return false;
    stopwatch_->Stop();
    CalcQuestion& q = questions_[static_cast<size_t>(progress_)];
    q.UserAnswer = value;
    if (value == q.Answer) {
        q.State = CALC_RIGHT;
        // Not raised in the second pass, so Wrong() keeps the first pass's result even after the
        // questions are corrected.
        if (!secondPass_) ++right_;
    } else {
        q.State = CALC_WRONG;
    }
    view_->ShowJudgement(progress_, q, secondPass_);
    steps_.Wait(Phase::Holding, JudgedMs, [this] { AfterJudgement(); });
    return true;
}

void CCalcDrillRun::AfterJudgement() {
    const int count = Count();
    if (!secondPass_) {
        ++progress_;
    } else {
        // The current question is asked again after a wrong answer.
        while (progress_ < count && questions_[static_cast<size_t>(progress_)].State == CALC_RIGHT)
            ++progress_;
    }
    if (progress_ < count) {
        // progress_ already points to the next question here. No timer is set on this path, so the
        // run waits until the host calls AskNext.
        if (OnPause) {
            OnPause();
            return;
        }
        view_->HideQuestion();
        steps_.Wait(Phase::Blank, PauseMs, [this] { AskNext(); });
        return;
    }
    // Wrong() is the count less right_, so it is meaningful only once the whole first pass is
    // answered: 10 questions with 7 right give 3.
    if (!secondPass_ && Wrong() > 0) {
        stopwatch_->Stop();
        askingSecondPass_ = true;
        view_->AskSecondPass(Wrong());
        return;
    }
    Finish();
}

bool CCalcDrillRun::ChooseSecondPass(bool yes) {
    if (!askingSecondPass_) return false;
    askingSecondPass_ = false;
    if (!yes) {
        secondPass_ = false;
        Finish();
        return true;
    }
    secondPass_ = true;
    // The offer is made only when Wrong() is above 0, so the search from 0 finds a question to
    // ask.
    progress_ = 0;
    // Skips the right answers and asks the first wrong one.
    AfterJudgement();
    return true;
}

void CCalcDrillRun::Finish() {
    steps_.Stop();
    if (OnFinished) OnFinished();
}

void CCalcDrillRun::Stop() {
    steps_.Stop();
    askingSecondPass_ = false;
}

}  // namespace exercises
