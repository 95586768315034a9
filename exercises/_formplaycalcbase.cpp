#include "exercises/_formplaycalcbase.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>

#include "client/Dbmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameranking.h"
#include "client/content/Commonresource.h"
#include "exercises/Countingparts.h"

namespace client {

using namespace counting;
using exercises::CCalcDrill;

namespace {

enum ListColumn {
    COL_CAPTION = 0,
    COL_NUMBER = 1,
    COL_LEFT = 2,
    COL_OPERATOR = 3,
    COL_RIGHT = 4,
    COL_EQUALS = 5,
    COL_ANSWER = 6,
    COL_MARK = 7,
    COL_RIGHT_LABEL = 8,
    COL_RIGHT_ANSWER = 9,
    COL_COUNT = 10,
};

constexpr int AnswerShowMs = 1000;

}  // namespace

TFormPlayCalcBase::TFormPlayCalcBase(QWidget* owner)
    : TFormBasePlay(owner),
      first_(&Random, 10, false),
      second_(&Random, 10, false),
      layouts_(&Random, 12, false) {
    InitCountingResources();

    // Conditions page: seven kinds in two rows, twenty levels.
    Label2 = MakeLabel(PanelPageInput, QStringLiteral("Label2"),
                       QStringLiteral("計算方式を選択してください"), 20, 6, 884, 50, 36);
    for (int i = 0; i < CCalcDrill::KindCount; ++i) {
        const int row = i / 4, col = i % 4;
        auto* b = MakeButton(PanelPageInput, QStringLiteral("LabelButtonKind%1").arg(i + 1),
                             CCalcDrill::KindCaption(i + 1), 20 + col * 222, 60 + row * 64, 214, 56,
                             CLabelButtonSelect::UnselectedColor, 28);
        b->Tag = i + 1;
        b->OnMouseDown = [this](TLabelButton* s, Qt::MouseButton bt, int x, int y) {
            LabelButtonKindMouseDown(s, bt, x, y);
        };
        KindSelect.Add(b);
        LabelButtonKind[i] = b;
    }
    Label1 = MakeLabel(PanelPageInput, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください"), 20, 196, 884, 50, 36);
    FrameLevelSelect = new TFrame20Select(PanelPageInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->move((DesignWidth0 - FrameLevelSelect->width()) / 2, 250);

    // Play page: the parts every drill shows; each drill places its own question.
    PanelMondaiNo = MakePanel(PanelPagePlay, QStringLiteral("PanelMondaiNo"), QString(), 20, 10,
                              200, 60, 0x800000);
    LabelComment =
        MakeLabel(PanelPagePlay, QStringLiteral("LabelComment"), QString(), 236, 10, 680, 60, 30);
    LabelHantei = MakeLabel(PanelPagePlay, QStringLiteral("LabelHantei"), QString(), 0, 0, 160, 150,
                            140, Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelHanteiA = MakeLabel(PanelPagePlay, QStringLiteral("LabelHanteiA"), QString(), 0, 0, 320,
                             70, 36, Qt::AlignCenter);
    LabelHanteiA->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelHanteiA->hide();

    PanelReviseQuery = MakePanel(PanelPagePlay, QStringLiteral("PanelReviseQuery"), QString(), 112,
                                 150, 700, 330, 0x800000);
    PanelReviseQuery->SetBevel(TPanel::bvRaised, 2);
    LabelReviseCommnet = MakeLabel(PanelReviseQuery, QStringLiteral("LabelReviseCommnet"),
                                   QString(), 20, 24, 660, 60, 40, Qt::AlignCenter);
    Label4 =
        MakeLabel(PanelReviseQuery, QStringLiteral("Label4"),
                  QStringLiteral("間違い直しを行いますか？"), 20, 96, 660, 60, 40, Qt::AlignCenter);
    LabelButtonNextActionReviseOK =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseOK"),
                   QStringLiteral("はい"), 120, 204, 200, 90, 47974);
    LabelButtonNextActionReviseOK->Tag = 1;
    LabelButtonNextActionReviseCencel =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseCencel"),
                   QStringLiteral("いいえ"), 380, 204, 200, 90, 8404992);
    LabelButtonNextActionReviseCencel->Tag = 0;
    for (TLabelButton* b : {LabelButtonNextActionReviseOK, LabelButtonNextActionReviseCencel})
        connect(b, &TLabelButton::clicked, this,
                [this, b] { LabelButtonNextActionReviseClick(b); });
    PanelReviseQuery->hide();

    // Result page: the list of questions over the ranking, and the panel that
    // keeps the next-action buttons covered until "次へ".
    LabelDefSize =
        MakeLabel(PanelPageOutput, QStringLiteral("LabelDefSize"), QString(), 0, 0, 10, 10, 26);
    LabelDefSize->hide();
    ListViewKekka = new QTreeWidget(PanelPageOutput);
    ListViewKekka->setObjectName(QStringLiteral("ListViewKekka"));
    ListViewKekka->setColumnCount(COL_COUNT);
    ListViewKekka->setHeaderHidden(true);
    ListViewKekka->setRootIsDecorated(false);
    ListViewKekka->setSelectionMode(QAbstractItemView::NoSelection);
    ListViewKekka->setFocusPolicy(Qt::NoFocus);
    ListViewKekka->setStyleSheet(
        QStringLiteral("QTreeWidget { background: black; border: 1px solid gray; }"));
    ListViewKekka->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListViewKekka->setGeometry(20, 142, 884, 228);
    ListViewKekka->hide();

    PanelOutputNextRank = MakePanel(PanelPageOutput, QStringLiteral("PanelOutputNextRank"),
                                    QString(), 20, 374, 884, 154, PageColor);
    LabelButtonNextActionRank =
        MakeButton(PanelOutputNextRank, QStringLiteral("LabelButtonNextActionRank"),
                   QStringLiteral("次へ"), 342, 70, 200, 84, 47974);
    connect(LabelButtonNextActionRank, &TLabelButton::clicked, this,
            [this] { LabelButtonNextActionRankClick(); });
    PanelOutputNextRank->hide();

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });
}

