#include "standalone/exercises/_formplaycalcanzan.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameinputdigit.h"
#include "client/content/Commonresource.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/Countingparts.h"

namespace holm {

using namespace counting;
using exercises::CCalcDrill;

namespace {
constexpr const char* PlayModeKey = "Calc";
constexpr uint32_t ButtonColor = 47974;
constexpr int AnswerShowMs = 1000;
constexpr int PauseMs = 250;
constexpr int QuestionTop = 90;
constexpr int QuestionHeight = 110;

enum ListColumn {
    COL_CAPTION = 0,
    COL_NUMBER,
    COL_LEFT,
    COL_OPERATOR,
    COL_RIGHT,
    COL_EQUALS,
    COL_ANSWER,
    COL_MARK,
    COL_RIGHT_LABEL,
    COL_RIGHT_ANSWER,
    COL_COUNT,
};

QColor ColumnColor(int column) {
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
}  // namespace

TFormPlayCalcAnzan::TFormPlayCalcAnzan(QWidget* owner)
    : TFormBasePlay(owner),
      first_(&Random, 10, false),
      second_(&Random, 10, false),
      layouts_(&Random, 12, false) {
    setObjectName(QStringLiteral("FormPlayCalcAnzan"));

    // Conditions page: seven kinds in two rows, twenty levels.
    Label2 = MakeLabel(PanelInput, QStringLiteral("Label2"),
                       QStringLiteral("計算方式を選択してください"), 20, 6, 884, 50, 36);
    for (int i = 0; i < CCalcDrill::KindCount; ++i) {
        const int row = i / 4, col = i % 4;
        auto* b = MakeButton(PanelInput, QStringLiteral("LabelButtonKind%1").arg(i + 1),
                             CCalcDrill::KindCaption(i + 1), 20 + col * 222, 60 + row * 64, 214, 56,
                             client::CLabelButtonSelect::UnselectedColor, 28);
        b->Tag = i + 1;
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton bt, int, int) {
            if (bt == Qt::LeftButton) KindSelect.Select(s->Tag);
        };
        KindSelect.Add(b);
        LabelButtonKind[i] = b;
    }
    Label1 = MakeLabel(PanelInput, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください"), 20, 196, 884, 50, 36);
    FrameLevelSelect = new client::TFrame20Select(PanelInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move((924 - FrameLevelSelect->width()) / 2, 250);
    LabelButtonStart->move(362,
                           std::max(336, FrameLevelSelect->y() + FrameLevelSelect->height() + 30));

    // Play page: the parts of both modes; ArrangeMode shows one set.
    PanelMondaiNo =
        MakePanel(PanelPlay, QStringLiteral("PanelMondaiNo"), QString(), 20, 10, 200, 60, 0x800000);
    LabelComment =
        MakeLabel(PanelPlay, QStringLiteral("LabelComment"), QString(), 236, 10, 680, 60, 30);

    PanelMondai = MakePanel(PanelPlay, QStringLiteral("PanelMondai"), QString(), 20, QuestionTop,
                            884, QuestionHeight, PlayColor, 80);
    Panel3Taku =
        MakePanel(PanelPlay, QStringLiteral("Panel3Taku"), QString(), 40, 230, 540, 330, PlayColor);
    static const char* const marks[3] = {"①", "②", "③"};
    for (int i = 0; i < 3; ++i) {
        MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1), QString::fromUtf8(marks[i]),
                  10, 10 + i * 108, 90, 96, 60, Qt::AlignCenter);
        auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1), QString(),
                             110, 10 + i * 108, 400, 96, ButtonColor, 64);
        b->Tag = 100 + i;
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonAnsClick(b); });
        LabelButtonAns[i] = b;
    }

    LabelMondai = MakeLabel(PanelPlay, QStringLiteral("LabelMondai"), QString(), 20, QuestionTop,
                            442, QuestionHeight, 80, Qt::AlignRight | Qt::AlignVCenter);
    EditKotae = MakeAnswerEdit(PanelPlay, QStringLiteral("EditKotae"), 462, QuestionTop + 5, 240,
                               QuestionHeight - 10, 72);
    EditKotae->installEventFilter(this);
    LabelKotae = MakeLabel(PanelPlay, QStringLiteral("LabelKotae"), QString(), 462, QuestionTop,
                           240, QuestionHeight, 80);
    LabelKotae->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));
    LabelKotae->hide();
    FrameInputDigit1 = new client::TFrameInputDigit(PanelPlay, QStringLiteral("FrameInputDigit1"));
    FrameInputDigit1->move((924 - FrameInputDigit1->width()) / 2, 336);

    LabelHantei = MakeLabel(PanelPlay, QStringLiteral("LabelHantei"), QString(), 0, 0, 160, 150,
                            140, Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelHanteiA = MakeLabel(PanelPlay, QStringLiteral("LabelHanteiA"), QString(), 0, 0, 320, 70,
                             36, Qt::AlignCenter);
    LabelHanteiA->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelHanteiA->setWordWrap(true);
    LabelHanteiA->hide();

    PanelReviseQuery = MakePanel(PanelPlay, QStringLiteral("PanelReviseQuery"), QString(), 112, 150,
                                 700, 330, 0x800000);
    PanelReviseQuery->SetBevel(client::TPanel::bvRaised, 2);
    LabelReviseCommnet = MakeLabel(PanelReviseQuery, QStringLiteral("LabelReviseCommnet"),
                                   QString(), 20, 24, 660, 60, 40, Qt::AlignCenter);
    Label4 =
        MakeLabel(PanelReviseQuery, QStringLiteral("Label4"),
                  QStringLiteral("間違い直しを行いますか？"), 20, 96, 660, 60, 40, Qt::AlignCenter);
    LabelButtonNextActionReviseOK =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseOK"),
                   QStringLiteral("はい"), 120, 204, 200, 90, ButtonColor);
    LabelButtonNextActionReviseOK->Tag = 1;
    LabelButtonNextActionReviseCencel =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseCencel"),
                   QStringLiteral("いいえ"), 380, 204, 200, 90, 8404992);
    LabelButtonNextActionReviseCencel->Tag = 0;
    for (client::TLabelButton* b :
         {LabelButtonNextActionReviseOK, LabelButtonNextActionReviseCencel})
        connect(b, &client::TLabelButton::clicked, this,
                [this, b] { LabelButtonNextActionReviseClick(b); });
    PanelReviseQuery->hide();

    // Result page: every question with the user's answer, the score, the level frame.
    ListViewKekka = new QTreeWidget(PanelOutput);
    ListViewKekka->setObjectName(QStringLiteral("ListViewKekka"));
    ListViewKekka->setColumnCount(COL_COUNT);
    ListViewKekka->setHeaderHidden(true);
    ListViewKekka->setRootIsDecorated(false);
    ListViewKekka->setSelectionMode(QAbstractItemView::NoSelection);
    ListViewKekka->setFocusPolicy(Qt::NoFocus);
    ListViewKekka->setFont(Font(26));
    ListViewKekka->setStyleSheet(
        QStringLiteral("QTreeWidget { background: black; border: 1px solid gray; }"));
    ListViewKekka->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListViewKekka->setGeometry(20, 50, 884, 370);
    LabelResult = MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(), 20, 426, 884, 60,
                            40, Qt::AlignCenter);
    FrameLevelNext = new TFrameLevelNext(PanelOutput, QStringLiteral("FrameLevelNext"));
    FrameLevelNext->move((924 - FrameLevelNext->width()) / 2, 500);
    FrameLevelNext->SetFrameEvent(this);
    FrameLevelNext->SetMaxLevel(MaxLevel);

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    // Keys 1-3 of the keyboard choose an answer, wherever the focus is.
    qApp->installEventFilter(this);

    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    if (!memory.Valid) {
        memory.Kind = 1;
        memory.Level = 1;
        memory.Valid = 1;
    }
    Kind = ChoiceInRange(memory.Kind, 1, CCalcDrill::KindCount, 1);
    Level = ChoiceInRange(memory.Level, 1, MaxLevel, 1);
    KindSelect.Select(Kind);
    FrameLevelSelect->SetSelect(Level);
    ArrangeMode();
}

