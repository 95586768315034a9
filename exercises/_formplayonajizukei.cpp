/*
 * Plays the same-figure questions in sequence. BeginPlay clears the counters, starts Run and asks
 * the first question; OnJudged adds up the right answers and OnNext leads to GoOn, which either
 * waits for the next question or shows the result.
 */
#include "exercises/_formplayonajizukei.h"

#include <QApplication>

#include "client/Dbforminfo.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"

namespace client {

using exercises::COnajiZukeiGame;

TFormPlayOnajiZukei::TFormPlayOnajiZukei(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayOnajiZukei"));
    SetCaption(QStringLiteral("【同じ図形はどれ】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Result.ResultAnswer;
    };
    Run.OnNext = [this] { GoOn(); };
    qApp->installEventFilter(this);
    SetExplainPicture(QStringLiteral(":/exercises/figures/onajizukei.png"));
    SetTraining("OnajiZukei");
}

// Undoes the application-wide filter and stops the run before the members go, so no late event or
// callback finds a partly destroyed form.
TFormPlayOnajiZukei::~TFormPlayOnajiZukei() {
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayOnajiZukei::Register() {
    RegisterScreen(QStringLiteral("PlayOnajiZukei"),
                   [](QWidget* owner) { return new TFormPlayOnajiZukei(owner); });
}

void TFormPlayOnajiZukei::LoadInputPage() { ShowLevel(Conditions.Level); }

void TFormPlayOnajiZukei::SaveInputPage() { Conditions.Level = ReadLevel(Conditions.Level); }

void TFormPlayOnajiZukei::BeginPlay() {
    Playing = true;
    // A menu item's level outside 1-20 plays the nearest one.
    Conditions.Level = std::clamp(Conditions.Level, 1, COnajiZukeiGame::LevelMax);
    SetTitle(QStringLiteral("%1　　[レベル%2]").arg(Caption()).arg(Conditions.Level));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    // NextQuestion adds one before it asks, so starting from 0 makes the first question number 1.
    Progress = 0;
    Run.Begin(Conditions.Level, Conditions.Count);
    NextQuestion();
}

void TFormPlayOnajiZukei::NextQuestion() {
    ++Progress;
    ShowPage(PAGE_PLAY);
    Run.NextQuestion(Progress);
}

// Progress is the number of the question just finished: with a Count of 10, question 9 leads to a
// wait and question 10 to the result.
void TFormPlayOnajiZukei::GoOn() {
    if (Progress >= Conditions.Count)
        ShowResult(false);
    else
        StartQuestionWait();
}

void TFormPlayOnajiZukei::FinishResult() { LabelButtonKekka->hide(); }

// The filter sits on the application and sees events of other screens too, hence the page check
// before a key is taken.
bool TFormPlayOnajiZukei::eventFilter(QObject* watched, QEvent* event) {
    if (Page == PAGE_PLAY && KeyMessage(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