TFormPlayCalcBase::~TFormPlayCalcBase() = default;

QString TFormPlayCalcBase::ParamValueText(int kind) {
    if (kind == 1) return CCalcDrill::KindName(Conditions.Kind1);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayCalcBase::LabelButtonKindMouseDown(TLabelButton* sender, Qt::MouseButton button, int,
                                                 int) {
    if (button == Qt::LeftButton) KindSelect.Select(sender->Tag);
}

void TFormPlayCalcBase::LoadInputPage() {
    KindSelect.Select(CCalcDrill::ClampKind(Conditions.Kind1));
    FrameLevelSelect->SetSelect(CCalcDrill::ClampLevel(Conditions.Level));
}

void TFormPlayCalcBase::SaveInputPage() {
    if (KindSelect.Selected > 0) Conditions.Kind1 = KindSelect.Selected;
    if (FrameLevelSelect->Select.Selected > 0) Conditions.Level = FrameLevelSelect->Select.Selected;
}

QColor TFormPlayCalcBase::ListViewKekkaCustomDrawSubItem(int column) {
    switch (column) {
        case COL_ANSWER:
            return QColor(0x00, 0xFF, 0x00);
        case COL_MARK:
            return QColor(0xFF, 0x00, 0x00);
        case COL_RIGHT_ANSWER:
            return QColor(0xFF, 0xFF, 0x00);
        default:
            return Qt::white;
    }
}

void TFormPlayCalcBase::SetListText(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = ListViewKekka->topLevelItem(row)) item->setText(column, text);
}

void TFormPlayCalcBase::BeginPlay() {
    TimerWait->stop();
    SetTitle(QString::asprintf("%s　　[%s, レベル%d]", Caption().toUtf8().constData(),
                               CCalcDrill::KindName(Conditions.Kind1).toUtf8().constData(),
                               Conditions.Level));
    Result.ResultAnswer = 0;
    Result.ResultNotAnswer = 0;
    Result.ResultMark = 0.0;
    secondPass_ = false;
    accepting_ = false;
    first_.Clear();
    second_.Clear();
    layouts_.Clear();
    ListViewKekka->clear();
    PanelReviseQuery->hide();

    // A menu item may carry any count; a run has 1 to 100 questions.
    Conditions.Count = std::clamp(Conditions.Count, 1, CCalcDrill::MaxQuestions);
    exercises::CalcDrawer a{[this](int n) { return first_.Random(static_cast<uint32_t>(n)); },
                            [this] { first_.Clear(); }};
    exercises::CalcDrawer b{[this](int n) { return second_.Random(static_cast<uint32_t>(n)); },
                            [this] { second_.Clear(); }};
    questions_ = CCalcDrill::Build(Conditions.Kind1, Conditions.Level, Conditions.Count, a, b);
    for (int i = 0; i < static_cast<int>(questions_.size()); ++i) {
        const exercises::CalcQuestion& q = questions_[static_cast<size_t>(i)];
        auto* item = new QTreeWidgetItem(ListViewKekka);
        item->setText(COL_CAPTION, QString());
        item->setText(COL_NUMBER, CCalcDrill::NumberText(i));
        item->setText(COL_LEFT, QString::number(q.Left));
        item->setText(COL_OPERATOR,
                      QStringLiteral(" %1 ").arg(CCalcDrill::OperatorSymbol(q.Operator)));
        item->setText(COL_RIGHT, QString::number(q.Right));
        item->setText(COL_EQUALS, QStringLiteral(" ＝ "));
        item->setText(COL_ANSWER, QString::number(q.Answer));
        item->setText(COL_MARK, QString());
        item->setText(COL_RIGHT_LABEL, QStringLiteral(" 正解 "));
        item->setText(COL_RIGHT_ANSWER, QString::number(q.Answer));
        for (int c = 0; c < COL_COUNT; ++c)
            item->setForeground(c, ListViewKekkaCustomDrawSubItem(c));
    }
    Progress = 0;
    Playing = true;
    NextQuestion();
}