TFormPlayCalcAnzan::~TFormPlayCalcAnzan() {
    qApp->removeEventFilter(this);
    StorePlayMode();
}

void TFormPlayCalcAnzan::StorePlayMode() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Kind = KindSelect.Selected > 0 ? KindSelect.Selected : Kind;
    memory.Level =
        FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : Level;
}

void TFormPlayCalcAnzan::ArrangeMode() {
    const bool three = ThreeChoice != 0;
    PanelMondai->setVisible(three);
    Panel3Taku->setVisible(three);
    LabelMondai->setVisible(!three);
    EditKotae->setVisible(!three);
    LabelKotae->hide();
    FrameInputDigit1->setVisible(!three);
    LabelComment->setText(three ? QStringLiteral("答えをクリックまたは、数字で入力してください。")
                                : QStringLiteral("答えを入力してください。"));
    if (three) {
        LabelHantei->setGeometry(640, 250, 200, 170);
        LabelHanteiA->setGeometry(590, 440, 320, 100);
    } else {
        LabelHantei->setGeometry(30, 200, 170, 150);
        LabelHanteiA->setGeometry(210, 236, 690, 80);
    }
    PanelReviseQuery->raise();
}

void TFormPlayCalcAnzan::SetListText(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = ListViewKekka->topLevelItem(row)) item->setText(column, text);
}

