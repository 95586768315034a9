#pragma once
// The run of the word-from-letters exercises, without widgets. Each question
// draws a word of the level's length and one of its shuffles. In the
// beginner's form the user clicks the shuffled letters in the word's order
// ("パス" judges what is placed, "やり直し" starts the answer over); in the
// advanced form the letters are shown one at a time, large, and the word is
// typed on the kana keyboard. A right word stays 2000 ms, a wrong one
// 3000 ms, then a 250 ms blank precedes the next question.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "client/content/Random.h"
#include "client/content/Timecount.h"
#include "exercises/core/MojiNarabikae.h"
#include "exercises/kit/Timedsequencer.h"

class QTimer;

namespace exercises {

class CMojiNarabikaeRun {
public:
    enum class Mode { Low, High };

    static constexpr int RightMs = 2000;
    static constexpr int WrongMs = 3000;
    static constexpr int BlankMs = 250;
    static constexpr int PresentLeadMs = 500;
    static constexpr int GapMs = 100;
    static constexpr int WordHistory = 30;
    static constexpr int ShuffleHistory = 10;
    // How long one letter stays in the advanced form: 1500 / Speed ms.
    static int ShowMs(int speed) { return 1500 / CMojiNarabikaeGame::ClampSpeed(speed); }

    // What the pages show of the run; they read the rest from Game().
    class IView {
    public:
        virtual ~IView() = default;
        // A new question: its number, the letter buttons' grey disabled look, no verdict.
        virtual void ShowNumber(int number) = 0;
        // Beginner: the shuffled letters on the used slots, empty answer panels, the
        // comment and the two buttons; the answer starts.
        virtual void ShowLetters() = 0;
        // Beginner: a clicked letter goes into its panel and its button is disabled.
        virtual void ShowPicked(int slot, int panel) = 0;
        // Beginner: the two buttons go when the answer is complete or passed.
        virtual void HideAnswerButtons() = 0;
        // Advanced: buttons and panels hidden, the big panel empty, the comment.
        virtual void ShowPresenting(int letters) = 0;
        // Advanced: one letter in the big panel ("" = the gap between two).
        virtual void ShowBigLetter(const QString& letter) = 0;
        // Advanced: the big panel goes and the keyboard comes up.
        virtual void ShowInput() = 0;
        // Advanced: the keyboard goes and the typed text fills the panels.
        virtual void ShowTyped() = 0;
        // The word in order over the coloured panels and the verdict.
        virtual void ShowJudgement(bool right) = 0;
        // The blank between two questions.
        virtual void ShowBlank(bool blank) = 0;
    };

    CMojiNarabikaeRun(client::CRandomGenerator* random, IView* view, client::CTimeCount* stopwatch);

    void AttachTimer(QTimer* timer) { steps_.AttachTimer(timer); }
    // Runs when the wait after the last question's verdict is over.
    std::function<void()> OnFinished;

    // words: the list of the level's length (not owned; it outlives the run).
    void Begin(Mode mode, int level, int speed, int count, const std::vector<std::string>* words);
    void Tick() { steps_.Tick(); }
    void Stop() { steps_.Stop(); }

    // Beginner: the letter button of a slot; false when it takes nothing.
    bool Pick(int slot);
    // Beginner: "やり直し" and "パス"; false outside an open answer.
    bool Again();
    bool Pass();
    // Advanced: the keyboard's Enter with the typed text; false outside the input.
    bool Enter(const QString& typed);

    const CMojiNarabikaeGame& Game() const { return game_; }
    kit::CTimedSequencer::Phase Phase() const { return steps_.Current(); }
    bool Accepting() const { return steps_.Accepting(); }
    Mode RunMode() const { return mode_; }
    int Level() const { return level_; }
    int Speed() const { return speed_; }
    int Count() const { return count_; }
    int Progress() const { return progress_; }
    int Right() const { return right_; }
    int Answered() const { return answered_; }
    bool SlotTaken(int slot) const { return slot >= 0 && slot < 7 && taken_[slot]; }
    int WordIndex() const { return wordIndex_; }
    bool LastRight() const { return lastRight_; }

private:
    void NextQuestion();
    void StartAnswer();
    void PresentStep();
    void StartInput();
    void Judge();
    void AfterVerdict();

    IView* view_;
    client::CTimeCount* stopwatch_;
    client::CRandomEx wordRandom_;
    client::CRandomEx shuffleRandom_;
    kit::CTimedSequencer steps_;
    CMojiNarabikaeGame game_;
    const std::vector<std::string>* words_ = nullptr;
    Mode mode_ = Mode::Low;
    int level_ = 1, speed_ = 1, count_ = 10;
    int progress_ = 0;
    int right_ = 0;
    int answered_ = 0;
    bool taken_[7] = {};
    int shown_ = 0;
    int wordIndex_ = 0;
    bool lastRight_ = false;
};

}  // namespace exercises
