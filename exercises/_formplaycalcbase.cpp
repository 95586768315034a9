#include "exercises/_formplaycalcbase.h"

#include <QTreeWidget>
#include <algorithm>

#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"
#include "exercises/kit/Pagebuilders.h"

namespace client {

using exercises::CCalcDrill;

namespace {
// The list's design place: below the score, down to "次へ" or to the next
// actions moved under it; at its face ten rows of a run read at arm's length.
constexpr int ListTop = 142;
constexpr int ListBottomBeforeNext = 528;
constexpr int ListBottomAboveActions = 458;
constexpr int ListFacePx = 36;
}  // namespace

TFormPlayCalcBase::TFormPlayCalcBase(QWidget* owner, int modes)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch, this) {
    counting::InitCountingResources();
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run, modes);
    Run.OnPause = [this] { StartQuestionWait(); };
    Run.OnFinished = [this] { RunFinished(); };

    // Result page: the list of questions takes the page down to "次へ" under
    // it; the next actions wait hidden until it is pressed. Without a patient
    // there is no ranking to go on to: the next actions stand under the list.
    BuildResultList(PanelPageOutput, 20, ListTop, 884, ListBottomBeforeNext - ListTop, ListFacePx);
    ListViewKekka->hide();
    PanelOutputNextRank =
        counting::MakePanel(PanelPageOutput, QStringLiteral("PanelOutputNextRank"), QString(), 20,
                            ListBottomBeforeNext + 8, 884, 84, PageColor);
    LabelButtonNextActionRank =
        counting::MakeButton(PanelOutputNextRank, QStringLiteral("LabelButtonNextActionRank"),
                             QStringLiteral("次へ"), 342, 0, 200, 84, ButtonColor);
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

void TFormPlayCalcBase::RunFinished() {
    Result.ResultAnswer = Run.Right();
    Playing = false;
    // Placed before the result sizes the list's face to its height.
    const bool patient = DBMain && DBMain->IsPatientSet();
    const int bottom = patient ? ListBottomBeforeNext : ListBottomAboveActions;
    ListViewKekka->setGeometry(exercises::kit::DesignPlace(
        PanelPageOutput, DesignWidth0, QRect(20, ListTop, 884, bottom - ListTop)));
    if (!patient) PlaceNextActions(ListBottomAboveActions + 8);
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
