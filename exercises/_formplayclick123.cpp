/*
 * Plays a touch-in-order board whose level is the only condition. The level is brought into range
 * on each way into play, BeginPlay clears the result and starts the board, and the run reports
 * touches into Progress until its end opens the result page.
 */
#include "exercises/_formplayclick123.h"

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"

namespace client {

using exercises::CClick123Game;

// Run keeps to the inherited Random and Stopwatch, which as base members exist before it and
// outlive it.
TFormPlayClick123::TFormPlayClick123(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayClick123"));
    SetCaption(QStringLiteral("【クリック１２３】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run, 200,
               exercises::kit::TouchOn::Release);
    Run.OnProgress = [this](int touched) { Progress = touched; };
    Run.OnFinished = [this] { ShowResult(false); };
    SetExplainPicture(QStringLiteral(":/exercises/click123.png"));
    SetTraining("Click123");
}

void TFormPlayClick123::Register() {
    RegisterScreen(QStringLiteral("PlayClick123"),
                   [](QWidget* owner) { return new TFormPlayClick123(owner); });
}

void TFormPlayClick123::LoadInputPage() {
    Conditions.Level = CClick123Game::ClampLevel(Conditions.Level);
    FrameLevel->SetSelect(Conditions.Level);
}

void TFormPlayClick123::SaveInputPage() { Conditions.Level = ReadLevel(Conditions.Level); }

// A training menu's item reaches the level page without the conditions page.
void TFormPlayClick123::BeforeLevelPage() {
    Conditions.Level = CClick123Game::ClampLevel(Conditions.Level);
}

void TFormPlayClick123::BeginPlay() {
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    Progress = 0;
    Playing = true;
    // Clamped before the title and the board, so both use the same level.
    Conditions.Level = CClick123Game::ClampLevel(Conditions.Level);
    SetTitle(
        QString::asprintf("%s　　[レベル%d]", Caption().toUtf8().constData(), Conditions.Level));
    BeginBoard(Conditions.Level);
    // Taken from the game after BeginBoard, so it belongs to the new board.
    Conditions.Count = Run.Game().Count();
}

}  // namespace client
