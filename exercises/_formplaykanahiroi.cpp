/*
 * Takes a run of kana picking from the chosen text, row and speed to a result page. BeginPlay
 * brings the three conditions into range, fetches the text from DBMain and hands it to Run, which
 * reports its end through OnFinished to RunFinished. From there the base class shows the result
 * and ShowResultParts fits the page to the patient. The answered text and the ranking occupy the
 * same area, so their visibility is switched in ShowAnswers alone. Kind1 carries the text number
 * and Kind2 the row throughout.
 */
#include "exercises/_formplaykanahiroi.h"

#include <QLabel>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/kit/Pagebuilders.h"

namespace client {

using exercises::CKanaHiroiGame;
using exercises::kit::PageFont;

TFormPlayKanaHiroi::TFormPlayKanaHiroi(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    setObjectName(QStringLiteral("FormPlayKanaHiroi"));
    SetCaption(QStringLiteral("【かなひろい】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    Run.OnFinished = [this] { RunFinished(); };

    // The answered text and the ranking share the place below the score, one
    // at a time; the counts and the legend stand to the right, the question
    // and the buttons below.
    BuildResultParts(PanelPageOutput, 142);
    // The left area spans x 20 to 702 and the count column 712 to 904, so a change to one width
    // has to be matched in the other.
    FrameRanking->move(20, 142);
    PanelKekkaBun->setGeometry(20, 142, 682, 350);
    ImageKekka->setGeometry(0, 0, 682, 350);
    const int cx = 712, cw = 192;
    PanelSeikaiLabel->setGeometry(cx, 142, cw, 44);
    PanelSeikaiSuu->setGeometry(cx, 188, cw, 56);
    PanelMissLabel->setGeometry(cx, 252, cw, 44);
    PanelMiss->setGeometry(cx, 298, cw, 56);
    for (TPanel* label : {PanelSeikaiLabel, PanelMissLabel}) label->setFont(PageFont(30));
    LabelAnata->setGeometry(cx, 364, 160, 40);
    LabelAnata->setFont(PageFont(26));
    LabelAnataMaru->setGeometry(cx + 160, 364, 32, 40);
    LabelAnataMaru->setFont(PageFont(30));
    LabelKekkaMoji->setGeometry(cx, 406, cw, 86);
    LabelKekkaMoji->setFont(PageFont(26));
    LabelOutputNextComment->setGeometry(20, 498, 884, 42);
    LabelOutputNextComment->setFont(PageFont(34));
    const int y = 544, w = 164, h = 76;
    TLabelButton* row[5] = {LabelButtonNextActionRetry, LabelButtonNextActionUp,
                            LabelButtonNextActionDown, LabelButtonNextActionSelect,
                            LabelButtonNextActionExit};
    // The step of 180 leaves a gap of 16 between buttons 164 wide: they start at 20, 200, 380, 560
    // and 740, and the last ends at 904, level with the count column.
    for (int i = 0; i < 5; ++i) row[i]->setGeometry(20 + i * 180, y, w, h);
    LabelButtonShowRanking =
        exercises::kit::MakeButton(PanelPageOutput, QStringLiteral("LabelButtonShowRanking"),
                                   QStringLiteral("ランキング"), 704, 74, 200, 60, 47974);
    connect(LabelButtonShowRanking, &TLabelButton::clicked, this,
            [this] { LabelButtonShowRankingClick(); });
    // Stays hidden until ShowResultParts knows whether a patient is set.
    LabelButtonShowRanking->hide();

    SetExplainPicture(QStringLiteral(":/exercises/words/kanahiroi.png"));
    SetTraining("KanaHiroi");
}

void TFormPlayKanaHiroi::Register() {
    RegisterScreen(QStringLiteral("PlayKanaHiroi"),
                   [](QWidget* owner) { return new TFormPlayKanaHiroi(owner); });
}

// Kinds 1 and 2 have names of their own here and other kinds fall through to the base;
// ParamValueText must handle the same kinds, or a name would stand beside the wrong value.
QString TFormPlayKanaHiroi::ParamKindName(int kind) {
    if (kind == 1) return QStringLiteral("文章");
    if (kind == 2) return QStringLiteral("ひろう行");
    return TFormBasePlay::ParamKindName(kind);
}

QString TFormPlayKanaHiroi::ParamValueText(int kind) {
    if (kind == 1) return QStringLiteral("例文%1").arg(Conditions.Kind1);
    if (kind == 2)
        return QStringLiteral("%1（%2）")
            .arg(CKanaHiroiGame::RowName(Conditions.Kind2),
                 CKanaHiroiGame::RowLetters(Conditions.Kind2));
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayKanaHiroi::LoadInputPage() {
    ShowChoices({Conditions.Kind1, Conditions.Kind2, Conditions.Speed});
}

// The page's Text and Row go back into Kind1 and Kind2, the reverse of the order LoadInputPage
// passes them in.
void TFormPlayKanaHiroi::SaveInputPage() {
    const Choices c = ReadChoices({Conditions.Kind1, Conditions.Kind2, Conditions.Speed});
    Conditions.Kind1 = c.Text;
    Conditions.Kind2 = c.Row;
    Conditions.Speed = c.Speed;
}

void TFormPlayKanaHiroi::BeginPlay() {
    // A menu item may carry values outside the ranges: the nearest ones play.
    Conditions.Kind1 = CKanaHiroiGame::ClampText(Conditions.Kind1);
    Conditions.Kind2 = CKanaHiroiGame::ClampRow(Conditions.Kind2);
    Conditions.Speed = CKanaHiroiGame::ClampSpeed(Conditions.Speed);
    // Built after the clamping, so the title names the values that are really played.
    SetTitle(QStringLiteral("%1　　[例文%2, %3, レベル%4]")
                 .arg(Caption())
                 .arg(Conditions.Kind1)
                 .arg(CKanaHiroiGame::RowName(Conditions.Kind2))
                 .arg(Conditions.Speed));
    PrepareStart(Conditions.Kind2);
    // The conditional gives a temporary list in both cases, which the const reference keeps alive
    // to the end of the method; without DBMain it is empty.
    const auto& texts = DBMain ? DBMain->Kanahiroi.Texts : CStringList();
    // Text numbers start at 1 and the list at 0, so text 3 is entry 2. With a shorter list, say
    // two entries, the check below fails and the run begins with an empty text.
    const size_t line = static_cast<size_t>(Conditions.Kind1 - 1);
    const QString text = line < texts.size() ? QString::fromStdString(texts[line]) : QString();
    Run.Begin(text, Conditions.Kind2, Conditions.Speed);
}

// Stops the run before its counts are copied, so hits and misses can't change in between. Date,
// time, mark and the unanswered count are zeroed, leaving hits and misses as the figures taken
// from the game.
void TFormPlayKanaHiroi::StopPlay() {
    Run.Stop();
    Playing = false;
    Result.TrainingDate = 0;
    Result.TrainingTime = 0;
    Result.ResultMark = 0.0;
    Result.ResultTime = 0;
    Result.ResultAnswer = Run.Game().Hits();
    Result.ResultNotAnswer = Run.Game().Misses();
    Result.ResultUnAnswer = 0;
}

void TFormPlayKanaHiroi::RunFinished() {
    // The targets of the whole text are the run's count of questions.
    Conditions.Count = Run.Game().Count();
    // Count is filled in first because the number of targets comes from the game, not from the
    // conditions page; the parts follow ShowResult so that their visibility is set last.
    ShowResult(false);
    ShowResultParts();
}

void TFormPlayKanaHiroi::FinishResult() { ShowKekka(); }

// Returns to the answered text even if the ranking was in view before.
void TFormPlayKanaHiroi::RedisplayResult() { ShowResultParts(); }

void TFormPlayKanaHiroi::ShowResultParts() {
    LabelButtonNextActionSelect->show();
    // Without a patient there is no ranking to turn to.
    LabelButtonShowRanking->setVisible(DBMain && DBMain->IsPatientSet());
    ShowAnswers(true);
}

void TFormPlayKanaHiroi::ShowAnswers(bool answers) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{PanelKekkaBun, LabelAnata, LabelAnataMaru, LabelKekkaMoji})
        w->setVisible(answers);
    // isHidden tells whether the button itself was hidden, while isVisible would also be false
    // when just its page is not on screen. Without a patient the button is hidden, so the ranking
    // stays hidden too.
    FrameRanking->setVisible(!answers && !LabelButtonShowRanking->isHidden());
    // The caption names the view that the next click brings, not the one in view.
    LabelButtonShowRanking->SetCaption(answers ? QStringLiteral("ランキング")
                                               : QStringLiteral("答えを見る"));
}

// Toggles by the panel's own state: a hidden answer panel means the ranking is in view, so the
// answers come back.
void TFormPlayKanaHiroi::LabelButtonShowRankingClick() { ShowAnswers(PanelKekkaBun->isHidden()); }

}  // namespace client
