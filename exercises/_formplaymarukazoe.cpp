#include "exercises/_formplaymarukazoe.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputdigit.h"
#include "client/content/Commonresource.h"
#include "exercises/Countingparts.h"
#include "exercises/Playimage.h"
#include "platform/Colors.h"

namespace client {

using namespace counting;

namespace {
constexpr int TopBarHeight = 70;
}

TFormPlayMaruKazoe::TFormPlayMaruKazoe(QWidget* owner)
    : TFormBasePlay(owner), positions_(&Random, 20, false), counts_(&Random, 20, false) {
    InitCountingResources();
    setObjectName(QStringLiteral("FormPlayMaruKazoe"));
    SetCaption(QStringLiteral("【丸を数える】 トレーニング"));

    // Conditions page.
    Label1 = MakeLabel(PanelPageInput, QStringLiteral("Label1"),
                       QStringLiteral("レベルを選択してください"), 46, 20, 832, 56);
    FrameLevelSelect = new TFrame10Select(PanelPageInput, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->move(46, 84);
    Label2 = MakeLabel(PanelPageInput, QStringLiteral("Label2"),
                       QStringLiteral("時間制限レベルを選択してください"), 46, 240, 832, 56);
    FrameSpeedSelect = new TFrame10Select(PanelPageInput, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->move(46, 304);
    FrameSpeedSelect->SetCaptions(QStringLiteral("速度"));

    // Play page: the bar with the question number, the circles, the answer panel.
    PanelPlayTop = MakePanel(PanelPagePlay, QStringLiteral("PanelPlayTop"), QString(), 0, 0,
                             DesignWidth0, TopBarHeight, 0x400000);
    PanelMondaiNo = MakePanel(PanelPlayTop, QStringLiteral("PanelMondaiNo"), QString(), 8, 5, 200,
                              60, 0x800000);
    LabelComment =
        MakeLabel(PanelPlayTop, QStringLiteral("LabelComment"), QString(), 230, 5, 680, 60);

    ImagePlay = new TPlayImage(PanelPagePlay, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(0, TopBarHeight, DesignWidth0, DesignHeight0 - TopBarHeight);
    ImageMaru = new TImage(PanelPagePlay, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(exercises::MakeMaruKazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();
    LabelDefSize = new QLabel(PanelPagePlay);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();

    PanelAnser = MakePanel(PanelPagePlay, QStringLiteral("PanelAnser"), QString(), 0, TopBarHeight,
                           DesignWidth0, DesignHeight0 - TopBarHeight, PageColor);
    Label3 = MakeLabel(PanelAnser, QStringLiteral("Label3"), QStringLiteral("丸の数　＝"), 140, 20,
                       330, 90, 60, Qt::AlignRight | Qt::AlignVCenter);
    EditKotae = MakeAnswerEdit(PanelAnser, QStringLiteral("EditKotae"), 490, 20, 220, 90, 60);
    EditKotae->installEventFilter(this);
    LabelHantei = MakeLabel(PanelAnser, QStringLiteral("LabelHantei"), QString(), 40, 124, 844, 80,
                            50, Qt::AlignCenter);
    LabelHantei->hide();
    FrameInputDigit1 = new TFrameInputDigit(PanelAnser, QStringLiteral("FrameInputDigit1"));
    FrameInputDigit1->move((DesignWidth0 - FrameInputDigit1->width()) / 2, 224);
    PanelAnser->hide();

    TimerWait = new QTimer(this);
    TimerWait->setObjectName(QStringLiteral("TimerWait"));
    TimerWait->setSingleShot(true);
    connect(TimerWait, &QTimer::timeout, this, [this] { TimerWaitTimer(); });

    SetExplainPicture(QStringLiteral(":/exercises/counting/marukazoe.png"));
    SetTraining("MaruKazoe");
}

TFormPlayMaruKazoe::~TFormPlayMaruKazoe() = default;

void TFormPlayMaruKazoe::LoadInputPage() {
    FrameLevelSelect->SetSelect(Conditions.Level);
    FrameSpeedSelect->SetSelect(Conditions.Speed);
}

void TFormPlayMaruKazoe::SaveInputPage() {
    if (FrameLevelSelect->Select.Selected > 0) Conditions.Level = FrameLevelSelect->Select.Selected;
    if (FrameSpeedSelect->Select.Selected > 0) Conditions.Speed = FrameSpeedSelect->Select.Selected;
}

void TFormPlayMaruKazoe::BeginPlay() {
    positions_.Clear();
    counts_.Clear();
    TimerWait->stop();
    SetTitle(QString::asprintf("%s　　[レベル%d, 速度%d]", Caption().toUtf8().constData(),
                               Conditions.Level, Conditions.Speed));
    Result.ResultAnswer = 0;
    Progress = 0;
    Playing = true;
    NextQuestion();
}

void TFormPlayMaruKazoe::NextQuestion() {
    ++Progress;
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", Progress));
    LabelComment->setText(QStringLiteral("丸の数を覚えてください。"));
    LabelComment->show();
    PanelAnser->hide();
    LabelHantei->hide();

    auto pos = [this](int n) { return positions_.Random(static_cast<uint32_t>(n)); };
    auto cnt = [this](int n) { return counts_.Random(static_cast<uint32_t>(n)); };
    game_.NewQuestion(Conditions.Level, ImagePlay->width(), ImagePlay->height(),
                      LabelDefSize->width(), pos, cnt);
    {
        QImage& canvas = ImagePlay->Canvas();
        QPainter p(&canvas);
        game_.Paint(p, ImageMaru->Picture(), platform::FromTColor(PageColor));
    }
    ImagePlay->update();
    ImagePlay->show();
    PanelPagePlay->show();
    phase_ = 0;
    TimerWait->start(exercises::CMaruKazoeGame::ShowTimeMs(Conditions.Level, Conditions.Speed));
}

void TFormPlayMaruKazoe::TimerWaitTimer() {
    TimerWait->stop();
    if (Page != PAGE_PLAY) return;
    if (phase_ == 0) {
        LabelComment->setText(QStringLiteral("丸の数はいくつありましたか？"));
        ImagePlay->hide();
        PanelAnser->show();
        FrameInputDigit1->show();
        EditKotae->clear();
        EditKotae->setEnabled(true);
        if (PanelPagePlay->isVisible()) EditKotae->setFocus();
        return;
    }
    LabelHantei->hide();
    if (Progress < Conditions.Count)
        StartQuestionWait();
    else
        ShowResult(false);
}

void TFormPlayMaruKazoe::Judge() {
    EditKotae->setEnabled(false);
    const int answer = exercises::CMaruKazoeGame::ParseAnswer(EditKotae->text());
    int interval = 1000;
    if (answer == game_.Number) {
        LabelHantei->setText(QStringLiteral("○ 正解です。"));
        ++Result.ResultAnswer;
        PlayResultSound(true);
    } else {
        LabelHantei->setText(QString::asprintf("× 正解は %d でした", game_.Number));
        PlayResultSound(false);
        interval = 1500;
    }
    LabelHantei->show();
    FrameInputDigit1->hide();
    LabelComment->hide();
    phase_ = 1;
    TimerWait->start(interval);
}

bool TFormPlayMaruKazoe::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // the edit types it
    if (key == Qt::Key_Backspace) return false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && phase_ == 0 && Page == PAGE_PLAY &&
        !EditKotae->text().isEmpty())
        Judge();
    return true;
}

bool TFormPlayMaruKazoe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditKotae && event->type() == QEvent::KeyPress)
        return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
