#pragma once
// The run of the arithmetic drills, without widgets: the questions of a kind
// and level asked in turn, the time counted only while a question is open,
// each answer judged and shown for a second, a pause before the next
// question, and a second pass over the wrong ones that scores nothing.
#include <functional>
#include <vector>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/CalcDrill.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CCalcDrillRun {
public:
    static constexpr int JudgedMs = 1000;
    static constexpr int PauseMs = 250;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // A fresh run: one list row per question.
        virtual void ListQuestions(const std::vector<CalcQuestion>& questions) = 0;
        // Question index (0-based) is open; values are the three candidates
        // of a three-choice run.
        virtual void ShowQuestion(int index, const CalcQuestion& q, const int values[3]) = 0;
        // The answer to question index has been judged (q holds it).
        virtual void ShowJudgement(int index, const CalcQuestion& q, bool secondPass) = 0;
        // The pause before the next question, when the run keeps it itself.
        virtual void HideQuestion() = 0;
        // The first pass is over with wrong answers: offer the second pass.
        virtual void AskSecondPass(int wrong) = 0;
    };

    CCalcDrillRun(client::CRandomGenerator* random, client::CTimeCount* stopwatch, IView* view);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // Runs when the run is over (after the last question or the second pass declined).
    std::function<void()> OnFinished;
    // When set, the pause before a question is the host's: it calls AskNext
    // when it is over. Otherwise the run waits PauseMs itself.
    std::function<void()> OnPause;

    // count is clamped to 1-100; threeChoice draws an answer layout per question.
    void Begin(int kind, int level, int count, bool threeChoice);
    // Opens the current question (after the pause).
    void AskNext();
    // The answer to the open question; false when none is open.
    bool Answer(int value);
    // Button 0-2 of a three-choice question.
    bool AnswerButton(int button);
    // The answer to the second-pass question; false when it was not asked.
    bool ChooseSecondPass(bool yes);
    void Tick() { steps_.Tick(); }
    void Stop();

    const std::vector<CalcQuestion>& Questions() const { return questions_; }
    const CalcQuestion& Current() const;
    kit::CTimedSequencer::Phase Phase() const { return steps_.Current(); }
    bool Accepting() const { return steps_.Accepting(); }
    bool SecondPass() const { return secondPass_; }
    bool AskingSecondPass() const { return askingSecondPass_; }
    int Progress() const { return progress_; }
    int Count() const { return static_cast<int>(questions_.size()); }
    // Right answers of the first pass (the second pass does not score).
    int Right() const { return right_; }
    int Wrong() const { return Count() - right_; }
    int Layout() const { return layout_; }
    int Value(int button) const { return button >= 0 && button < 3 ? values_[button] : 0; }
    int Kind() const { return kind_; }
    int Level() const { return level_; }

private:
    void AfterJudgement();
    void Finish();

    IView* view_;
    client::CTimeCount* stopwatch_;
    client::CRandomEx first_;
    client::CRandomEx second_;
    client::CRandomEx layouts_;
    kit::CTimedSequencer steps_;
    std::vector<CalcQuestion> questions_;
    int values_[3] = {};
    int layout_ = 0;
    int kind_ = 1, level_ = 1;
    bool threeChoice_ = false;
    int progress_ = 0;
    int right_ = 0;
    bool secondPass_ = false;
    bool askingSecondPass_ = false;
};

}  // namespace exercises
