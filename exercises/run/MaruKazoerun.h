#pragma once
// The run of Count the circles, without widgets: each question shows its
// circles for the level's and speed's time, then waits without a limit for
// the typed count; the judgement stays 1 s (1.5 s when wrong), and a pause
// precedes the next question.
#include <functional>

#include "client/content/Random.h"
#include "exercises/core/MaruKazoe.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CMaruKazoeRun {
public:
    static constexpr int RightMs = 1000;
    static constexpr int WrongMs = 1500;
    static constexpr int PauseMs = 250;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // The size of the board the circles are laid out on.
        virtual QSize BoardSize() const = 0;
        virtual int ReferenceWidth() const = 0;
        // Question number's circles are shown (the game holds them).
        virtual void ShowCircles(int number) = 0;
        // The circles go; the count is asked.
        virtual void AskCount() = 0;
        virtual void ShowJudgement(bool right, int number) = 0;
        // The pause before the next question, when the run keeps it itself.
        virtual void HideQuestion() = 0;
    };

    CMaruKazoeRun(client::CRandomGenerator* random, IView* view);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    std::function<void()> OnFinished;
    // When set, the pause before a question is the host's: it calls AskNext.
    std::function<void()> OnPause;

    void Begin(int level, int speed, int count);
    // The next question's circles.
    void AskNext();
    // The typed count of the open question; false when none is open.
    bool Answer(int count);
    void Tick() { steps_.Tick(); }
    void Stop() { steps_.Stop(); }

    const CMaruKazoeGame& Game() const { return game_; }
    kit::CTimedSequencer::Phase Phase() const { return steps_.Current(); }
    bool Accepting() const { return steps_.Accepting(); }
    int Asked() const { return asked_; }
    int Right() const { return right_; }
    int Count() const { return count_; }
    int Level() const { return level_; }
    int Speed() const { return speed_; }

private:
    void AfterJudgement();

    IView* view_;
    client::CRandomEx positions_;
    client::CRandomEx counts_;
    kit::CTimedSequencer steps_;
    CMaruKazoeGame game_;
    int level_ = 1, speed_ = 1, count_ = 10;
    int asked_ = 0;
    int right_ = 0;
};

}  // namespace exercises
