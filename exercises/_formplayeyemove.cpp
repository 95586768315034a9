#include "exercises/_formplayeyemove.h"

#include <QEvent>

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"

namespace client {

using exercises::CEyeMoveGame;

TFormPlayEyeMove::TFormPlayEyeMove(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    setObjectName(QStringLiteral("FormPlayEyeMove"));
    SetCaption(QStringLiteral("【目の動きの練習】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnFinished = [this] { ShowResult(false); };
    BuildResultText(PanelPageOutput, 200);
    // A training menu's item starts from the level page: it warns there too.
    MemoLevel = MakeWarningMemo(PanelPageLevel, QStringLiteral("MemoLevel"));
    // Nothing to rank: this result page has no score, time or ranking.
    FrameRanking->installEventFilter(this);
    SetExplainPicture(QStringLiteral(":/exercises/words/eyemove.png"));
    SetTraining("EyeMove");
}

void TFormPlayEyeMove::Register() {
    RegisterScreen(QStringLiteral("PlayEyeMove"),
                   [](QWidget* owner) { return new TFormPlayEyeMove(owner); });
}

bool TFormPlayEyeMove::eventFilter(QObject* watched, QEvent* event) {
    // Sent once a show is complete, so the frame can be hidden again at once.
    if (watched == FrameRanking && event->type() == QEvent::ShowToParent) FrameRanking->hide();
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayEyeMove::LoadInputPage() {
    Conditions.Speed = CEyeMoveGame::ClampSpeed(Conditions.Speed);
    ShowChoices(Conditions.Speed);
}

void TFormPlayEyeMove::SaveInputPage() { Conditions.Speed = ReadChoices(Conditions.Speed); }

// A training menu's item reaches the level page without the conditions page.
void TFormPlayEyeMove::BeforeLevelPage() {
    Conditions.Speed = CEyeMoveGame::ClampSpeed(Conditions.Speed);
}

void TFormPlayEyeMove::BeginPlay() {
    Conditions.Speed = CEyeMoveGame::ClampSpeed(Conditions.Speed);
    SetTitle(
        QStringLiteral("%1　　[%2]").arg(Caption(), CEyeMoveGame::SpeedName(Conditions.Speed)));
    Playing = true;
    Run.Begin(Conditions.Speed);
}

}  // namespace client
