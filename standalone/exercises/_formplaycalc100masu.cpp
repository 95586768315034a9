#include "standalone/exercises/_formplaycalc100masu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "platform/Colors.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/Countingparts.h"

namespace holm {

using namespace counting;
using exercises::CCalc100MasuGame;

namespace {
constexpr const char* PlayModeKey = "Calc100Masu";
constexpr uint32_t ButtonColor = 47974;
constexpr int BlankMs = 250;
}  // namespace

TFormPlayCalc100Masu::TFormPlayCalc100Masu(QWidget* owner)
    : TFormBasePlay(owner),
      top_(&Random, 10, true),
      side_(&Random, 10, true),
      layouts_(&Random, 12, false) {
    setObjectName(QStringLiteral("FormPlayCalc100Masu"));

    // Conditions page.
    Label1 = MakeLabel(PanelInput, QStringLiteral("Label1"), QStringLiteral("種類選択"), 46, 4, 400,
                       44, 34);
    for (int i = 0; i < CCalc100MasuGame::KindCount; ++i) {
        auto* b = MakeButton(PanelInput, QStringLiteral("LabelButtonKind%1").arg(i + 1),
                             CCalc100MasuGame::KindName(i + 1), 46 + i * 210, 50, 200, 56,
                             client::CLabelButtonSelect::UnselectedColor, 34);
        b->Tag = i + 1;
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton bt, int, int) {
            if (bt == Qt::LeftButton) KindSelect.Select(s->Tag);
        };
        KindSelect.Add(b);
        LabelButtonKind[i] = b;
    }
    Label4 = MakeLabel(PanelInput, QStringLiteral("Label4"), QStringLiteral("マス数選択"), 46, 114,
                       400, 44, 34);
    LabelButtonMasu1 =
        MakeButton(PanelInput, QStringLiteral("LabelButtonMasu1"), QStringLiteral("50マス"), 46,
                   160, 200, 56, client::CLabelButtonSelect::UnselectedColor, 34);
    LabelButtonMasu2 =
        MakeButton(PanelInput, QStringLiteral("LabelButtonMasu2"), QStringLiteral("100マス"), 256,
                   160, 200, 56, client::CLabelButtonSelect::UnselectedColor, 34);
    LabelButtonMasu1->Tag = 1;
    LabelButtonMasu2->Tag = 2;
    for (client::TLabelButton* b : {LabelButtonMasu1, LabelButtonMasu2}) {
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton bt, int, int) {
            if (bt == Qt::LeftButton) MasuSelect.Select(s->Tag);
        };
        MasuSelect.Add(b);
    }
    Label5 = MakeLabel(PanelInput, QStringLiteral("Label5"), QStringLiteral("レベル選択"), 46, 224,
                       400, 44, 34);
    FrameLevelSelect = new client::TFrame05Select(PanelInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move(46, 270);
    Label3 = MakeLabel(PanelInput, QStringLiteral("Label3"), QStringLiteral("時間制限選択"), 46,
                       330, 400, 44, 34);
    FrameSpeedSelect = new client::TFrame05Select(PanelInput, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move(46, 376);
    for (int i = 1; i <= CCalc100MasuGame::SpeedMax; ++i)
        FrameSpeedSelect->Select.Button(i)->SetCaption(CCalc100MasuGame::SpeedCaption(i));
    LabelButtonStart->move(362,
                           std::max(460, FrameSpeedSelect->y() + FrameSpeedSelect->height() + 24));

    // Play page: the grid on the left, the cell's sum and the three answers on the right.
    Label9 = MakeLabel(PanelPlay, QStringLiteral("Label9"),
                       QStringLiteral("答えをクリックまたはテンキーで入力してください。"), 10, 2,
                       904, 44, 30);
    ImageMasu = new client::TImage(PanelPlay, QStringLiteral("ImageMasu"));
    ImageMasu->setGeometry(10, 52, 551, 562);
    PanelMondaiNo = MakePanel(PanelPlay, QStringLiteral("PanelMondaiNo"), QString(), 574, 52, 340,
                              56, 0x800000);
    PanelMondai = MakePanel(PanelPlay, QStringLiteral("PanelMondai"), QString(), 574, 116, 340, 96,
                            0x000000, 52);
    Panel3Taku = MakePanel(PanelPlay, QStringLiteral("Panel3Taku"), QString(), 574, 224, 340, 390,
                           PlayColor);
    static const char* const marks[3] = {"①", "②", "③"};
    for (int i = 0; i < 3; ++i) {
        MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1), QString::fromUtf8(marks[i]),
                  0, 8 + i * 126, 70, 110, 56, Qt::AlignCenter);
        auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1), QString(),
                             76, 8 + i * 126, 260, 110, ButtonColor, 64);
        b->Tag = i;
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonAnsClick(b); });
        LabelButtonAns[i] = b;
    }
    Panel3Taku->hide();

    // Result page: the answered grid beside the counts, the level frame below.
    ImageMasuKekka = new client::TImage(PanelOutput, QStringLiteral("ImageMasuKekka"));
    ImageMasuKekka->setGeometry(20, 50, 661, 440);
    Panel3 = MakePanel(PanelOutput, QStringLiteral("Panel3"), QStringLiteral("正解数"), 694, 50,
                       210, 50, 0x800000, 34);
    PanelSeikaiSuu = MakePanel(PanelOutput, QStringLiteral("PanelSeikaiSuu"), QString(), 694, 102,
                               210, 60, 0x000000, 40);
    Panel5 = MakePanel(PanelOutput, QStringLiteral("Panel5"), QStringLiteral("間違い数"), 694, 170,
                       210, 50, 0x800000, 34);
    PanelMiss = MakePanel(PanelOutput, QStringLiteral("PanelMiss"), QString(), 694, 222, 210, 60,
                          0x000000, 40);
    LabelResult = MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(), 694, 300, 210,
                            60, 40, Qt::AlignCenter);
    FrameLevelNext = new TFrameLevelNext(PanelOutput, QStringLiteral("FrameLevelNext"));
    FrameLevelNext->move((924 - FrameLevelNext->width()) / 2, 520);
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
        memory.Speed = 1;
        memory.SetExtraInt(1);
        memory.Valid = 1;
    }
    Kind = ChoiceInRange(memory.Kind, 1, CCalc100MasuGame::KindCount, 1);
    Level = ChoiceInRange(memory.Level, 1, MaxLevel, 1);
    Speed = ChoiceInRange(memory.Speed, 1, CCalc100MasuGame::SpeedMax, 1);
    Masu = ChoiceInRange(memory.ExtraInt(), 1, 2, 1);
    KindSelect.Select(Kind);
    MasuSelect.Select(Masu);
    FrameLevelSelect->SetSelect(Level);
    FrameSpeedSelect->SetSelect(Speed);
}

