/*
 * Plays the hundred-cell calculation and arranges its result in two steps. The input methods move
 * the choices between the page and Conditions, BeginPlay starts the run from them, and the run's
 * end calls RunFinished, which copies the score and shows the grid. With a patient set, the next
 * actions are held back until the "次へ" button swaps the grid for the ranking and releases them.
 */
#include "exercises/_formplaycalc100masu.h"

#include <QApplication>
#include <algorithm>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"
#include "exercises/kit/Pagebuilders.h"

namespace client {

using exercises::CCalc100MasuGame;

TFormPlayCalc100Masu::TFormPlayCalc100Masu(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this) {
    counting::InitCountingResources();
    setObjectName(QStringLiteral("FormPlayCalc100Masu"));
    SetCaption(QStringLiteral("【１００マス計算】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnFinished = [this] { RunFinished(); };

    BuildResultCounts(PanelPageOutput, 142, 228);
    ImageMasuKekka->hide();
    // After "次へ" the ranking takes the grid's place, so the counts stay beside it.
    FrameRanking->move(20, 142);
    // The counts now span 712 to 904, which is also the right edge of the panel below (20 + 884).
    for (TPanel* counts : {Panel3, PanelSeikaiSuu, Panel5, PanelMiss})
        counts->setGeometry(712, counts->y(), 192, counts->height());
    PanelOutputNextRank =
        exercises::kit::MakePanel(PanelPageOutput, QStringLiteral("PanelOutputNextRank"), QString(),
                                  20, 374, 884, 154, PageColor);
    LabelButtonNextActionRank =
        exercises::kit::MakeButton(PanelOutputNextRank, QStringLiteral("LabelButtonNextActionRank"),
                                   QStringLiteral("次へ"), 342, 70, 200, 84, 47974);
    connect(LabelButtonNextActionRank, &TLabelButton::clicked, this,
            [this] { LabelButtonNextActionRankClick(); });
    PanelOutputNextRank->hide();

    // Installed on the application, so keys are seen whichever widget has the focus.
    qApp->installEventFilter(this);
    SetExplainPicture(QStringLiteral(":/exercises/counting/calc100masu.png"));
    SetTraining("Calc100Masu");
}

// Taken off before Run and the pages are destroyed, so no event reaches this filter during
// teardown.
TFormPlayCalc100Masu::~TFormPlayCalc100Masu() { qApp->removeEventFilter(this); }

void TFormPlayCalc100Masu::Register() {
    RegisterScreen(QStringLiteral("PlayCalc100Masu"),
                   [](QWidget* owner) { return new TFormPlayCalc100Masu(owner); });
}

QString TFormPlayCalc100Masu::ParamValueText(int kind) {
    if (kind == 1) return CCalc100MasuGame::KindName(Conditions.Kind1);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayCalc100Masu::LoadInputPage() {
    // Clamping affects only what is displayed: a Kind1 of 0 shows as 1, but Conditions keeps 0
    // until SaveInputPage writes the choices back.
    ShowChoices({std::clamp(Conditions.Kind1, 1, CCalc100MasuGame::KindCount), masu_,
                 std::clamp(Conditions.Level, 1, CCalc100MasuGame::LevelMax),
                 std::clamp(Conditions.Speed, 1, CCalc100MasuGame::SpeedMax)});
}

void TFormPlayCalc100Masu::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Kind1, masu_, Conditions.Level, Conditions.Speed});
    Conditions.Kind1 = c.Kind;
    masu_ = c.Masu;
    Conditions.Level = c.Level;
    Conditions.Speed = c.Speed;
}

void TFormPlayCalc100Masu::BeginPlay() {
    SetTitle(Caption() + QStringLiteral("　") +
             CCalc100MasuGame::ConditionText(Conditions.Kind1, Conditions.Level, Conditions.Speed));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    Playing = true;
    Run.Begin(Conditions.Kind1, Conditions.Level, Conditions.Speed, masu_);
    // Read after Begin, since the count is taken from the run that was just started.
    Conditions.Count = Run.Count();
}

void TFormPlayCalc100Masu::RunFinished() {
    // The score has to be in Result before ShowResult is called.
    Result.ResultAnswer = Run.Right();
    Result.ResultNotAnswer = Run.Wrong();
    ShowResult(false);
    // Must follow ShowResult, which may show the ranking; it shares its place with the grid.
    FrameRanking->hide();
    ImageMasuKekka->show();
    if (DBMain && DBMain->IsPatientSet()) {
        // The next actions are reached through "次へ" and the ranking.
        HoldNextActions();
        PanelOutputNextRank->show();
    } else {
        PanelOutputNextRank->hide();
    }
}

void TFormPlayCalc100Masu::FinishResult() { ShowCounts(); }

void TFormPlayCalc100Masu::RedisplayResult() {
    Run.Stop();
    HideQuestion();
}

bool TFormPlayCalc100Masu::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of the whole application, so answer keys are tried only on the
    // play page, and a key that is used goes no further.
    if (Page == PAGE_PLAY && AnswerKey(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayCalc100Masu::LabelButtonNextActionRankClick() {
    FrameRanking->show();
    ImageMasuKekka->hide();
    PanelOutputNextRank->hide();
    ReleaseNextActions();
}

}  // namespace client
