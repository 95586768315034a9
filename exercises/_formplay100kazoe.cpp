#include "exercises/_formplay100kazoe.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"
#include "exercises/Playimage.h"
#include "platform/Colors.h"

namespace client {

using namespace counting;

namespace {
constexpr int TopBarHeight = 80;
constexpr int NumberColumnWidth = 260;
}  // namespace

TFormPlay100Kazoe::TFormPlay100Kazoe(QWidget* owner) : TFormBasePlay(owner) {
    InitCountingResources();
    setObjectName(QStringLiteral("FormPlay100Kazoe"));
    SetCaption(QStringLiteral("【１～１００数え】 トレーニング"));

    // Conditions page: three speed buttons that act as radio buttons.
    Label5 = MakeLabel(PanelPageInput, QStringLiteral("Label5"),
                       QStringLiteral("表示速度を選択し、スタートして下さい。"), 20, 80, 884, 60,
                       40, Qt::AlignCenter);
    for (int i = 0; i < 3; ++i) {
        auto* b = MakeButton(PanelPageInput, QStringLiteral("LabelButtonLevel%1").arg(i + 1),
                             exercises::C100KazoeBoard::SpeedName(i + 1), 102 + i * 250, 230, 220,
                             100, CLabelButtonSelect::UnselectedColor, 44);
        b->Tag = i + 1;
        b->OnMouseDown = [this](TLabelButton* s, Qt::MouseButton bt, int x, int y) {
            LabelButtonLevelMouseDown(s, bt, x, y);
        };
        LevelSelect.Add(b);
        LabelButtonLevel[i] = b;
    }

    // Play page: the top bar (with the pause bar over it), the number, the board.
    PanelPlayTop = MakePanel(PanelPagePlay, QStringLiteral("PanelPlayTop"), QString(), 0, 0,
                             DesignWidth0, TopBarHeight, 0x400000);
    Label1 = MakeLabel(PanelPlayTop, QStringLiteral("Label1"),
                       QStringLiteral("声を出して数えましょう。"), 20, 0, 884, TopBarHeight, 40,
                       Qt::AlignCenter);
    PanelNextAction = MakePanel(PanelPlayTop, QStringLiteral("PanelNextAction"), QString(), 0, 0,
                                DesignWidth0, TopBarHeight, 0x400000);
    Label2 = MakeLabel(PanelNextAction, QStringLiteral("Label2"), QStringLiteral("続けますか？"),
                       16, 0, 240, TopBarHeight);
    static const char16_t* const NextCaptions[3] = {u"続ける", u"最初から", u"やめる"};
    for (int i = 0; i < 3; ++i) {
        auto* b = MakeButton(PanelNextAction, QStringLiteral("LabelButtonNext%1").arg(i + 1),
                             QString::fromUtf16(NextCaptions[i]), 270 + i * 215, 6, 200, 68,
                             i == 0 ? 47974u : 8404992u, 36);
        b->Tag = i + 1;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonNextClick(b); });
        LabelButtonNext[i] = b;
    }
    PanelNextAction->hide();

    LabelNumber =
        MakeLabel(PanelPagePlay, QStringLiteral("LabelNumber"), QString(), 0, TopBarHeight,
                  NumberColumnWidth, DesignHeight0 - TopBarHeight, 120, Qt::AlignCenter);
    ImagePlay = new TPlayImage(PanelPagePlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(NumberColumnWidth, TopBarHeight, DesignWidth0 - NumberColumnWidth,
                           DesignHeight0 - TopBarHeight);
    ImageMaru = new TImage(PanelPagePlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::Make100KazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();

    // Result page: only the closing sentence; this exercise keeps no ranking.
    Label3 = MakeLabel(PanelPageOutput, QStringLiteral("Label3"),
                       QStringLiteral("お疲れ様。100まで数え終わりました。"), 20, 180, 884, 120, 48,
                       Qt::AlignCenter);
    FrameRanking->hide();
    FrameRanking->installEventFilter(this);

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    SetExplainPicture(QStringLiteral(":/exercises/counting/100kazoe.png"));
    SetTraining("100Kazoe");
}

TFormPlay100Kazoe::~TFormPlay100Kazoe() = default;

bool TFormPlay100Kazoe::eventFilter(QObject* watched, QEvent* event) {
    // The base shows the ranking for a logged-in patient; this page has none.
    if (watched == FrameRanking && event->type() == QEvent::Show) {
        FrameRanking->hide();
        return true;
    }
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlay100Kazoe::LabelButtonLevelMouseDown(TLabelButton* sender, Qt::MouseButton button, int,
                                                  int) {
    if (button == Qt::LeftButton) LevelSelect.Select(sender->Tag);
}

void TFormPlay100Kazoe::LoadInputPage() {
    LevelSelect.Select(exercises::C100KazoeBoard::ClampSpeed(Conditions.Speed));
}

void TFormPlay100Kazoe::SaveInputPage() {
    if (LevelSelect.Selected > 0) Conditions.Speed = LevelSelect.Selected;
}

void TFormPlay100Kazoe::BeginPlay() {
    TimerWait->stop();
    SetTitle(QString::asprintf(
        "%s　　[%s]", Caption().toUtf8().constData(),
        exercises::C100KazoeBoard::SpeedName(Conditions.Speed).toUtf8().constData()));
    Conditions.Count = exercises::C100KazoeBoard::Numbers;
    Progress = 0;
    phase_ = 0;
    Playing = true;
    LabelNumber->clear();
    PanelNextAction->hide();
    board_.Layout(ImagePlay->width(), ImagePlay->height());
    {
        QImage& canvas = ImagePlay->Canvas();
        canvas.fill(platform::FromTColor(PageColor));
    }
    ImagePlay->update();
    NextQuestion();
}

void TFormPlay100Kazoe::NextQuestion() {
    ++Progress;
    LabelNumber->setText(QString::number(Progress));
    {
        QImage& canvas = ImagePlay->Canvas();
        QPainter p(&canvas);
        board_.PaintCircle(p, Progress, ImageMaru->Picture());
    }
    ImagePlay->update();
    TimerWait->start(exercises::C100KazoeBoard::IntervalMs(Conditions.Speed));
}

void TFormPlay100Kazoe::TimerWaitTimer() {
    TimerWait->stop();
    if (Page != PAGE_PLAY) return;
    if (phase_ == 0 && Progress < exercises::C100KazoeBoard::Numbers) {
        if (exercises::C100KazoeBoard::PausesAfter(Conditions.Level, Progress))
            PanelNextAction->show();
        else
            NextQuestion();
        return;
    }
    if (phase_ == 0) {
        phase_ = 1;
        TimerWait->start(1000);
        return;
    }
    Playing = false;
    ShowResult(false);
}

void TFormPlay100Kazoe::LabelButtonNextClick(TLabelButton* sender) {
    if (Page != PAGE_PLAY || !PanelNextAction->isVisible()) return;
    PanelNextAction->hide();
    switch (sender->Tag) {
        case 1:
            NextQuestion();
            break;
        case 2:
            BeginPlay();
            break;
        case 3:
            Playing = false;
            CloseScreen();
            break;
        default:
            break;
    }
}

}  // namespace client
