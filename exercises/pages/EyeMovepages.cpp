/*
 * Builds the speed choice with the contact-lens warning, the jumping circle and the closing words,
 * and connects the drill's timer to its run. BuildPages makes the timer and attaches it to the
 * run, so it must precede all use of the run from here. On a timeout the run gets a tick, or is
 * ended if the play page has been hidden. Through the view overrides the run can ask for the
 * form's and the circle's size and place the circle.
 */
#include "exercises/pages/EyeMovepages.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QTimer>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;

void TEyeMovePages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t,
                               CEyeMoveRun* run) {
    form_ = form;
    play_ = play;
    run_ = run;

    Label1 = MakeLabel(input, QStringLiteral("Label1"), QStringLiteral("目の動きの練習をします。"),
                       20, 20, 884, 56, 40, Qt::AlignCenter);
    Label2 = MakeLabel(input, QStringLiteral("Label2"),
                       QStringLiteral("速度を選択し、スタートしてください。"), 20, 80, 884, 56, 40,
                       Qt::AlignCenter);
    QStringList names;
    for (int s = 1; s <= CEyeMoveGame::SpeedMax; ++s) names << CEyeMoveGame::SpeedName(s);
    const auto buttons = MakeSelectButtons(input, SpeedSelect, QStringLiteral("LabelButtonLevel"),
                                           names, {92, 150, 220, 100, 250, 0, 100, 44});
    // Three buttons are copied, so SpeedMax must be at least 3; a further speed would also need a
    // longer LabelButtonLevel.
    for (int i = 0; i < 3; ++i) LabelButtonLevel[i] = buttons[static_cast<size_t>(i)];
    Memo1 = MakeWarningMemo(input, QStringLiteral("Memo1"));

    ImageMaru = new client::TImage(play, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(MakeEyeMoveCirclePicture(60));
    ImageMaru->SetStretch(true);
    ImageMaru->setGeometry(CEyeMoveGame::Inset, CEyeMoveGame::Inset, 60, 60);
    ImageMaru->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
}

QPlainTextEdit* TEyeMovePages::MakeWarningMemo(QWidget* page, const QString& name) {
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setContextMenuPolicy(Qt::NoContextMenu);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no scroll bars, text that outgrows the 760 by 190 box would be cut off with nothing to
    // show it.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFont(PageFont(40));
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: black; background: white; }"));
    memo->setPlainText(
        QStringLiteral(" （注意）\n  コンタクトレンズを装着している方は、\n"
                       "  はずして下さい。"));
    memo->setGeometry(82, 266, 760, 190);
    return memo;
}

void TEyeMovePages::BuildResultText(QWidget* output, int y) {
    LabelEnd = MakeLabel(output, QStringLiteral("LabelEnd"),
                         QStringLiteral("目の動きの練習が終わりました。"), 20, y, 884, 80, 48,
                         Qt::AlignCenter);
}

void TEyeMovePages::ShowChoices(int speed) { SpeedSelect.Select(CEyeMoveGame::ClampSpeed(speed)); }

int TEyeMovePages::ReadChoices(int current) const {
    return CEyeMoveGame::ClampSpeed(SpeedSelect.Selected > 0 ? SpeedSelect.Selected : current);
}

void TEyeMovePages::TimerWaitTimer() {
    // Stopped before the tick, so that a restart made inside Tick() stays in force; stopping
    // afterwards would cancel it.
    TimerWait->stop();
    if (play_->isHidden()) {  // the run has been left
        EndRun();
        return;
    }
    run_->Tick();
}

void TEyeMovePages::EndRun() {
    // The run stops first, so that no later tick brings the circle back through MoveCircle.
    run_->Stop();
    ImageMaru->hide();
}

QSize TEyeMovePages::FormSize() const { return form_->size(); }

QSize TEyeMovePages::CircleSize() const { return ImageMaru->size(); }

void TEyeMovePages::MoveCircle(QPoint topLeft) {
    // The circle is moved before it is shown, so it does not appear for a moment at its old place.
    ImageMaru->move(topLeft);
    ImageMaru->show();
    ImageMaru->raise();
}

QImage MakeEyeMoveCirclePicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The bright spot sits up and left of the middle: for size 60 at (21.6, 19.2), fading out over
    // a radius of 36.
    QRadialGradient g(QPointF(size * 0.36, size * 0.32), size * 0.6);
    g.setColorAt(0.0, QColor(255, 230, 200));
    g.setColorAt(0.45, QColor(250, 90, 40));
    g.setColorAt(1.0, QColor(170, 30, 10));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // One pixel is left free on each side so the smoothed edge is not clipped.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return img;
}

}  // namespace exercises
