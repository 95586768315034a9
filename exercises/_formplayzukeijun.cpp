/*
 * Connects the appearance-order run to the client's training form. BeginPlay fixes the conditions
 * and resets the score, then NextQuestion counts up Progress and hands the question to Run. Run
 * answers through two callbacks: OnJudged adds to the score, and OnNext leads to GoOn, which shows
 * the result or starts the wait before another question.
 */
#include "exercises/_formplayzukeijun.h"

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"

namespace client {

using exercises::CZukeiJunGame;

TFormPlayZukeiJun::TFormPlayZukeiJun(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayZukeiJun"));
    SetCaption(QStringLiteral("【出現順序を覚える】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    SetExplainPicture(QStringLiteral(":/exercises/figures/zukeijun.png"));
    Run.OnJudged = [this](bool right) {
        if (right) ++Result.ResultAnswer;
    };
    Run.OnNext = [this] { GoOn(); };
    SetTraining("ZukeiJun");
}

// Stops the run while the form and its pages still exist, since Run holds a pointer to this form.
TFormPlayZukeiJun::~TFormPlayZukeiJun() { Run.Stop(); }

void TFormPlayZukeiJun::Register() {
    RegisterScreen(QStringLiteral("PlayZukeiJun"),
                   [](QWidget* owner) { return new TFormPlayZukeiJun(owner); });
}

void TFormPlayZukeiJun::LoadInputPage() { ShowChoices({Conditions.Level, Conditions.Speed}); }

void TFormPlayZukeiJun::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Level, Conditions.Speed});
    // Level and speed are the fields written back; the rest of Conditions, such as Count, stays as
    // it was.
    Conditions.Level = c.Level;
    Conditions.Speed = c.Speed;
}

void TFormPlayZukeiJun::BeginPlay() {
    Playing = true;
    // A menu item's level or speed outside 1-10 plays the nearest one.
    Conditions.Level = CZukeiJunGame::ClampLevel(Conditions.Level);
    Conditions.Speed = CZukeiJunGame::ClampSpeed(Conditions.Speed);
    SetTitle(QStringLiteral("%1　　[レベル%2, 速度%3]")
                 .arg(Caption())
                 .arg(Conditions.Level)
                 .arg(Conditions.Speed));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Progress = 0;
    Run.Begin(Conditions.Level, Conditions.Speed);
    NextQuestion();
}

void TFormPlayZukeiJun::NextQuestion() {
    // Progress is the number of the question on screen, so it goes from 0 to 1 before the first
    // one. With a Count of 5, GoOn ends the run after question 5.
    ++Progress;
    ShowPage(PAGE_PLAY);
    Run.NextQuestion(Progress);
}

void TFormPlayZukeiJun::GoOn() {
    if (Progress >= Conditions.Count)
        ShowResult(false);
    else
        StartQuestionWait();
}

}  // namespace client
