/*
 * Plays the kana clicking exercise with the level as its only condition. BeginPlay clears the
 * result and starts the run, which ends in one of two callbacks: a finished run opens the result
 * page, while a board that could not be laid out goes to LayoutFailed and returns to a page before
 * play.
 */
#include "exercises/_formplayclickaiueo.h"

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"

namespace client {

using exercises::CClickAiueoGame;

TFormPlayClickAiueo::TFormPlayClickAiueo(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch, this) {
    setObjectName(QStringLiteral("FormPlayClickAiueo"));
    SetCaption(QStringLiteral("【クリックあいうえお】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnFinished = [this] { ShowResult(false); };
    Run.OnLayoutFailed = [this] { LayoutFailed(); };
    SetExplainPicture(QStringLiteral(":/exercises/words/clickaiueo.png"));
    SetTraining("ClickAiueo");
}

void TFormPlayClickAiueo::Register() {
    RegisterScreen(QStringLiteral("PlayClickAiueo"),
                   [](QWidget* owner) { return new TFormPlayClickAiueo(owner); });
}

void TFormPlayClickAiueo::LoadInputPage() {
    Conditions.Level = CClickAiueoGame::ClampLevel(Conditions.Level);
    ShowChoices(Conditions.Level);
}

void TFormPlayClickAiueo::SaveInputPage() { Conditions.Level = ReadChoices(Conditions.Level); }

// A training menu's item reaches the level page without the conditions page.
void TFormPlayClickAiueo::BeforeLevelPage() {
    Conditions.Level = CClickAiueoGame::ClampLevel(Conditions.Level);
}

void TFormPlayClickAiueo::BeginPlay() {
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    Conditions.Level = CClickAiueoGame::ClampLevel(Conditions.Level);
    // Set before StartRun, so that anything the start triggers already finds the form in play.
    Playing = true;
    StartRun(Conditions.Level);
}

void TFormPlayClickAiueo::LayoutFailed() {
    // Nothing was played: no result, back to where the run was started from.
    Stopwatch.Stop();
    // Stopping alone would keep the elapsed time; the reset keeps it out of the next attempt.
    Stopwatch.Reset();
    EndPass();
    ShowLayoutError();
    // A menu's item has no conditions page to go back to, so it returns to the explanation.
    if (GroupMode)
        ShowExplainPage();
    else
        ShowInputPage();
}

}  // namespace client