TFormPlayCalc100Masu::~TFormPlayCalc100Masu() {
    qApp->removeEventFilter(this);
    StorePlayMode();
}

void TFormPlayCalc100Masu::StorePlayMode() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Kind = KindSelect.Selected > 0 ? KindSelect.Selected : Kind;
    memory.Level =
        FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : Level;
    memory.Speed =
        FrameSpeedSelect->Select.Selected > 0 ? FrameSpeedSelect->Select.Selected : Speed;
    memory.SetExtraInt(MasuSelect.Selected > 0 ? MasuSelect.Selected : Masu);
}

void TFormPlayCalc100Masu::DrawGrid(client::TImage* image, bool result) {
    QImage& canvas = image->Canvas();
    {
        QPainter p(&canvas);
        game_.Paint(p, canvas.size(), platform::FromTColor(PlayColor), result);
    }
    image->update();
}

void TFormPlayCalc100Masu::BeginPlay() {
    if (KindSelect.Selected > 0) Kind = KindSelect.Selected;
    if (MasuSelect.Selected > 0) Masu = MasuSelect.Selected;
    if (FrameLevelSelect->Select.Selected > 0) Level = FrameLevelSelect->Select.Selected;
    if (FrameSpeedSelect->Select.Selected > 0) Speed = FrameSpeedSelect->Select.Selected;
    ShowPlayPanel();
    TimerWait->stop();
    top_.Clear();
    side_.Clear();
    layouts_.Clear();
    const int rows = Masu == 2 ? 10 : 5;
    SetTitle(QString::asprintf("　[%sﾚﾍﾞﾙ%d, 制限%s秒]",
                               CCalc100MasuGame::KindName(Kind).toUtf8().constData(), Level,
                               CCalc100MasuGame::LimitText(Speed).toUtf8().constData()));
    Correct = 0;
    Wrong = 0;
    Count = rows * CCalc100MasuGame::Columns;
    Question = 0;
    game_.Build(
        Kind, Level, rows, [this](int n) { return top_.Random(static_cast<uint32_t>(n)); },
        [this](int n) { return side_.Random(static_cast<uint32_t>(n)); });
    PanelMondai->SetCaption(QString());
    PanelMondaiNo->SetCaption(QString());
    Panel3Taku->hide();
    DrawGrid(ImageMasu, false);
    phase_ = 0;
    TimerWaitTimer();
}