void TFormPlayCalcAnzan::BeginPlay() {
    if (KindSelect.Selected > 0) Kind = KindSelect.Selected;
    if (FrameLevelSelect->Select.Selected > 0) Level = FrameLevelSelect->Select.Selected;
    ShowPlayPanel();
    ArrangeMode();
    TimerWait->stop();
    SetTitle(QString::asprintf("　　[%s, レベル%d]",
                               CCalcDrill::KindName(Kind).toUtf8().constData(), Level));
    Correct = 0;
    secondPass_ = false;
    accepting_ = false;
    pausing_ = false;
    first_.Clear();
    second_.Clear();
    layouts_.Clear();
    ListViewKekka->clear();
    PanelReviseQuery->hide();

    Count = std::clamp(Count, 1, CCalcDrill::MaxQuestions);
    exercises::CalcDrawer a{[this](int n) { return first_.Random(static_cast<uint32_t>(n)); },
                            [this] { first_.Clear(); }};
    exercises::CalcDrawer b{[this](int n) { return second_.Random(static_cast<uint32_t>(n)); },
                            [this] { second_.Clear(); }};
    questions_ = CCalcDrill::Build(Kind, Level, Count, a, b);
    for (int i = 0; i < static_cast<int>(questions_.size()); ++i) {
        const exercises::CalcQuestion& q = questions_[static_cast<size_t>(i)];
        auto* item = new QTreeWidgetItem(ListViewKekka);
        item->setText(COL_NUMBER, CCalcDrill::NumberText(i));
        item->setText(COL_LEFT, QString::number(q.Left));
        item->setText(COL_OPERATOR,
                      QStringLiteral(" %1 ").arg(CCalcDrill::OperatorSymbol(q.Operator)));
        item->setText(COL_RIGHT, QString::number(q.Right));
        item->setText(COL_EQUALS, QStringLiteral(" ＝ "));
        item->setText(COL_ANSWER, QString::number(q.Answer));
        item->setText(COL_RIGHT_LABEL, QStringLiteral(" 正解 "));
        item->setText(COL_RIGHT_ANSWER, QString::number(q.Answer));
        for (int c = 0; c < COL_COUNT; ++c) item->setForeground(c, ColumnColor(c));
    }
    Question = 0;
    Playing = true;
    NextQuestion();
}

