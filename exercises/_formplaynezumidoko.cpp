/*
 * Plays the card shuffle question by question. BeginPlay starts Run and asks the first question;
 * Run reports each judged answer through OnJudged, which counts the right ones, and the end of a
 * question through OnQuestionOver. QuestionOver then chooses between a wait, another loop and the
 * result page.
 */
#include "exercises/_formplaynezumidoko.h"

#include <QApplication>

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"

namespace client {

using exercises::CNezumiDokoGame;

TFormPlayNezumiDoko::TFormPlayNezumiDoko(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayNezumiDoko"));
    SetCaption(QStringLiteral("【ねずみはどこ】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Result.ResultAnswer;
    };
    Run.OnQuestionOver = [this] { QuestionOver(); };
    // Filtering on the application lets the card keys work whichever widget has the focus.
    qApp->installEventFilter(this);
    SetExplainPicture(QStringLiteral(":/exercises/figures/nezumidoko.png"));
    SetTraining("NezumiDoko");
}

// The filter comes off and the run stops while the members still exist, so neither can call into a
// form that is partly destroyed.
TFormPlayNezumiDoko::~TFormPlayNezumiDoko() {
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayNezumiDoko::Register() {
    RegisterScreen(QStringLiteral("PlayNezumiDoko"),
                   [](QWidget* owner) { return new TFormPlayNezumiDoko(owner); });
}

QString TFormPlayNezumiDoko::ParamValueText(int kind) {
    if (kind == 1) return CNezumiDokoGame::KindName(Conditions.Kind1);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayNezumiDoko::LoadInputPage() { ShowChoices({Conditions.Kind1, Conditions.Level}); }

void TFormPlayNezumiDoko::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Kind1, Conditions.Level});
    Conditions.Kind1 = c.Kind;
    Conditions.Level = c.Level;
}

void TFormPlayNezumiDoko::BeginPlay() {
    // A menu item may carry a kind or level outside the ranges: the nearest one plays.
    Conditions.Kind1 = CNezumiDokoGame::ClampKind(Conditions.Kind1);
    Conditions.Level = std::clamp(Conditions.Level, 1, CNezumiDokoGame::LevelMax);
    SetTitle(QStringLiteral("%1　　[%2, ﾚﾍﾞﾙ%3]")
                 .arg(Caption(), CNezumiDokoGame::KindName(Conditions.Kind1))
                 .arg(Conditions.Level));
    Playing = true;
    Run.Begin(Conditions.Kind1, Conditions.Level);
    NextQuestion();
}

// Both counters go up before the run is asked: Progress is compared with Count in QuestionOver,
// while StepCount is the number passed to Run.
void TFormPlayNezumiDoko::NextQuestion() {
    ++Progress;
    ++StepCount;
    ShowPage(PAGE_PLAY);
    Run.NextQuestion(StepCount);
}

// With a Count of 5, questions 1 to 4 lead to a wait; after the fifth NextLoop decides whether
// play starts again or the result is shown.
void TFormPlayNezumiDoko::QuestionOver() {
    if (Progress < Conditions.Count)
        StartQuestionWait();
    else if (NextLoop())
        StartPlay();
    else
        ShowResult(false);
}

// Keys reach the cards on the play page alone; a key used there goes no further.
bool TFormPlayNezumiDoko::eventFilter(QObject* watched, QEvent* event) {
    if (Page == PAGE_PLAY && CardKey(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
