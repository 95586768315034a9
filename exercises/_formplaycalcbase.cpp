#include "exercises/_formplaycalcbase.h"

#include <QTreeWidget>
#include <algorithm>

#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"

namespace client {

using exercises::CCalcDrill;

TFormPlayCalcBase::TFormPlayCalcBase(QWidget* owner, int modes)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch, this) {
    counting::InitCountingResources();
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run, modes);
    Run.OnPause = [this] { StartQuestionWait(); };
    Run.OnFinished = [this] { Finish(); };

    // Result page: the list of questions in the ranking's place, and "次へ" in
    // the place of the next actions, which wait hidden until it is pressed.
    BuildResultList(PanelPageOutput, 20, 142, 884, 228);
    ListViewKekka->hide();
    PanelOutputNextRank =
        counting::MakePanel(PanelPageOutput, QStringLiteral("PanelOutputNextRank"), QString(), 20,
                            374, 884, 154, PageColor);
    LabelButtonNextActionRank =
        counting::MakeButton(PanelOutputNextRank, QStringLiteral("LabelButtonNextActionRank"),
                             QStringLiteral("次へ"), 342, 70, 200, 84, ButtonColor);
    connect(LabelButtonNextActionRank, &TLabelButton::clicked, this,
            [this] { LabelButtonNextActionRankClick(); });
    PanelOutputNextRank->hide();
}

TFormPlayCalcBase::~TFormPlayCalcBase() = default;

QString TFormPlayCalcBase::ParamValueText(int kind) {
    if (kind == 1) return CCalcDrill::KindName(Conditions.Kind1);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayCalcBase::LoadInputPage() { ShowChoices(Conditions.Kind1, Conditions.Level); }

void TFormPlayCalcBase::SaveInputPage() {
    Conditions.Kind1 = ReadKind(Conditions.Kind1);
    Conditions.Level = ReadLevel(Conditions.Level);
}

void TFormPlayCalcBase::BeginPlay() {
    SetTitle(QString::asprintf("%s　　[%s, レベル%d]", Caption().toUtf8().constData(),
                               CCalcDrill::KindName(Conditions.Kind1).toUtf8().constData(),
                               Conditions.Level));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    // A menu item may carry any count; a run has 1 to 100 questions.
    Conditions.Count = std::clamp(Conditions.Count, 1, CCalcDrill::MaxQuestions);
    Playing = true;
    Run.Begin(Conditions.Kind1, Conditions.Level, Conditions.Count, ThreeChoice());
}

void TFormPlayCalcBase::BeforeSecondPass() {
    if (DBMain && DBMain->IsPatientSet()) {
        SetFunctionButton(0, CMD_NONE, QString());
        SetFunctionButton(1, CMD_NONE, QString());
    }
}

void TFormPlayCalcBase::Finish() {
    Result.ResultAnswer = Run.Right();
    Playing = false;
    ShowResult(false);
    PanelReviseQuery->hide();
    FrameRanking->hide();
    ListViewKekka->show();
    if (DBMain && DBMain->IsPatientSet()) {
        HoldNextActions();
        PanelOutputNextRank->show();
    } else {
        PanelOutputNextRank->hide();
    }
}

void TFormPlayCalcBase::LabelButtonNextActionRankClick() {
    SetLeaveButton();
    FrameRanking->show();
    ListViewKekka->hide();
    PanelOutputNextRank->hide();
    ReleaseNextActions();
}

void TFormPlayCalcBase::FinishResult() {
    Playing = false;
    SizeResultList();
}

bool TFormPlayCalcBase::eventFilter(QObject* watched, QEvent* event) {
    if (AnswerEvent(watched, event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
