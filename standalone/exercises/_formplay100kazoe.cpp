#include "standalone/exercises/_formplay100kazoe.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"
#include "standalone/Dbplaymode.h"
#include "standalone/exercises/Countingparts.h"
#include "standalone/exercises/Playimage.h"

namespace holm {

using namespace counting;
using exercises::C100KazoeBoard;

namespace {
constexpr const char* PlayModeKey = "100Kazoe";
constexpr int TopBarHeight = 80;
constexpr int NumberColumnWidth = 220;
constexpr int FinishMs = 1000;
}  // namespace

TFormPlay100Kazoe::TFormPlay100Kazoe(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlay100Kazoe"));

    // Input page: three speed buttons that act as radio buttons.
    Label5 = MakeLabel(PanelInput, QStringLiteral("Label5"),
                       QStringLiteral("表示速度を選択し、スタートして下さい。"), 20, 80, 884, 60,
                       40, Qt::AlignCenter);
    for (int i = 0; i < 3; ++i) {
        auto* b = MakeButton(PanelInput, QStringLiteral("LabelButtonLevel%1").arg(i + 1),
                             C100KazoeBoard::SpeedName(i + 1), 102 + i * 250, 200, 220, 100,
                             client::CLabelButtonSelect::UnselectedColor, 44);
        b->Tag = i + 1;
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton bt, int, int) {
            if (bt == Qt::LeftButton) LevelSelect.Select(s->Tag);
        };
        LevelSelect.Add(b);
        LabelButtonLevel[i] = b;
    }
    LabelButtonStart->move(362, 380);

    PanelPlayTop = MakePanel(PanelPlay, QStringLiteral("PanelPlayTop"), QString(), 0, 0, 924,
                             TopBarHeight, 0x400000);
    Label1 = MakeLabel(PanelPlayTop, QStringLiteral("Label1"),
                       QStringLiteral("声を出して数えましょう。"), 20, 0, 884, TopBarHeight, 40,
                       Qt::AlignCenter);
    LabelNumber = MakeLabel(PanelPlay, QStringLiteral("LabelNumber"), QString(), 0, TopBarHeight,
                            NumberColumnWidth, 628 - TopBarHeight, 120, Qt::AlignCenter);
    ImagePlay = new TPlayImage(PanelPlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(NumberColumnWidth, TopBarHeight, 924 - NumberColumnWidth,
                           628 - TopBarHeight);
    ImageMaru = new client::TImage(PanelPlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::Make100KazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();

    Label3 = MakeLabel(PanelOutput, QStringLiteral("Label3"),
                       QStringLiteral("お疲れ様。100まで数え終わりました。"), 20, 180, 884, 120, 48,
                       Qt::AlignCenter);

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    if (!memory.Valid) {
        memory.Level = 2;
        memory.Valid = 1;
    }
    Level = ChoiceInRange(memory.Level, 1, C100KazoeBoard::SpeedMax, 2);
    LevelSelect.Select(Level);
}

TFormPlay100Kazoe::~TFormPlay100Kazoe() { StorePlayMode(); }

void TFormPlay100Kazoe::StorePlayMode() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Level = LevelSelect.Selected > 0 ? LevelSelect.Selected : Level;
}

void TFormPlay100Kazoe::BeginPlay() {
    if (LevelSelect.Selected > 0) Level = LevelSelect.Selected;
    ShowPlayPanel();
    TimerWait->stop();
    SetTitle(QString::asprintf("　　[%s]", C100KazoeBoard::SpeedName(Level).toUtf8().constData()));
    Count = Numbers;
    Question = 0;
    phase_ = 0;
    Playing = true;
    LabelNumber->clear();
    board_.Layout(ImagePlay->width(), ImagePlay->height());
    ImagePlay->Canvas().fill(platform::FromTColor(PlayColor));
    ImagePlay->update();
    NextQuestion();
}

void TFormPlay100Kazoe::NextQuestion() {
    ++Question;
    LabelNumber->setText(QString::number(Question));
    {
        QPainter p(&ImagePlay->Canvas());
        board_.PaintCircle(p, Question, ImageMaru->Picture());
    }
    ImagePlay->update();
    TimerWait->start(C100KazoeBoard::IntervalMs(Level));
}

void TFormPlay100Kazoe::TimerWaitTimer() {
    TimerWait->stop();
    if (!Playing) return;
    if (phase_ == 0 && Question < Count) {
        NextQuestion();
    } else if (phase_ == 0) {
        phase_ = 1;
        TimerWait->start(FinishMs);
    } else {
        FinishPlay();
    }
}

void TFormPlay100Kazoe::FinishPlay() {
    // Counting is not scored; the run leaves no result.
    Playing = false;
    ShowOutputPanel();
}

}  // namespace holm
