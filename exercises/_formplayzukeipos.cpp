/*
 * Connects the symbol-position run to the client's training form. BeginPlay clamps the conditions,
 * resets the score and starts Run with the width of the board; Run's callbacks then count the
 * judged questions and lead to GoOn. Progress holds the number of the question to play, and it
 * moves on when an answer is judged, not when a question is shown.
 */
#include "exercises/_formplayzukeipos.h"

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"

namespace client {

using exercises::CZukeiPosGame;

TFormPlayZukeiPos::TFormPlayZukeiPos(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayZukeiPos"));
    SetCaption(QStringLiteral("【出現場所を覚える】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Result.ResultAnswer;
        // Moves on for wrong answers too. GoOn relies on this having happened before OnNext is
        // called.
        ++Progress;
    };
    Run.OnNext = [this] { GoOn(); };
    SetExplainPicture(QStringLiteral(":/exercises/figures/zukeipos.png"));
    SetTraining("ZukeiPos");
}

TFormPlayZukeiPos::~TFormPlayZukeiPos() { Run.Stop(); }

void TFormPlayZukeiPos::Register() {
    RegisterScreen(QStringLiteral("PlayZukeiPos"),
                   [](QWidget* owner) { return new TFormPlayZukeiPos(owner); });
}

void TFormPlayZukeiPos::LoadInputPage() { ShowChoices({Conditions.Level, Conditions.Speed}); }

void TFormPlayZukeiPos::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Level, Conditions.Speed});
    Conditions.Level = c.Level;
    Conditions.Speed = c.Speed;
}

void TFormPlayZukeiPos::BeginPlay() {
    Conditions.Level = CZukeiPosGame::ClampLevel(Conditions.Level);
    Conditions.Speed = CZukeiPosGame::ClampSpeed(Conditions.Speed);
    SetTitle(QStringLiteral("%1　　[レベル%2, 速度%3]")
                 .arg(Caption())
                 .arg(Conditions.Level)
                 .arg(Conditions.Speed));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    // Starts at 1 because NextQuestion passes Progress on without raising it.
    Progress = 1;
    Run.Begin(Conditions.Level, Conditions.Speed, BoardWidth());
    NextQuestion();
    Playing = true;
}

void TFormPlayZukeiPos::NextQuestion() {
    ShowPage(PAGE_PLAY);
    Run.NextQuestion(Progress);
}

void TFormPlayZukeiPos::GoOn() {
    // Progress is already one past the judged question, hence > and not >=: with a Count of 5,
    // judging question 5 makes it 6 and the result is shown.
    if (Progress > Conditions.Count)
        ShowResult(false);
    else
        StartQuestionWait();
}

}  // namespace client
