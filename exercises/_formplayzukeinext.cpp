/*
 * Connects the next-figure run to the client's training form and feeds it the keyboard. BeginPlay
 * resets the score and starts Run, NextQuestion counts up Progress, and Run's callbacks add right
 * answers and lead to GoOn, which ends the run or starts the wait. An event filter on the whole
 * application offers events to the pages during play.
 */
#include "exercises/_formplayzukeinext.h"

#include <QApplication>
#include <algorithm>

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"

namespace client {

using exercises::CZukeiNextBase;

TFormPlayZukeiNext::TFormPlayZukeiNext(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayZukeiNext"));
    SetCaption(QStringLiteral("【次の図形はどれ】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    SetExplainPicture(QStringLiteral(":/exercises/figures/zukeinext.png"));
    Run.OnJudged = [this](bool right) {
        if (right) ++Result.ResultAnswer;
    };
    Run.OnNext = [this] { GoOn(); };
    // Filtering on the application catches keys whichever widget has the focus; the destructor
    // takes the filter off again.
    qApp->installEventFilter(this);
    SetTraining("ZukeiNext");
}

TFormPlayZukeiNext::~TFormPlayZukeiNext() {
    // Comes first, so no event reaches the form through the filter while it is being torn down.
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayZukeiNext::Register() {
    RegisterScreen(QStringLiteral("PlayZukeiNext"),
                   [](QWidget* owner) { return new TFormPlayZukeiNext(owner); });
}

void TFormPlayZukeiNext::LoadInputPage() { ShowLevel(Conditions.Level); }

void TFormPlayZukeiNext::SaveInputPage() { Conditions.Level = ReadLevel(Conditions.Level); }

void TFormPlayZukeiNext::BeginPlay() {
    Playing = true;
    // A menu item's level outside 1-8 plays the nearest one.
    Conditions.Level = std::clamp(Conditions.Level, 1, CZukeiNextBase::LevelMax);
    // Set after the clamp, so the title shows the level that is really played.
    SetTitle(QStringLiteral("%1　　[レベル%2]").arg(Caption()).arg(Conditions.Level));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Progress = 0;
    Run.Begin(Conditions.Level, Conditions.Count);
    NextQuestion();
}

void TFormPlayZukeiNext::NextQuestion() {
    ++Progress;
    ShowPage(PAGE_PLAY);
    Run.NextQuestion(Progress);
}

void TFormPlayZukeiNext::GoOn() {
    if (Progress >= Conditions.Count)
        ShowResult(false);
    else
        StartQuestionWait();
}

bool TFormPlayZukeiNext::eventFilter(QObject* watched, QEvent* event) {
    // Events outside the play page go on to the base class; returning true swallows a key the
    // pages have used, so its target does not see it.
    if (Page == PAGE_PLAY && KeyMessage(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
