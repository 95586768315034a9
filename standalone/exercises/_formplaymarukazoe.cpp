#include "standalone/exercises/_formplaymarukazoe.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputdigit.h"
#include "client/content/Commonresource.h"
#include "platform/Colors.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/Countingparts.h"
#include "standalone/exercises/Playimage.h"

namespace holm {

using namespace counting;

namespace {
constexpr const char* PlayModeKey = "MaruKazoe";
constexpr int TopBarHeight = 70;
constexpr int PauseMs = 250;
}  // namespace

TFormPlayMaruKazoe::TFormPlayMaruKazoe(QWidget* owner)
    : TFormBasePlay(owner), positions_(&Random, 20, false), counts_(&Random, 20, false) {
    setObjectName(QStringLiteral("FormPlayMaruKazoe"));

    Label1 = MakeLabel(PanelInput, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください"), 46, 20, 832, 56);
    FrameLevelSelect = new client::TFrame10Select(PanelInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move((924 - FrameLevelSelect->width()) / 2, 84);
    Label2 = MakeLabel(PanelInput, QStringLiteral("Label2"),
                       QStringLiteral("時間制限レベルを選択してください"), 46, 180, 832, 56);
    FrameSpeedSelect = new client::TFrame10Select(PanelInput, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move((924 - FrameSpeedSelect->width()) / 2, 244);
    FrameSpeedSelect->SetCaptions(QStringLiteral("速度"));
    LabelButtonStart->move(362, 420);

    PanelPlayTop = MakePanel(PanelPlay, QStringLiteral("PanelPlayTop"), QString(), 0, 0, 924,
                             TopBarHeight, 0x400000);
    PanelMondaiNo = MakePanel(PanelPlayTop, QStringLiteral("PanelMondaiNo"), QString(), 8, 5, 200,
                              60, 0x800000);
    LabelComment =
        MakeLabel(PanelPlayTop, QStringLiteral("LabelComment"), QString(), 230, 5, 680, 60);

    ImagePlay = new TPlayImage(PanelPlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(0, TopBarHeight, 924, 628 - TopBarHeight);
    ImageMaru = new client::TImage(PanelPlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::MakeMaruKazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();
    LabelDefSize = new QLabel(PanelPlay);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();

    PanelAnser = MakePanel(PanelPlay, QStringLiteral("PanelAnser"), QString(), 0, TopBarHeight, 924,
                           628 - TopBarHeight, PlayColor);
    Label3 = MakeLabel(PanelAnser, QStringLiteral("Label3"), QStringLiteral("丸の数　＝"), 140, 20,
                       330, 90, 60, Qt::AlignRight | Qt::AlignVCenter);
    EditKotae = MakeAnswerEdit(PanelAnser, QStringLiteral("EditKotae"), 490, 20, 220, 90, 60);
    EditKotae->installEventFilter(this);
    LabelHantei = MakeLabel(PanelAnser, QStringLiteral("LabelHantei"), QString(), 40, 124, 844, 80,
                            50, Qt::AlignCenter);
    LabelHantei->hide();
    FrameInputDigit1 = new client::TFrameInputDigit(PanelAnser, QStringLiteral("FrameInputDigit1"));
    FrameInputDigit1->move((924 - FrameInputDigit1->width()) / 2, 224);
    PanelAnser->hide();

    LabelResult = MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(), 22, 160, 880,
                            200, 60, Qt::AlignCenter);
    FrameLevelNext = new TFrameLevelNext(PanelOutput, QStringLiteral("FrameLevelNext"));
    FrameLevelNext->move((924 - FrameLevelNext->width()) / 2, 480);
    FrameLevelNext->SetFrameEvent(this);
    FrameLevelNext->SetMaxLevel(MaxLevel);

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    if (!memory.Valid) {
        memory.Level = 1;
        memory.Speed = 1;
        memory.Valid = 1;
    }
    Level = ChoiceInRange(memory.Level, 1, MaxLevel, 1);
    Speed = ChoiceInRange(memory.Speed, 1, exercises::CMaruKazoeGame::SpeedMax, 1);
    FrameLevelSelect->SetSelect(Level);
    FrameSpeedSelect->SetSelect(Speed);
}

TFormPlayMaruKazoe::~TFormPlayMaruKazoe() { StorePlayMode(); }

void TFormPlayMaruKazoe::StorePlayMode() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Level =
        FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : Level;
    memory.Speed =
        FrameSpeedSelect->Select.Selected > 0 ? FrameSpeedSelect->Select.Selected : Speed;
}

void TFormPlayMaruKazoe::BeginPlay() {
    if (FrameLevelSelect->Select.Selected > 0) Level = FrameLevelSelect->Select.Selected;
    if (FrameSpeedSelect->Select.Selected > 0) Speed = FrameSpeedSelect->Select.Selected;
    ShowPlayPanel();
    positions_.Clear();
    counts_.Clear();
    TimerWait->stop();
    SetTitle(QString::asprintf("　　[レベル%d, 速度%d]", Level, Speed));
    Question = 0;
    Correct = 0;
    Playing = true;
    NextQuestion();
}

void TFormPlayMaruKazoe::NextQuestion() {
    ++Question;
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Question));
    LabelComment->setText(QStringLiteral("丸の数を覚えてください。"));
    LabelComment->show();
    PanelAnser->hide();
    LabelHantei->hide();

    auto pos = [this](int n) { return positions_.Random(static_cast<uint32_t>(n)); };
    auto cnt = [this](int n) { return counts_.Random(static_cast<uint32_t>(n)); };
    game_.NewQuestion(Level, ImagePlay->width(), ImagePlay->height(), LabelDefSize->width(), pos,
                      cnt);
    {
        QPainter p(&ImagePlay->Canvas());
        game_.Paint(p, ImageMaru->Picture(), platform::FromTColor(PlayColor));
    }
    ImagePlay->update();
    ImagePlay->show();
    phase_ = 0;
    TimerWait->start(exercises::CMaruKazoeGame::ShowTimeMs(Level, Speed));
}

void TFormPlayMaruKazoe::TimerWaitTimer() {
    TimerWait->stop();
    if (!Playing) return;
    switch (phase_) {
        case 0:  // the showing time is over; the user has unlimited time to answer
            LabelComment->setText(QStringLiteral("丸の数はいくつありましたか？"));
            ImagePlay->hide();
            PanelAnser->show();
            FrameInputDigit1->show();
            EditKotae->clear();
            EditKotae->setEnabled(true);
            if (PanelPlay->isVisible()) EditKotae->setFocus();
            break;
        case 1:
            LabelHantei->hide();
            if (Question < Count) {
                phase_ = 2;
                PanelAnser->hide();
                TimerWait->start(PauseMs);
            } else {
                FinishPlay();
            }
            break;
        default:
            NextQuestion();
            break;
    }
}

void TFormPlayMaruKazoe::Judge() {
    EditKotae->setEnabled(false);
    const int answer = exercises::CMaruKazoeGame::ParseAnswer(EditKotae->text());
    int interval = 1000;
    if (answer == game_.Number) {
        LabelHantei->setText(QStringLiteral("○ 正解です。"));
        ++Correct;
        client::PlayResultSound(true);
    } else {
        LabelHantei->setText(QString::asprintf("× 正解は %d でした", game_.Number));
        client::PlayResultSound(false);
        interval = 1500;
    }
    LabelHantei->show();
    FrameInputDigit1->hide();
    LabelComment->hide();
    phase_ = 1;
    TimerWait->start(interval);
}

void TFormPlayMaruKazoe::FinishPlay() {
    Playing = false;
    const int score = ScoreOf(Correct, Count);
    LabelResult->setText(
        QString::asprintf("正解 %d 問　間違い %d 問\n%d 点", Correct, Count - Correct, score));
    FrameLevelNext->SetLevel(Level);
    ShowOutputPanel();
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, 0, static_cast<uint8_t>(Level - 1),
               static_cast<uint8_t>(Speed - 1));
}

bool TFormPlayMaruKazoe::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // the edit types it
    if (key == Qt::Key_Backspace) return false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && phase_ == 0 && Playing &&
        !EditKotae->text().isEmpty())
        Judge();
    return true;
}

bool TFormPlayMaruKazoe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditKotae && event->type() == QEvent::KeyPress)
        return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlayMaruKazoe::OnFrameEvent(int tag) {
    RunNextLevelAction(tag, MaxLevel, [this](int level) { FrameLevelSelect->SetSelect(level); });
}

}  // namespace holm
