/*
 * Builds the choices, the play page, the start panel and the result parts of the kana-picking
 * exercise, and implements the view interface of its run. Two timers drive the run: one handler
 * passes on countdown ticks, the other clock ticks. Clicks on the text go through TouchFilter and
 * ImageBunClick to the run, and the overrides show the countdown, the page, the time left and
 * single cells. BuildPages must come before everything but BuildResultParts, which in turn must
 * come before ShowKekka. The text and result pictures live in their canvases and are painted over
 * in place.
 */
#include "exercises/pages/KanaHiroipages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"

namespace exercises {

using namespace kit;
using client::TLabelButton;
using Game = CKanaHiroiGame;

namespace {

// A click on the text picture: press and release inside it.
class TouchFilter : public QObject {
public:
    // The filter does not install itself; whoever makes it must call installEventFilter on the
    // picture.
    TouchFilter(QObject* parent, std::function<void(QPoint)> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        // qobject_cast gives null for an object that is not a widget, and such events pass through
        // untouched.
        if (!w) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            down_ = m->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint pos = m->position().toPoint();
            // Both press and release must be of the left button, and the release must fall inside
            // the widget, so dragging out of the picture cancels the click.
            if (down_ && m->button() == Qt::LeftButton && w->rect().contains(pos)) onClick_(pos);
            // Any release ends the press, even one that did not count as a click.
            down_ = false;
        }
        return false;
    }

private:
    std::function<void(QPoint)> onClick_;
    bool down_ = false;
};

// The value has blue in the high byte and red in the low one, so it is converted before it goes
// into the style sheet: 0x0080FF becomes #ff8000, an orange.
QString ColorStyle(uint32_t bgr) {
    return QStringLiteral("color: %1; background: transparent;")
        .arg(platform::FromTColor(bgr).name());
}

}  // namespace

void TKanaHiroiPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                 CKanaHiroiRun* run) {
    run_ = run;
    play_ = play;
    color_ = pageColor;

    // Conditions page.
    LabelBun = MakeLabel(input, QStringLiteral("LabelBun"),
                         QStringLiteral("例文を選択してください。"), 46, 8, 832, 48, 34);
    QStringList texts;
    for (int i = 1; i <= Game::TextCount; ++i) texts << QStringLiteral("例文%1").arg(i);
    const auto bun = MakeSelectButtons(input, TextSelect, QStringLiteral("LabelButtonBun"), texts,
                                       {46, 58, 132, 60, 140, 0, 100, 36});
    // The list was filled with TextCount names, the same constant that sizes LabelButtonBun, so
    // there is one button for each slot. The rows below follow the same pattern with RowCount.
    std::copy(bun.begin(), bun.end(), LabelButtonBun);
    LabelMoji =
        MakeLabel(input, QStringLiteral("LabelMoji"),
                  QStringLiteral("”かなひろい”する文字を選択してください。"), 46, 128, 832, 48, 34);
    QStringList rows;
    for (int i = 1; i <= Game::RowCount; ++i) rows << Game::RowName(i);
    const auto moji = MakeSelectButtons(input, RowSelect, QStringLiteral("LabelButtonMoji"), rows,
                                        {46, 178, 160, 60, 168, 0, 100, 36});
    std::copy(moji.begin(), moji.end(), LabelButtonMoji);
    LabelSpeed =
        MakeLabel(input, QStringLiteral("LabelSpeed"),
                  QStringLiteral("時間制限レベルを選択してください。"), 46, 248, 832, 48, 34);
    FrameSpeedSelect = new client::TFrame10Select(input, QStringLiteral("FrameSpeedSelect"));
    FrameSpeedSelect->setAutoFillBackground(false);
    FrameSpeedSelect->move(46, 298);

    // Play page: the text on the left, the row, the time and "次へ" on the right.
    ImageBun = new client::TImage(play, QStringLiteral("ImageBun"));
    ImageBun->setGeometry(10, 10, 720, 602);
    // The filter belongs to the form, and its callback captures this, so the pages object must
    // live as long as clicks can arrive.
    touch_ = new TouchFilter(form, [this](QPoint p) { ImageBunClick(p.x(), p.y()); });
    ImageBun->installEventFilter(touch_);
    PanelMondaiKind = MakePanel(play, QStringLiteral("PanelMondaiKind"), QString(), 742, 10, 172,
                                90, 0x800000, 56);
    PanelTime = MakePanel(play, QStringLiteral("PanelTime"), QStringLiteral(" 残り時間"), 742, 120,
                          172, 50, 0x000000, 32);
    PanelTime->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ProgressBarTime = new QProgressBar(play);
    ProgressBarTime->setObjectName(QStringLiteral("ProgressBarTime"));
    ProgressBarTime->setGeometry(742, 172, 172, 40);
    ProgressBarTime->setTextVisible(false);
    LabelButtonNext = MakeButton(play, QStringLiteral("LabelButtonNext"), QStringLiteral("次へ"),
                                 742, 520, 172, 84, ButtonColor);
    QObject::connect(LabelButtonNext, &TLabelButton::clicked, form,
                     [this] { LabelButtonNextClick(); });

    // Centred across the 924 wide page: (924 - 800) / 2 = 62. It covers part of the text and stays
    // hidden until the countdown.
    PanelStartComment = MakePanel(play, QStringLiteral("PanelStartComment"), QString(), 62, 80, 800,
                                  460, 0x400000, 36);
    PanelStartComment->SetBevel(client::TPanel::bvRaised, 2);
    LabelStartComment1 =
        MakeLabel(PanelStartComment, QStringLiteral("LabelStartComment1"),
                  QStringLiteral("今から出題される文章から、"), 30, 20, 740, 56, 40);
    LabelStartComment = MakeLabel(PanelStartComment, QStringLiteral("LabelStartComment"), QString(),
                                  30, 88, 740, 90, 64, Qt::AlignCenter);
    LabelStartComment->setStyleSheet(ColorStyle(0x00FFFF));
    LabelStartComment2 =
        MakeLabel(PanelStartComment, QStringLiteral("LabelStartComment2"),
                  QStringLiteral("下記文字だけを、クリックしてください。"), 30, 190, 740, 56, 40);
    LabelStartComment2->setText(QStringLiteral("下記文字だけを、クリックしてください。"));
    LabelCountDown = MakeLabel(PanelStartComment, QStringLiteral("LabelCountDown"), QString(), 30,
                               256, 740, 190, 160, Qt::AlignCenter);
    PanelStartComment->hide();

    TimerCntDown = MakeTimer(form, QStringLiteral("TimerCntDown"));
    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    // With form as the context object, Qt drops these connections when the form is destroyed. The
    // lambdas hold this, so the pages object must not go before the form does.
    QObject::connect(TimerCntDown, &QTimer::timeout, form, [this] { TimerCntDownTimer(); });
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimers(TimerCntDown, TimerWait);
}

