/*
 * Lays out the conditions and play pages of a memory exercise and turns the run's requests into
 * shown and hidden widgets. For one question the view calls swap the board of circles for an
 * answer panel at the same place, then show the verdict there and put it away. Typed keys reach
 * AnswerEvent through the form's event filter, and Enter hands the parsed count to the run, while
 * timeouts of TimerWait go to the run through TimerWaitStep. BuildPages must come first, since it
 * sets the run and the widget pointers.
 */
#include "exercises/pages/MaruKazoepages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputdigit.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"

namespace exercises {

using namespace kit;

namespace {
constexpr int TopBarHeight = 70;
}

void TMaruKazoePages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                 CMaruKazoeRun* run, int speedY) {
    run_ = run;
    play_ = play;
    color_ = pageColor;
    const int w = play->width();
    const int h = play->height();

    // Conditions page.
    Label1 = MakeLabel(input, QStringLiteral("Label1"), QStringLiteral("レベルを選択してください"),
                       46, 20, 832, 56);
    FrameLevelSelect = new client::TFrame10Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move((input->width() - FrameLevelSelect->width()) / 2, 84);
    Label2 =
        MakeLabel(input, QStringLiteral("Label2"),
                  QStringLiteral("時間制限レベルを選択してください"), 46, speedY - 64, 832, 56);
    FrameSpeedSelect = new client::TFrame10Select(input, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move((input->width() - FrameSpeedSelect->width()) / 2, speedY);
    FrameSpeedSelect->SetCaptions(QStringLiteral("速度"));

    // Play page: the bar with the question number, the circles, the answer panel.
    PanelPlayTop =
        MakePanel(play, QStringLiteral("PanelPlayTop"), QString(), 0, 0, w, TopBarHeight, 0x400000);
    PanelMondaiNo = MakePanel(PanelPlayTop, QStringLiteral("PanelMondaiNo"), QString(), 8, 5, 200,
                              60, 0x800000);
    LabelComment =
        MakeLabel(PanelPlayTop, QStringLiteral("LabelComment"), QString(), 230, 5, 680, 60);
    ImagePlay = new TPlayImage(play, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(0, TopBarHeight, w, h - TopBarHeight);
    ImageMaru = new client::TImage(play, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(MakeMaruKazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();
    // A hidden label, 100 wide and without text, that ReferenceWidth reads back. Its width is read
    // at each call, so a resize of the label changes what the run gets.
    LabelDefSize = new QLabel(play);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();

    // Covers the same area as ImagePlay, so AskCount and ShowCircles each hide one and show the
    // other.
    PanelAnser = MakePanel(play, QStringLiteral("PanelAnser"), QString(), 0, TopBarHeight, w,
                           h - TopBarHeight, pageColor);
    Label3 = MakeLabel(PanelAnser, QStringLiteral("Label3"), QStringLiteral("丸の数　＝"), 140, 20,
                       330, 90, 60, Qt::AlignRight | Qt::AlignVCenter);
    EditKotae = MakeAnswerEdit(PanelAnser, QStringLiteral("EditKotae"), 490, 20, 220, 90, 60);
    // The form, not this class, filters the edit's events; its eventFilter has to pass them to
    // AnswerEvent for the key rules to apply.
    EditKotae->installEventFilter(form);
    LabelHantei = MakeLabel(PanelAnser, QStringLiteral("LabelHantei"), QString(), 40, 124, 844, 80,
                            50, Qt::AlignCenter);
    LabelHantei->hide();
    FrameInputDigit1 = new client::TFrameInputDigit(PanelAnser, QStringLiteral("FrameInputDigit1"));
    FrameInputDigit1->move((w - FrameInputDigit1->width()) / 2, 224);
    PanelAnser->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
}

void TMaruKazoePages::ShowChoices(int level, int speed) {
    FrameLevelSelect->SetSelect(level);
    FrameSpeedSelect->SetSelect(speed);
}

int TMaruKazoePages::ReadLevel(int current) const {
    return FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : current;
}

int TMaruKazoePages::ReadSpeed(int current) const {
    return FrameSpeedSelect->Select.Selected > 0 ? FrameSpeedSelect->Select.Selected : current;
}

int TMaruKazoePages::Phase() const {
    switch (run_->Phase()) {
        case kit::CTimedSequencer::Phase::Holding:
            return 1;
        case kit::CTimedSequencer::Phase::Blank:
            return 2;
        default:
            return 0;
    }
}

QSize TMaruKazoePages::BoardSize() const { return ImagePlay->size(); }

int TMaruKazoePages::ReferenceWidth() const { return LabelDefSize->width(); }

// Starts the display of a question and undoes what AskCount and ShowJudgement left: the answer
// panel and verdict go, the board and the comment come back. ImageMaru serves only as the source
// of the circle picture for Paint.
void TMaruKazoePages::ShowCircles(int number) {
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelComment->setText(QStringLiteral("丸の数を覚えてください。"));
    LabelComment->show();
    PanelAnser->hide();
    LabelHantei->hide();
    {
        QPainter p(&ImagePlay->Canvas());
        run_->Game().Paint(p, ImageMaru->Picture(), platform::FromTColor(color_));
    }
    ImagePlay->update();
    ImagePlay->show();
}

void TMaruKazoePages::AskCount() {
    LabelComment->setText(QStringLiteral("丸の数はいくつありましたか？"));
    ImagePlay->hide();
    PanelAnser->show();
    FrameInputDigit1->show();
    EditKotae->clear();
    // ShowJudgement disabled the edit, and a disabled edit can't take the focus, so it is enabled
    // before setFocus.
    EditKotae->setEnabled(true);
    if (play_->isVisible()) EditKotae->setFocus();
}

// Disables the edit so that the judged answer stays in view unchanged. The digit pad and the
// comment are hidden too; AskCount brings back all three for the next question.
void TMaruKazoePages::ShowJudgement(bool right, int number) {
    EditKotae->setEnabled(false);
    LabelHantei->setText(right ? QStringLiteral("○ 正解です。")
                               : QString::asprintf("× 正解は %d でした", number));
    client::PlayResultSound(right);
    LabelHantei->show();
    FrameInputDigit1->hide();
    LabelComment->hide();
}

void TMaruKazoePages::HideQuestion() {
    LabelHantei->hide();
    PanelAnser->hide();
}

void TMaruKazoePages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

// Returns false to let the edit handle the key and true to swallow it. Digits and Backspace pass,
// Enter submits, and everything else, such as letters, arrows, Delete or Ctrl+5, is dropped
// without effect.
bool TMaruKazoePages::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // the edit types it
    if (key == Qt::Key_Backspace) return false;
    // Enter with an empty edit, or while the run isn't accepting, does nothing but is still
    // swallowed. Typing 12 and then Enter passes the text "12" through ParseAnswer to Answer.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && run_->Accepting() &&
        !play_->isHidden() && !EditKotae->text().isEmpty())
        run_->Answer(CMaruKazoeGame::ParseAnswer(EditKotae->text()));
    return true;
}

bool TMaruKazoePages::AnswerEvent(QObject* watched, QEvent* event) {
    // Events of other widgets and other event types return false, so the form's filter can go on
    // with them. The cast below is valid only after this type check.
    if (watched != EditKotae || event->type() != QEvent::KeyPress) return false;
    return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
}

}  // namespace exercises