void TFormPlayCalcAnzan::NextQuestion() {
    if (Question < 0 || Question >= static_cast<int>(questions_.size())) return;
    pausing_ = false;
    ShowQuestion();
    // Time runs only while a question is on screen.
    if (Question == 0 && !secondPass_)
        Stopwatch.Start();
    else
        Stopwatch.Resume();
    accepting_ = true;
}

void TFormPlayCalcAnzan::ShowQuestion() {
    const exercises::CalcQuestion& q = CurrentQuestion();
    const QString text = CCalcDrill::QuestionText(q);
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Question + 1));
    PanelMondaiNo->show();
    if (ThreeChoice) {
        PanelMondai->SetCaption(text);
        PanelMondai->show();
        const int row = layouts_.Random(CCalcDrill::LayoutCount);
        for (int i = 0; i < 3; ++i) {
            values_[i] = q.Answer + CCalcDrill::LayoutEntry(row, i);
            client::TLabelButton* b = LabelButtonAns[i];
            b->SetCaption(QString::number(values_[i]));
            b->SetColor(ButtonColor);
            b->SetDisabledColor(0x808080, 0xFFFFFF);
            b->setEnabled(true);
        }
        Panel3Taku->show();
    } else {
        LabelMondai->setText(text);
        // A question no wider than half the page ends at the page's centre.
        const int pageWidth = PanelPlay->width();
        const int width = QFontMetrics(LabelMondai->font()).horizontalAdvance(text) + 4;
        const int left = width <= pageWidth / 2
                             ? pageWidth / 2 - width
                             : std::max(0, pageWidth - width - EditKotae->width());
        LabelMondai->setGeometry(left, LabelMondai->y(), width, LabelMondai->height());
        LabelMondai->show();
        EditKotae->move(left + width, EditKotae->y());
        LabelKotae->move(left + width, LabelKotae->y());
        EditKotae->clear();
        EditKotae->setEnabled(true);
        EditKotae->show();
        LabelKotae->hide();
        FrameInputDigit1->show();
        if (PanelPlay->isVisible()) EditKotae->setFocus();
    }
    LabelComment->show();
    LabelHantei->hide();
    LabelHanteiA->hide();
}

void TFormPlayCalcAnzan::LabelButtonAnsClick(client::TLabelButton* sender) {
    if (!accepting_ || !ThreeChoice || Question >= static_cast<int>(questions_.size())) return;
    const int index = sender->Tag - 100;
    if (index < 0 || index > 2) return;
    accepting_ = false;
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
    AnswerQuestion(values_[index]);
}

bool TFormPlayCalcAnzan::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return !accepting_;
    if (key == Qt::Key_Backspace) return !accepting_;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && accepting_ && !ThreeChoice) {
        // An empty answer is no answer: the question stays open and its time runs on.
        if (EditKotae->text().isEmpty()) return true;
        accepting_ = false;
        LabelKotae->setText(EditKotae->text());
        LabelKotae->show();
        EditKotae->hide();
        AnswerQuestion(CCalcDrill::ParseAnswer(EditKotae->text()));
    }
    return true;
}