void TFormPlayCalcBase::NextQuestion() {
    if (Progress < 0 || Progress >= static_cast<int>(questions_.size())) return;
    ShowQuestion();
    // Time runs only while a question is on screen.
    if (Progress == 0 && !secondPass_)
        Stopwatch.Start();
    else
        Stopwatch.Resume();
    accepting_ = true;
}

void TFormPlayCalcBase::AnswerQuestion(int value) {
    accepting_ = false;
    Stopwatch.Stop();
    exercises::CalcQuestion& q = Current();
    q.UserAnswer = value;
    const bool right = value == q.Answer;
    SetListText(Progress, COL_ANSWER, QString::number(value));
    if (right) {
        q.State = exercises::CALC_RIGHT;
        LabelHantei->setText(QStringLiteral("○"));
        if (!secondPass_) ++Result.ResultAnswer;
        SetListText(Progress, COL_RIGHT_LABEL, QString());
        SetListText(Progress, COL_RIGHT_ANSWER, QString());
        LabelHanteiA->hide();
        PlayResultSound(true);
    } else {
        q.State = exercises::CALC_WRONG;
        LabelHantei->setText(QStringLiteral("×"));
        LabelHanteiA->setText(secondPass_ ? QStringLiteral("不正解です。やり直します。")
                                          : QString::asprintf("正解は %d", q.Answer));
        LabelHanteiA->show();
        PlayResultSound(false);
    }
    SetListText(Progress, COL_MARK, LabelHantei->text());
    LabelHantei->show();
    LabelComment->hide();
    TimerWait->start(AnswerShowMs);
}

void TFormPlayCalcBase::TimerWaitTimer() {
    TimerWait->stop();
    if (Page != PAGE_PLAY) return;
    const int count = static_cast<int>(questions_.size());
    if (!secondPass_) {
        ++Progress;
    } else {
        while (Progress < count &&
               questions_[static_cast<size_t>(Progress)].State == exercises::CALC_RIGHT)
            ++Progress;
    }
    if (Progress < count) {
        StartQuestionWait();
        return;
    }
    const int wrong = count - Result.ResultAnswer;
    if (!secondPass_ && wrong > 0) {
        Stopwatch.Stop();
        LabelReviseCommnet->setText(QString::asprintf("不正解が %d 問ありました。", wrong));
        PanelReviseQuery->show();
        PanelReviseQuery->raise();
        return;
    }
    Finish();
}

void TFormPlayCalcBase::Finish() {
    Playing = false;
    ShowResult(false);
    PanelReviseQuery->hide();
    FrameRanking->hide();
    ListViewKekka->show();
    PanelOutputNextRank->setVisible(DBMain && DBMain->IsPatientSet());
    PanelOutputNextRank->raise();
}

void TFormPlayCalcBase::LabelButtonNextActionReviseClick(TLabelButton* sender) {
    if (Page != PAGE_PLAY || !PanelReviseQuery->isVisible()) return;
    PanelReviseQuery->hide();
    if (sender->Tag == 1) {
        if (DBMain && DBMain->IsPatientSet()) {
            SetFunctionButton(0, CMD_NONE, QString());
            SetFunctionButton(1, CMD_NONE, QString());
        }
        secondPass_ = true;
        Progress = 0;
        TimerWaitTimer();
        return;
    }
    secondPass_ = false;
    Finish();
}

void TFormPlayCalcBase::LabelButtonNextActionRankClick() {
    if (GroupMode) {
        SetFunctionButton(0, CMD_ABORT, QStringLiteral("中止"));
        SetConfirmText(0, QStringLiteral("中止しますか？"));
    } else {
        SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    }
    FrameRanking->show();
    ListViewKekka->hide();
    PanelOutputNextRank->hide();
}

void TFormPlayCalcBase::FinishResult() {
    accepting_ = false;
    Playing = false;
    ListViewKekka->setFont(LabelDefSize->font());
    ListViewKekka->setColumnWidth(COL_CAPTION, 24);
    for (int c = COL_NUMBER; c < COL_COUNT; ++c) ListViewKekka->resizeColumnToContents(c);
}

}  // namespace client
