/*
 * Builds the widgets of a counting exercise on the input, play and output pages and serves as the
 * view through which the run draws. TimerWait drives the run: its timeouts are passed with the run
 * to TimerWaitStep, and the run calls back ClearBoard and ShowNumber to change the number and the
 * board. The widget pointers have no value until BuildPages has run, so it must come before the
 * other calls.
 */
#include "exercises/pages/Kazoe100pages.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"

namespace exercises {

using namespace kit;

void T100KazoePages::BuildPages(QWidget* form, QWidget* input, QWidget* play, QWidget* output,
                                uint32_t pageColor, C100KazoeRun* run, int speedY,
                                int numberWidth) {
    run_ = run;
    play_ = play;
    color_ = pageColor;
    const int w = play->width();
    const int h = play->height();

    // Conditions page: three speed buttons that act as radio buttons.
    Label5 = MakeLabel(input, QStringLiteral("Label5"),
                       QStringLiteral("表示速度を選択し、スタートして下さい。"), 20, 80, 884, 60,
                       40, Qt::AlignCenter);
    QStringList names;
    for (int s = 1; s <= C100KazoeBoard::SpeedMax; ++s) names << C100KazoeBoard::SpeedName(s);
    const auto buttons = MakeSelectButtons(input, LevelSelect, QStringLiteral("LabelButtonLevel"),
                                           names, {102, speedY, 220, 100, 250, 0, 100, 44});
    // LabelButtonLevel holds three pointers while the names come from SpeedMax, so the array, this
    // bound and SpeedMax must change together.
    for (int i = 0; i < 3; ++i) LabelButtonLevel[i] = buttons[static_cast<size_t>(i)];

    // Play page: the bar, the number in the left column, the board.
    PanelPlayTop =
        MakePanel(play, QStringLiteral("PanelPlayTop"), QString(), 0, 0, w, TopBarHeight, 0x400000);
    Label1 = MakeLabel(PanelPlayTop, QStringLiteral("Label1"),
                       QStringLiteral("声を出して数えましょう。"), 20, 0, 884, TopBarHeight, 40,
                       Qt::AlignCenter);
    LabelNumber = MakeLabel(play, QStringLiteral("LabelNumber"), QString(), 0, TopBarHeight,
                            numberWidth, h - TopBarHeight, 120, Qt::AlignCenter);
    ImagePlay = new TPlayImage(play, QStringLiteral("ImagePlay"));
    ImagePlay->setGeometry(numberWidth, TopBarHeight, w - numberWidth, h - TopBarHeight);
    // ImageMaru stays hidden: it only holds the circle picture that ShowNumber hands to
    // PaintCircle.
    ImageMaru = new client::TImage(play, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(Make100KazoeCirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();

    // Result page: only the closing sentence.
    Label3 = MakeLabel(output, QStringLiteral("Label3"),
                       QStringLiteral("お疲れ様。100まで数え終わりました。"), 20, 180, 884, 120, 48,
                       Qt::AlignCenter);

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
}

void T100KazoePages::ShowSpeed(int speed) { LevelSelect.Select(C100KazoeBoard::ClampSpeed(speed)); }

// Selected above 0 means a button is chosen; otherwise the caller's value comes back, so a form
// can pass the speed it already has.
int T100KazoePages::ReadSpeed(int current) const {
    return LevelSelect.Selected > 0 ? LevelSelect.Selected : current;
}

void T100KazoePages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

QSize T100KazoePages::BoardSize() const { return ImagePlay->size(); }

void T100KazoePages::ClearBoard() {
    LabelNumber->clear();
    ImagePlay->Canvas().fill(platform::FromTColor(color_));
    ImagePlay->update();
}

// Adds what PaintCircle draws for k without clearing the canvas, so after 1, 2 and 3 the marks of
// all three stand together until ClearBoard fills it with the page colour. The inner block ends
// the painter before the update is requested.
void T100KazoePages::ShowNumber(int k) {
    LabelNumber->setText(QString::number(k));
    {
        QPainter p(&ImagePlay->Canvas());
        run_->Board().PaintCircle(p, k, ImageMaru->Picture());
    }
    ImagePlay->update();
}

}  // namespace exercises