void TFormPlayCalc100Masu::NextQuestion() {
    const int k = Question;
    if (k < 0 || k >= game_.Count()) return;
    PanelMondai->SetCaption(game_.QuestionText(k));
    const int layout = layouts_.Random(CCalc100MasuGame::LayoutCount);
    const int op = game_.OperatorOfCell(k);
    for (int i = 0; i < 3; ++i) {
        values_[i] = game_.Cells[static_cast<size_t>(k)].Answer +
                     CCalc100MasuGame::LayoutEntry(op, layout, i);
        LabelButtonAns[i]->SetCaption(QString::number(values_[i]));
        LabelButtonAns[i]->SetColor(ButtonColor);
        LabelButtonAns[i]->setEnabled(true);
    }
    game_.Current = k;
    DrawGrid(ImageMasu, false);
    ++Question;
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Question));
    PanelMondai->show();
    Panel3Taku->show();
    Playing = true;
    phase_ = 1;
    TimerWait->start(CCalc100MasuGame::LimitMs(Speed));
}

void TFormPlayCalc100Masu::TimerWaitTimer() {
    TimerWait->stop();
    Playing = false;
    if (PanelPlay->isHidden()) return;  // the run has been left
    switch (phase_) {
        case 0:
            TimerWait->start(BlankMs);
            phase_ = 1;
            break;
        case 1:  // time limit reached, or the start
            PanelMondai->SetCaption(QString());
            Panel3Taku->hide();
            TimerWait->start(BlankMs);
            phase_ = 2;
            break;
        default: {
            const int asked = Question - 1;
            if (asked >= 0 && asked < game_.Count() &&
                !game_.Cells[static_cast<size_t>(asked)].Answered) {
                game_.Current = -1;
                DrawGrid(ImageMasu, false);
            }
            if (Question < Count && Question < game_.Count())
                NextQuestion();
            else
                FinishPlay();
            break;
        }
    }
}

void TFormPlayCalc100Masu::LabelButtonAnsClick(client::TLabelButton* sender) {
    if (!Playing || phase_ != 1) return;
    const int index = sender->Tag;
    const int k = Question - 1;
    if (index < 0 || index > 2 || k < 0 || k >= game_.Count()) return;
    TimerWait->stop();
    if (game_.AnswerCell(k, values_[index]))
        ++Correct;
    else
        ++Wrong;
    game_.Current = -1;
    DrawGrid(ImageMasu, false);
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
    phase_ = 0;
    TimerWaitTimer();
}

void TFormPlayCalc100Masu::FinishPlay() {
    Playing = false;
    game_.Current = -1;
    const int score = ScoreOf(Correct, Count);
    DrawGrid(ImageMasuKekka, true);
    PanelSeikaiSuu->SetCaption(QString::asprintf("%d / %d", Correct, Count));
    PanelMiss->SetCaption(QString::number(Wrong));
    LabelResult->setText(QString::asprintf("%d点", score));
    FrameLevelNext->SetLevel(Level);
    ShowOutputPanel();
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0,
               static_cast<uint8_t>((Masu - 1) * 4 + (Kind - 1)), static_cast<uint8_t>(Level - 1),
               static_cast<uint8_t>(Speed - 1));
}

bool TFormPlayCalc100Masu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && Playing && PanelPlay->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (!(key->modifiers() & Qt::KeypadModifier) && k >= Qt::Key_1 && k <= Qt::Key_3) {
            LabelButtonAnsClick(LabelButtonAns[k - Qt::Key_1]);
            return true;
        }
    }
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayCalc100Masu::OnFrameEvent(int tag) {
    RunNextLevelAction(tag, MaxLevel, [this](int level) { FrameLevelSelect->SetSelect(level); });
}

}  // namespace holm
