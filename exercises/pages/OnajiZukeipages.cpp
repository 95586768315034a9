/*
 * Lays out and drives an exercise in which one of up to five candidate figures has to be matched
 * with a model. BuildPages creates the widgets and wires clicks, presses and timers; it has to run
 * first, since the other methods use its widgets and the run pointer it stores. Clicks, keys and
 * timer ticks are passed to the run after a check that the play page is up. The run answers
 * through the IView methods, which set up a question, repaint or sweep the figures, lock the
 * candidates and show the verdict with one button to go on.
 */
#include "exercises/pages/OnajiZukeipages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <vector>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "client/content/Commonresource.h"
#include "exercises/core/FigurePaint.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;
using Palette = COnajiZukeiGame::Palette;

namespace {

// Slot i starts at SlotX0 + i * SlotStep, so slot 4 starts at 22 + 720 = 742 and ends at 902. The
// step leaves 20 pixels between neighbours; a larger figure needs a larger step.
constexpr int FigureSize = 160;
constexpr int SlotX0 = 22;
constexpr int SlotStep = 180;
constexpr int SlotY = 352;

// A press on a candidate shows it pressed until it is released.
class PressWatch : public QObject {
public:
    PressWatch(QObject* parent, std::function<void(bool down)> onPress)
        : QObject(parent), onPress_(std::move(onPress)) {}

protected:
    // The base filter returns false, so the image still receives the event and can report its
    // click. Buttons other than the left one pass through without a repaint.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                onPress_(event->type() == QEvent::MouseButtonPress);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onPress_;
};

// The background comes first in the arguments but second in the style text. Both are plain
// numbers, so swapping them at a call would still compile.
QString Css(uint32_t back, uint32_t text) {
    return QStringLiteral("color: %1; background: %2;").arg(Bgr(text).name(), Bgr(back).name());
}

}  // namespace

void TOnajiZukeiPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                  COnajiZukeiRun* run) {
    // The run is dereferenced below by AttachTimers and later by the handlers, so it must not be
    // null and has to outlive the connections made here.
    run_ = run;
    play_ = play;
    color_ = pageColor;

    Label1 =
        MakeLabel(input, QStringLiteral("Label1"),
                  QStringLiteral("レベルを選択し、スタートしてください。"), 46, 30, 832, 50, 40);
    FrameLevelSelect = new client::TFrame20Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move(46, 96);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 12, 180, 64, 0x800000, 40);
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"),
                             QStringLiteral("同じ図形を、クリックまたは数字で入力してください。"),
                             200, 12, 720, 64, 28);
    ImageMondai = new client::TImage(play, QStringLiteral("ImageMondai"));
    ImageMondai->setGeometry(382, 96, FigureSize, FigureSize);
    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 572, 96, 160, 160, 150,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelNGComment = MakeLabel(play, QStringLiteral("LabelNGComment"), QString(), 20, 136, 350, 80,
                               36, Qt::AlignCenter);
    LabelNGComment->hide();

    for (int i = 0; i < COnajiZukeiGame::SlotCount; ++i) {
        const int x = SlotX0 + i * SlotStep;
        auto* label = MakeLabel(play, QStringLiteral("LabelSel%1").arg(i + 1), QString(), x,
                                SlotY - 50, FigureSize, 44, 36, Qt::AlignCenter);
        LabelSel[static_cast<size_t>(i)] = label;
        auto* image = new client::TImage(play, QStringLiteral("ImageAns%1").arg(i + 1));
        image->setGeometry(x, SlotY, FigureSize, FigureSize);
        image->Tag = i;
        image->setCursor(Qt::PointingHandCursor);
        QObject::connect(image, &client::TImage::clicked, form, [this, i] { ImageAnsClick(i); });
        // The watch is a child of the form, which deletes it. Qt calls a filter before the
        // widget's own handler, so this repaint comes before whatever the image does with the same
        // press or release.
        image->installEventFilter(new PressWatch(form, [this, i](bool down) {
            // Once ShowAnswered has disabled the images, a press must not repaint a candidate over
            // the look the run gave it.
            if (!run_->Game().InUse(i) || !ImageAns[static_cast<size_t>(i)]->isEnabled()) return;
            PaintSlot(i, Palette::Question,
                      down ? COnajiZukeiGame::StylePressed
                           : (run_->Chosen() >= 0 ? COnajiZukeiGame::StyleChosen
                                                  : COnajiZukeiGame::StyleCandidate));
        }));
        ImageAns[static_cast<size_t>(i)] = image;
    }
    // The model glides over each candidate after the answer; drawn above them.
    ImageMove = new client::TImage(play, QStringLiteral("ImageMove"));
    ImageMove->setGeometry(ImageMondai->geometry());
    ImageMove->hide();

    LabelButtonNext = MakeButton(play, QStringLiteral("LabelButtonNext"),
                                 QStringLiteral("次の問題へ"), 322, 540, 280, 76, ButtonColor, 40);
    LabelButtonKekka = MakeButton(play, QStringLiteral("LabelButtonKekka"),
                                  QStringLiteral("結果を見る"), 322, 540, 280, 76, ButtonColor, 40);
    // Both buttons lie at the same place and lead to the same handler; ShowVerdict shows one and
    // hides the other.
    for (client::TLabelButton* b : {LabelButtonNext, LabelButtonKekka}) {
        QObject::connect(b, &client::TLabelButton::clicked, form,
                         [this] { LabelButtonNextClick(); });
        b->hide();
    }

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    TimerWait2 = MakeTimer(form, QStringLiteral("TimerWait2"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    QObject::connect(TimerWait2, &QTimer::timeout, form, [this] { TimerWait2Timer(); });
    // The run gets the timer pointers, so both timers must have been created before this call.
    run_->AttachTimers(TimerWait, TimerWait2);
}

void TOnajiZukeiPages::ShowLevel(int level) {
    // A level outside the range selects the nearest end: 0 becomes 1.
    FrameLevelSelect->SetSelect(std::clamp(level, 1, COnajiZukeiGame::LevelMax));
}

int TOnajiZukeiPages::ReadLevel(int current) const {
    return FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : current;
}

void TOnajiZukeiPages::TimerWaitTimer() {
    // Stopping first gives one tick for each start. A stop placed after SweepTick would cancel a
    // restart made inside it.
    TimerWait->stop();
    // isHidden looks at the page's own state, so a hidden parent window does not end the run. The
    // click and key handlers use isVisible, which needs the parents to be showing as well.
    if (play_->isHidden()) {
        run_->Stop();
        return;
    }
    run_->SweepTick();
}

void TOnajiZukeiPages::TimerWait2Timer() {
    TimerWait2->stop();
    if (play_->isHidden()) {
        run_->Stop();
        return;
    }
    run_->NextTick();
}

void TOnajiZukeiPages::LabelButtonNextClick() {
    if (play_->isVisible()) run_->Next();
}

void TOnajiZukeiPages::ImageAnsClick(int slot) {
    if (play_->isVisible()) run_->Answer(slot);
}

bool TOnajiZukeiPages::KeyMessage(QEvent* event) {
    // True means that the key was used. False is returned for the rest, including 1-5 while the
    // run is not accepting answers.
    if (event->type() != QEvent::KeyPress || !play_->isVisible()) return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (run_->Accepting() && k >= Qt::Key_1 && k <= Qt::Key_5) {
        // The key codes are consecutive, so Key_3 - Key_0 gives 3. AnswerKey takes this number
        // from 1 to 5, while a click passes Answer a slot counted from 0.
        run_->AnswerKey(k - Qt::Key_0);
        return true;
    }
    if (run_->Judged() && k == Qt::Key_Space) {
        run_->Next();
        return true;
    }
    return false;
}

void TOnajiZukeiPages::SetLabelColours(int slot, uint32_t back, uint32_t text) {
    LabelSel[static_cast<size_t>(slot)]->setStyleSheet(Css(back, text));
}

void TOnajiZukeiPages::ShowQuestion(int number) {
    const COnajiZukeiGame& g = run_->Game();
    // The view still carries the last answer's verdict, correction, marked label and disabled
    // images. All of that is reset here, or it would show through in the new question.
    LabelHantei->hide();
    LabelNGComment->hide();
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelComment->show();
    LabelButtonNext->hide();
    LabelButtonKekka->hide();
    for (int i = 0; i < COnajiZukeiGame::SlotCount; ++i) {
        SetLabelColours(i, color_, 0xFFFFFF);
        LabelSel[static_cast<size_t>(i)]->setText(g.SlotLabel(i));
        client::TImage* image = ImageAns[static_cast<size_t>(i)];
        image->setEnabled(g.InUse(i));
        image->setVisible(g.InUse(i));
        if (g.InUse(i)) PaintSlot(i, Palette::Question, COnajiZukeiGame::StyleCandidate);
    }
    // Slot -1 stands for the model. It is painted into ImageMove too, so the gliding copy already
    // has this question's figure when the sweep begins.
    PaintSlot(-1, Palette::Question, COnajiZukeiGame::StyleModel);
    ImageMove->hide();
}

void TOnajiZukeiPages::PaintSlot(int slot, Palette palette, int style) {
    const COnajiZukeiGame& g = run_->Game();
    if (slot >= 0 && !g.InUse(slot)) return;
    const COnajiZukeiGame::Figure& f = slot < 0 ? g.Model : g.Candidates[static_cast<size_t>(slot)];
    std::vector<client::TImage*> images;
    if (slot < 0)
        images = {ImageMondai, ImageMove};
    else
        images = {ImageAns[static_cast<size_t>(slot)]};
    for (client::TImage* image : images) {
        QImage& canvas = image->Canvas();
        // The canvas keeps its last picture, so it is cleared before the new figure is drawn.
        canvas.fill(Qt::black);
        {
            // The inner block ends the painter before update() asks for a redraw of the image.
            QPainter p(&canvas);
            g.PaintFigure(p, canvas.width(), canvas.height(), f, palette, style);
        }
        image->update();
    }
}

void TOnajiZukeiPages::ShowSweep(int slot, int frame) {
    if (slot < 0) {
        ImageMove->hide();
        return;
    }
    // The model, the candidates and the gliding copy are all children of the play page, so their
    // positions share one coordinate system.
    const QPoint at = COnajiZukeiGame::SweepPosition(
        ImageMondai->pos(), ImageAns[static_cast<size_t>(slot)]->pos(), frame);
    ImageMove->setGeometry(QRect(at, ImageMondai->size()));
    ImageMove->show();
    ImageMove->raise();
    // The copy is hidden within the same call on the last frame, which leaves the candidate
    // uncovered.
    if (frame >= COnajiZukeiGame::SweepFrames) ImageMove->hide();
}

void TOnajiZukeiPages::ShowAnswered() {
    LabelComment->hide();
    for (client::TImage* image : ImageAns) image->setEnabled(false);
}

void TOnajiZukeiPages::ShowVerdict(bool right, int rightSlot, bool last) {
    // The right place is marked after a right answer as well as after a wrong one.
    SetLabelColours(rightSlot, 0x00FFFF, 0x000000);
    LabelHantei->setText(right ? QStringLiteral("○") : QStringLiteral("×"));
    // Nothing hides the correction after a right answer; that relies on ShowQuestion having hidden
    // it.
    if (!right) {
        LabelNGComment->setText(
            QStringLiteral("正解は %1 でした。").arg(run_->Game().SlotLabel(rightSlot)));
        LabelNGComment->show();
    }
    LabelHantei->show();
    client::PlayResultSound(right);
    LabelButtonKekka->setVisible(last);
    LabelButtonNext->setVisible(!last);
}

}  // namespace exercises