// Everything is placed relative to y. The right column ends at y + 294 + 96 = y + 390, level with
// the 392 high picture on the left, and at x 640 + 264 = 904, which leaves a margin of 20 like the
// one on the left.
void TKanaHiroiPages::BuildResultParts(QWidget* output, int y) {
    PanelKekkaBun =
        MakePanel(output, QStringLiteral("PanelKekkaBun"), QString(), 20, y, 600, 392, 0xFFFFFF);
    ImageKekka = new client::TImage(PanelKekkaBun, QStringLiteral("ImageKekka"));
    ImageKekka->setGeometry(0, 0, 600, 392);
    PanelSeikaiLabel = MakePanel(output, QStringLiteral("PanelSeikaiLabel"),
                                 QStringLiteral("正解数"), 640, y, 264, 50, 0x800000, 34);
    PanelSeikaiSuu = MakePanel(output, QStringLiteral("PanelSeikaiSuu"), QString(), 640, y + 52,
                               264, 60, 0x000000, 34);  // "100 / 100" whole
    PanelMissLabel = MakePanel(output, QStringLiteral("PanelMissLabel"), QStringLiteral("間違い数"),
                               640, y + 122, 264, 50, 0x800000, 34);
    PanelMiss = MakePanel(output, QStringLiteral("PanelMiss"), QString(), 640, y + 174, 264, 60,
                          0x000000, 44);
    LabelAnata = MakeLabel(output, QStringLiteral("LabelAnata"), QStringLiteral("あなたの答え"),
                           640, y + 246, 200, 44, 30);
    LabelAnataMaru = MakeLabel(output, QStringLiteral("LabelAnataMaru"), QStringLiteral("○"), 840,
                               y + 246, 60, 44, 36, Qt::AlignCenter);
    LabelAnataMaru->setStyleSheet(ColorStyle(0x0000FF));
    LabelKekkaMoji =
        MakeLabel(output, QStringLiteral("LabelKekkaMoji"), QString(), 640, y + 294, 264, 96, 28);
    LabelKekkaMoji->setWordWrap(true);
    LabelKekkaMoji->setStyleSheet(ColorStyle(0x00FF00));
}

void TKanaHiroiPages::ShowChoices(const Choices& c) {
    TextSelect.Select(Game::ClampText(c.Text));
    RowSelect.Select(Game::ClampRow(c.Row));
    FrameSpeedSelect->SetSelect(Game::ClampSpeed(c.Speed));
}

