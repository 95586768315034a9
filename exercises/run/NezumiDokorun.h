#pragma once
// The run of the card shuffle, without widgets: each question's animation
// runs on the one-shot timer chain (WM_ANIMATION_STEP), the prompt for each
// animal on the form's TimerWait; the run judges and counts the questions.
#include <QRect>
#include <QSize>
#include <array>
#include <functional>

#include "client/content/Random.h"
#include "exercises/core/NezumiDoko.h"
#include "exercises/core/NezumiDokoAnimator.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CNezumiDokoRun {
public:
    static constexpr int FirstPromptMs = 100;
    static constexpr int NextPromptMs = 250;
    static constexpr int ShuffleHistory = 16;

    // What the pages show of the run.
    class IView {
    public:
        virtual ~IView() = default;
        // A new question: its number, what to memorise, every number, mark and name hidden.
        virtual void ShowQuestionStart(int number, int kind) = 0;
        // The cards and animals as the game shows them now.
        virtual void ShowBoard(const CNezumiDokoGame& game) = 0;
        // The answers are taken: the number panels above the cards show.
        virtual void ShowAnswerNumbers() = 0;
        virtual void HidePrompt() = 0;
        // Whose card to find: 0 the mouse, 1 the cat.
        virtual void ShowPrompt(int animal) = 0;
        virtual void ShowChosen(int card, int animal) = 0;
        virtual void ShowVerdict(bool right) = 0;
    };

    CNezumiDokoRun(client::CRandomGenerator* random, IView* view);

    // The form's TimerWait, for the prompts.
    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // Told after each verdict, and when the verdict's pause is over.
    std::function<void(bool right)> OnJudged;
    std::function<void()> OnQuestionOver;

    // Kind and level outside their ranges read as the nearest valid ones.
    void Begin(int kind, int level);
    // Question number (as shown): puts the animals out and runs the first step at once.
    void NextQuestion(int number);
    // Card 0-3 pointed at; false when it changes nothing.
    bool Choose(int card);
    // TimerWait: shows the prompt, or runs what Later asked for.
    void Tick() { steps_.Tick(); }
    // Left or ended: no timer of the run stays pending.
    void Stop();
    // Runs then after ms on TimerWait (the pause between questions where no base gives one).
    void Later(int ms, std::function<void()> then);

    // Card homes, the animals' size and start places at the current scale;
    // the cards keep their contents, so a question survives a resize.
    void SetLayout(const std::array<QRect, CNezumiDokoGame::CardCount>& homes, QSize animalSize,
                   const std::array<QRect, 2>& startKind1, const std::array<QRect, 2>& startKind2);

    const CNezumiDokoGame& Game() const { return game_; }
    uint32_t TimerId() const { return animator_.TimerId(); }
    CNezumiDokoAnimator& Animator() { return animator_; }
    bool Prompting() const { return steps_.Current() != kit::CTimedSequencer::Phase::Idle; }
    int Kind() const { return kind_; }
    int Level() const { return level_; }
    int Right() const { return right_; }
    int Judged() const { return judged_; }

private:
    void OnStep(const CNezumiDokoGame::Outcome& out);
    void AskFor(int animal, int ms);

    IView* view_;
    client::CRandomEx shuffle_;
    CNezumiDokoGame game_;
    CNezumiDokoAnimator animator_;
    kit::CTimedSequencer steps_;
    int kind_ = 1;
    int level_ = 1;
    int right_ = 0;
    int judged_ = 0;
};

}  // namespace exercises