void TFormPlayCalcAnzan::AnswerQuestion(int value) {
    Stopwatch.Stop();
    exercises::CalcQuestion& q = questions_[static_cast<size_t>(Question)];
    q.UserAnswer = value;
    SetListText(Question, COL_ANSWER, QString::number(value));
    if (value == q.Answer) {
        q.State = exercises::CALC_RIGHT;
        LabelHantei->setText(QStringLiteral("○"));
        if (!secondPass_) ++Correct;
        SetListText(Question, COL_RIGHT_LABEL, QString());
        SetListText(Question, COL_RIGHT_ANSWER, QString());
        client::PlayResultSound(true);
    } else {
        q.State = exercises::CALC_WRONG;
        LabelHantei->setText(QStringLiteral("×"));
        LabelHanteiA->setText(secondPass_ ? QStringLiteral("不正解です。やり直します。")
                                          : QString::asprintf("正解は %d", q.Answer));
        LabelHanteiA->show();
        client::PlayResultSound(false);
    }
    SetListText(Question, COL_MARK, LabelHantei->text());
    LabelHantei->show();
    LabelComment->hide();
    TimerWait->start(AnswerShowMs);
}

void TFormPlayCalcAnzan::TimerWaitTimer() {
    TimerWait->stop();
    if (!Playing) return;
    if (pausing_) {
        NextQuestion();
        return;
    }
    const int count = static_cast<int>(questions_.size());
    if (!secondPass_) {
        ++Question;
    } else {
        // The current question is asked again after a wrong answer.
        while (Question < count &&
               questions_[static_cast<size_t>(Question)].State == exercises::CALC_RIGHT)
            ++Question;
    }
    if (Question < count) {
        // A short blank pause before the next question.
        pausing_ = true;
        for (QWidget* w : std::initializer_list<QWidget*>{PanelMondai, Panel3Taku, LabelMondai,
                                                          EditKotae, LabelKotae, FrameInputDigit1,
                                                          LabelHantei, LabelHanteiA, LabelComment})
            w->hide();
        TimerWait->start(PauseMs);
        return;
    }
    const int wrong = count - Correct;
    if (!secondPass_ && wrong > 0) {
        Stopwatch.Stop();
        LabelReviseCommnet->setText(QString::asprintf("不正解が %d 問ありました。", wrong));
        PanelReviseQuery->show();
        PanelReviseQuery->raise();
        return;
    }
    Finish();
}

void TFormPlayCalcAnzan::LabelButtonNextActionReviseClick(client::TLabelButton* sender) {
    if (!Playing || !PanelReviseQuery->isVisible()) return;
    PanelReviseQuery->hide();
    if (sender->Tag == 1) {
        secondPass_ = true;
        Question = 0;
        pausing_ = false;
        // Skips the right answers and asks the first wrong one.
        TimerWaitTimer();
        return;
    }
    secondPass_ = false;
    Finish();
}

void TFormPlayCalcAnzan::Finish() {
    Playing = false;
    accepting_ = false;
    lastElapsed_ = Stopwatch.Stop();
    const int count = static_cast<int>(questions_.size());
    const int score = ScoreOf(Correct, count);
    for (int c = 1; c < COL_COUNT; ++c) ListViewKekka->resizeColumnToContents(c);
    LabelResult->setText(QString::asprintf("正解 %d 問　%d 点　時間 %.1f 秒", Correct, score,
                                           lastElapsed_ / 1000.0));
    FrameLevelNext->SetLevel(Level);
    ShowOutputPanel();
    SaveResult(ThreeChoice ? ThreeChoiceTrainingID : TypedTrainingID, static_cast<uint16_t>(score),
               lastElapsed_, static_cast<uint8_t>(Kind - 1), static_cast<uint8_t>(Level - 1), 0);
}

bool TFormPlayCalcAnzan::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditKotae && event->type() == QEvent::KeyPress)
        return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyPress && ThreeChoice && accepting_ && PanelPlay->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (!(key->modifiers() & Qt::KeypadModifier) && k >= Qt::Key_1 && k <= Qt::Key_3) {
            LabelButtonAnsClick(LabelButtonAns[k - Qt::Key_1]);
            return true;
        }
    }
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayCalcAnzan::OnFrameEvent(int tag) {
    RunNextLevelAction(tag, MaxLevel, [this](int level) { FrameLevelSelect->SetSelect(level); });
}

}  // namespace holm