TKanaHiroiPages::Choices TKanaHiroiPages::ReadChoices(const Choices& current) const {
    // A selection of 0 means nothing is chosen, and the current value is kept. With 0, 3, 0
    // selected and 1, 2, 4 current, the result is 1, 3, 4.
    const auto pick = [](int selected, int kept) { return selected > 0 ? selected : kept; };
    // The order must match the fields of Choices. All three are ints, so the compiler would not
    // notice a swap.
    return {pick(TextSelect.Selected, current.Text), pick(RowSelect.Selected, current.Row),
            pick(FrameSpeedSelect->Select.Selected, current.Speed)};
}

// The row comes in as a parameter, so this does not depend on the game already holding it. The
// row's name stays blank until HideCountdown sets it.
void TKanaHiroiPages::PrepareStart(int row) {
    LabelStartComment->setText(Game::RowLettersIdeographic(row));
    PanelMondaiKind->SetCaption(QString());
    QImage& canvas = ImageBun->Canvas();
    // Wipes the text left from an earlier run, which would otherwise show around the start panel.
    canvas.fill(platform::FromTColor(color_));
    ImageBun->update();
}

void TKanaHiroiPages::ShowKekka() {
    const Game& g = run_->Game();
    // The row's letters keep to one line of their own.
    LabelKekkaMoji->setText(QStringLiteral("正しい位置\n（%1）").arg(Game::RowLetters(g.Row)));
    // Reads for example "12 / 30" for 12 hits out of 30.
    PanelSeikaiSuu->SetCaption(QString::asprintf("%d / %d", g.Hits(), g.Count()));
    PanelMiss->SetCaption(QString::number(g.Misses()));
    QImage& canvas = ImageKekka->Canvas();
    {
        QPainter p(&canvas);
        // The panel's own colour is the background, so the picture blends into it.
        g.PaintResult(p, canvas.size(), platform::FromTColor(PanelKekkaBun->Color()));
    }
    ImageKekka->update();
}

void TKanaHiroiPages::TimerCntDownTimer() {
    // The timer stops before the run is told, so that if the run starts it again for the next
    // step, that start is not undone here. TimerWaitTimer keeps the same order.
    TimerCntDown->stop();
    run_->CountdownTick();
}

void TKanaHiroiPages::TimerWaitTimer() {
    TimerWait->stop();
    run_->ClockTick();
}

void TKanaHiroiPages::ImageBunClick(int x, int y) {
    if (!play_->isVisible()) return;
    // The point is relative to ImageBun, so the picture's size goes with it; the two must belong
    // to the same widget.
    run_->Touch(ImageBun->width(), ImageBun->height(), x, y);
}

void TKanaHiroiPages::LabelButtonNextClick() {
    // Only a page being played ends early; during the countdown or after
    // the time is up the button does nothing.
    if (play_->isVisible()) run_->Next();
}

void TKanaHiroiPages::ShowCountdown(int value) {
    static const char16_t* const Marks[3] = {u"①", u"②", u"③"};
    static const uint32_t Colors[3] = {0x0000FF, 0x0080FF, 0x80FFFF};
    PanelStartComment->show();
    PanelStartComment->raise();
    // Value 3 uses the last entry, ③ in light yellow, 2 an orange ② and 1 a red ①. Any other value
    // would index outside the tables, so it leaves the panel up with no number.
    if (value >= 1 && value <= 3) {
        LabelCountDown->setText(QString::fromUtf16(Marks[value - 1]));
        LabelCountDown->setStyleSheet(ColorStyle(Colors[value - 1]));
    } else {
        LabelCountDown->setText(QString());
    }
}

void TKanaHiroiPages::HideCountdown() {
    PanelStartComment->hide();
    // The caption is taken from the game, so the game must hold its row by the time the countdown
    // is hidden.
    PanelMondaiKind->SetCaption(Game::RowName(run_->Game().Row));
}

void TKanaHiroiPages::ShowPage(int ticks) {
    QImage& canvas = ImageBun->Canvas();
    {
        QPainter p(&canvas);
        run_->Game().PaintPage(p, canvas.size(), platform::FromTColor(color_));
    }
    ImageBun->update();
    // The maximum goes first, because QProgressBar ignores a value outside its range: with a
    // maximum of 100, setting 300 would change nothing. The bar then starts full.
    ProgressBarTime->setMaximum(ticks);
    ProgressBarTime->setValue(ticks);
}

void TKanaHiroiPages::ShowTicks(int ticksLeft) {
    // A negative count would be ignored by the bar and leave it at its last value; raised to 0, it
    // empties the bar.
    ProgressBarTime->setValue(std::max(0, ticksLeft));
}

void TKanaHiroiPages::ShowCell(int index) {
    QImage& canvas = ImageBun->Canvas();
    {
        QPainter p(&canvas);
        // Only this cell is painted, on top of what the canvas holds, so ShowPage must have drawn
        // the page at the same canvas size before.
        run_->Game().PaintCell(p, canvas.size(), platform::FromTColor(color_), index);
    }
    ImageBun->update();
}

}  // namespace exercises
