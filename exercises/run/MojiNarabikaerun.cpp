/*
 * Takes a series of word questions from draw to verdict, chaining the timed parts through
 * callbacks on steps_. NextQuestion draws a word and a shuffle, then splits by mode: Low opens the
 * answer at once for Pick, Again and Pass, while High loops through PresentStep and reaches
 * StartInput, where Enter takes the typed text. Both ways meet in Judge, and AfterVerdict either
 * reports the end or returns to NextQuestion. Opening an answer runs the optional stopwatch and
 * Judge stops it, so presentation and verdict time are not counted.
 */
#include "exercises/run/MojiNarabikaerun.h"

#include <algorithm>

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

CMojiNarabikaeRun::CMojiNarabikaeRun(client::CRandomGenerator* random, IView* view,
                                     client::CTimeCount* stopwatch)
    : view_(view),
      stopwatch_(stopwatch),
      wordRandom_(random, WordHistory, false),
      shuffleRandom_(random, ShuffleHistory, true) {}

void CMojiNarabikaeRun::Begin(Mode mode, int level, int speed, int count,
                              const std::vector<std::string>* words) {
    // Stopped first, so that a wait left from an earlier run does not call into the new one.
    steps_.Stop();
    shuffleRandom_.Clear();
    mode_ = mode;
    level_ = CMojiNarabikaeGame::ClampLevel(level);
    speed_ = CMojiNarabikaeGame::ClampSpeed(speed);
    count_ = std::max(count, 1);
    words_ = words;
    progress_ = right_ = 0;
    if (stopwatch_) stopwatch_->Reset();
    NextQuestion();
}

void CMojiNarabikaeRun::NextQuestion() {
    ++progress_;
    view_->ShowNumber(progress_);
    const int n = words_ ? static_cast<int>(words_->size()) : 0;
    const int letters = CMojiNarabikaeGame::Letters(level_);
    // An empty or null list gives index 0 and an empty word, without touching the vector.
    // Otherwise the clamp keeps the draw within 0 to n - 1.
    wordIndex_ = n > 0 ? std::clamp(wordRandom_.Random(static_cast<uint32_t>(n)), 0, n - 1) : 0;
    const int perm = shuffleRandom_.Random(static_cast<uint32_t>(letters));
    const QString word =
        n > 0 ? QString::fromStdString((*words_)[static_cast<size_t>(wordIndex_)]) : QString();
    game_.SetQuestion(level_, word, perm);
    if (mode_ == Mode::Low) {
        // The answer is emptied before ShowLetters, because the view reads the game's state while
        // it draws.
        StartAnswer();
        view_->ShowLetters();
        if (stopwatch_) stopwatch_->Resume();
        steps_.Ask(0, nullptr);
        return;
    }
    view_->ShowPresenting(letters);
    shown_ = 0;
    steps_.Wait(Phase::Lead, PresentLeadMs, [this] { PresentStep(); });
}

void CMojiNarabikaeRun::StartAnswer() {
    answered_ = 0;
    std::fill(std::begin(taken_), std::end(taken_), false);
    game_.ClearAnswers();
}

bool CMojiNarabikaeRun::Pick(int slot) {
    // UsedSlot is asked before taken_[slot], so the slot is tested before it indexes the array of
    // seven.
    if (mode_ != Mode::Low || !steps_.Accepting() || !game_.UsedSlot(slot) || taken_[slot])
        return false;
    taken_[slot] = true;
    // Panels fill in click order: with First at 1 and two letters placed, the next goes to panel
    // 3.
    const int panel = game_.First + answered_;
    game_.SetAnswer(panel, game_.ShuffledLetter(slot));
    ++answered_;
    view_->ShowPicked(slot, panel);
    if (answered_ >= game_.Count) {
        view_->HideAnswerButtons();
        Judge();
    }
    return true;
}

bool CMojiNarabikaeRun::Again() {
    if (mode_ != Mode::Low || !steps_.Accepting()) return false;
    StartAnswer();
    view_->ShowLetters();
    return true;
}

bool CMojiNarabikaeRun::Pass() {
    if (mode_ != Mode::Low || !steps_.Accepting()) return false;
    view_->HideAnswerButtons();
    Judge();
    return true;
}

// Shows one letter, then the gap, then calls itself through the timer. At speed 2 a letter stays
// 750 ms and the gap adds 100 ms. The input opens after the last letter's gap, when shown_ has
// reached Count.
void CMojiNarabikaeRun::PresentStep() {
    if (shown_ < game_.Count) {
        view_->ShowBigLetter(game_.ShuffledLetter(game_.First + shown_));
        ++shown_;
        steps_.Wait(Phase::Lead, ShowMs(speed_), [this] {
            view_->ShowBigLetter(QString());
            steps_.Wait(Phase::Lead, GapMs, [this] { PresentStep(); });
        });
        return;
    }
    StartInput();
}

void CMojiNarabikaeRun::StartInput() {
    view_->ShowInput();
    if (stopwatch_) {
        if (progress_ == 1)
            stopwatch_->Start();
        else
            stopwatch_->Resume();
    }
    steps_.Ask(0, nullptr);
}

bool CMojiNarabikaeRun::Enter(const QString& typed) {
    if (mode_ != Mode::High || !steps_.Accepting()) return false;
    const QStringList letters = CMojiNarabikaeGame::SplitLetters(typed);
    game_.ClearAnswers();
    // Extra typed letters are dropped and missing ones leave their panels cleared: of six letters
    // typed for a word of four, the first four are stored.
    for (int i = 0; i < game_.Count && i < letters.size(); ++i)
        game_.SetAnswer(game_.First + i, letters[i]);
    view_->ShowTyped();
    Judge();
    return true;
}

void CMojiNarabikaeRun::Judge() {
    steps_.TakeAnswer();
    if (stopwatch_) stopwatch_->Stop();
    lastRight_ = game_.AllRight();
    if (lastRight_) ++right_;
    view_->ShowJudgement(lastRight_);
    steps_.Wait(Phase::Holding, lastRight_ ? RightMs : WrongMs, [this] { AfterVerdict(); });
}

void CMojiNarabikaeRun::AfterVerdict() {
    // progress_ counts from 1, so with count_ at 10 the tenth verdict ends the run, without a
    // blank after it.
    if (progress_ >= count_) {
        if (OnFinished) OnFinished();
        return;
    }
    view_->ShowBlank(true);
    steps_.Wait(Phase::Blank, BlankMs, [this] {
        view_->ShowBlank(false);
        NextQuestion();
    });
}

}  // namespace exercises
