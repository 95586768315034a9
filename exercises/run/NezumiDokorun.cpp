/*
 * Runs card-shuffle questions on two independent clocks: animator_ moves the game on and reports
 * each outcome to OnStep, while steps_ delays the prompts. When the answers start, OnStep asks for
 * the first animal and Choose takes the cards one by one. The last card sets the animator going
 * again, which leads to the verdict and the end of the question. The host then decides what
 * follows, through OnQuestionOver.
 */
#include "exercises/run/NezumiDokorun.h"

#include <algorithm>

namespace exercises {

using Phase = kit::CTimedSequencer::Phase;

// The animator works on game_ and its callbacks hold this, so the run must stay at one address for
// its lifetime.
CNezumiDokoRun::CNezumiDokoRun(client::CRandomGenerator* random, IView* view)
    : view_(view),
      shuffle_(random, ShuffleHistory, true),
      animator_(
          game_, [this](int n) { return shuffle_.Random(static_cast<uint32_t>(n)); },
          [this](const CNezumiDokoGame::Outcome& out) { OnStep(out); }) {}

void CNezumiDokoRun::Begin(int kind, int level) {
    Stop();
    shuffle_.Clear();
    kind_ = CNezumiDokoGame::ClampKind(kind);
    level_ = std::clamp(level, 1, CNezumiDokoGame::LevelMax);
    right_ = 0;
    judged_ = 0;
}

void CNezumiDokoRun::NextQuestion(int number) {
    Stop();
    game_.NewQuestion(kind_, level_);
    view_->ShowQuestionStart(number, kind_);
    animator_.RunNow();
}

void CNezumiDokoRun::OnStep(const CNezumiDokoGame::Outcome& out) {
    // The board is drawn before the outcome is handled, so numbers, prompts and verdict come on
    // top of the current state.
    view_->ShowBoard(game_);
    switch (out.Happened) {
        case CNezumiDokoGame::Event::AnswersStart:
            view_->ShowAnswerNumbers();
            AskFor(0, FirstPromptMs);
            break;
        case CNezumiDokoGame::Event::Verdict: {
            const bool right = game_.AllRight();
            // Both counters are updated before OnJudged, so a host that reads Right() or Judged()
            // there gets totals with this question in them.
            ++judged_;
            if (right) ++right_;
            view_->ShowVerdict(right);
            if (OnJudged) OnJudged(right);
            break;
        }
        case CNezumiDokoGame::Event::QuestionOver:
            if (OnQuestionOver) OnQuestionOver();
            break;
        default:
            break;
    }
}

void CNezumiDokoRun::AskFor(int animal, int ms) {
    // The old prompt goes at once, so between two animals nothing is asked for NextPromptMs.
    view_->HidePrompt();
    steps_.Wait(Phase::Lead, ms, [this, animal] { view_->ShowPrompt(animal); });
}

bool CNezumiDokoRun::Choose(int card) {
    // Read before the game takes the card, which may move the asked animal on. AskedChar counts
    // from 1: a value of 1 gives animal 0, and the next prompt is for animal 1.
    const int animal = game_.AskedChar() - 1;
    switch (game_.Choose(card)) {
        case CNezumiDokoGame::Choice::Ignored:
            return false;
        case CNezumiDokoGame::Choice::AskNext:
            view_->ShowChosen(card, animal);
            AskFor(animal + 1, NextPromptMs);
            return true;
        case CNezumiDokoGame::Choice::Complete:
            // The picture and the prompt stay up through the turn-over and the
            // verdict, so the patient still sees which animal was asked; a prompt
            // not yet shown still comes.
            view_->ShowChosen(card, animal);
            animator_.RunNow();
            return true;
    }
    return false;
}

void CNezumiDokoRun::Stop() {
    steps_.Stop();
    animator_.Cancel();
}

void CNezumiDokoRun::Later(int ms, std::function<void()> then) {
    // Shares the sequencer with the prompts, so Stop ends this pause too.
    steps_.Wait(Phase::Blank, ms, std::move(then));
}

void CNezumiDokoRun::SetLayout(const std::array<QRect, CNezumiDokoGame::CardCount>& homes,
                               QSize animalSize, const std::array<QRect, 2>& startKind1,
                               const std::array<QRect, 2>& startKind2) {
    game_.SetLayout(homes, animalSize, startKind1, startKind2);
    view_->ShowBoard(game_);
}

}  // namespace exercises
