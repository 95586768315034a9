/*
 * Builds the level page and the play page of the next-figure exercise and connects clicks, keys
 * and the timer to the run. BuildPages must run before the other methods, which rely on its
 * widgets and on the stored run and play page. An answer reaches the run by a click on a candidate
 * or by a number key, and both arrive as a slot counted from 0. The run's view overrides then
 * repaint the figures and show the verdict. The figures themselves are drawn by the run's
 * generator into the canvases of the images.
 */
#include "exercises/pages/ZukeiNextpages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/content/Commonresource.h"
#include "exercises/core/FigurePaint.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;

namespace {

constexpr int FigureSize = 160;
constexpr int SlotX0 = 22;
constexpr int SlotStep = 180;
constexpr int RowY = 124;
// 160 pixels of figure plus 80 of arrow. The figures start at 22, 262 and 502, and the question
// mark takes the fourth place at 742.
constexpr int RowStep = 240;  // a figure and its arrow
constexpr int SlotY = 348;

// Left presses and releases on a candidate, before its click.
class PressWatch : public QObject {
public:
    // The parent owns the filter. The callback gets true for a press and false for a release, and
    // whatever it captures must outlive the filter.
    PressWatch(QObject* parent, std::function<void(bool down)> onPress)
        : QObject(parent), onPress_(std::move(onPress)) {}

protected:
    // Returning the base result, which is false, lets the image handle the event as well.
    // Swallowing it here would keep the image from seeing the press and release that make up its
    // click.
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

// Builds a style sheet from two colour numbers that have red in the low byte. Bgr turns them into
// Qt colours, whose names are in the usual order: 0x00FFFF becomes #ffff00, yellow.
QString Css(uint32_t back, uint32_t text) {
    return QStringLiteral("color: %1; background: %2;").arg(Bgr(text).name(), Bgr(back).name());
}

// Clears the canvas to black first, so nothing of the previous figure shows through. The callback
// is run before this returns and is not kept, so it may capture local values. The painter ends
// with the inner block, before the image is asked to redraw.
void Paint(client::TImage* image, const std::function<void(QPainter&, int, int)>& draw) {
    QImage& canvas = image->Canvas();
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, canvas.width(), canvas.height());
    }
    image->update();
}

}  // namespace

void TZukeiNextPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                 CZukeiNextRun* run) {
    run_ = run;
    play_ = play;
    color_ = pageColor;

    Label1 =
        MakeLabel(input, QStringLiteral("Label1"),
                  QStringLiteral("レベルを選択し、スタートしてください。"), 46, 30, 832, 50, 40);
    QStringList levels;
    for (int i = 1; i <= CZukeiNextBase::LevelMax; ++i) levels << QStringLiteral("レベル%1").arg(i);
    MakeSelectButtons(input, LevelSelect, QStringLiteral("LabelButton"), levels,
                      {46, 100, 200, 80, 208, 96, 4, 40});
    LevelSelect.Select(1);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 10, 12, 180, 64, 0x800000, 40);
    LabelMark = MakeLabel(play, QStringLiteral("LabelMark"), QStringLiteral("？"), 204, 12, 48, 64,
                          44, Qt::AlignCenter);
    LabelMark->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"),
                             QStringLiteral("の図形は、どうなりますか？"), 252, 12, 660, 64, 36);
    LabelGuide = MakeLabel(play, QStringLiteral("LabelGuide"),
                           QStringLiteral("図形をクリックまたは、数字で入力してください。"), 204,
                           76, 708, 40, 28);

    // The row's figures, arrows and question mark are children of this panel, so their y is 0 and
    // RowY appears only here. Moving or hiding the panel takes the whole row with it.
    PanelMondai = MakePanel(play, QStringLiteral("PanelMondai"), QString(), 0, RowY, 924,
                            FigureSize, pageColor);
    for (int k = 0; k < 3; ++k) {
        const int x = SlotX0 + k * RowStep;
        auto* image = new client::TImage(PanelMondai, QStringLiteral("ImageMondai%1").arg(k + 1));
        image->setGeometry(x, 0, FigureSize, FigureSize);
        ImageMondai[static_cast<size_t>(k)] = image;
        LabelArrow[static_cast<size_t>(k)] =
            MakeLabel(PanelMondai, QStringLiteral("LabelArrow%1").arg(k + 1), QStringLiteral("⇒"),
                      x + FigureSize, 0, 80, FigureSize, 56, Qt::AlignCenter);
    }
    LabelHatena = MakeLabel(PanelMondai, QStringLiteral("LabelHatena"), QStringLiteral("？"),
                            SlotX0 + 3 * RowStep, 0, FigureSize, FigureSize, 140, Qt::AlignCenter);
    LabelHatena->setStyleSheet(QStringLiteral("color: red; background: transparent;"));

    for (int i = 0; i < CZukeiNextBase::SlotCount; ++i) {
        const int x = SlotX0 + i * SlotStep;
        // 0xFF11 is the full-width digit 1, so slot 0 is labelled １ and slot 4 ５, matching the
        // number keys. The label starts 48 pixels above the candidate and is 44 high, leaving a
        // gap of 4.
        LabelSel[static_cast<size_t>(i)] =
            MakeLabel(play, QStringLiteral("LabelSel%1").arg(i + 1), QString(QChar(0xFF11 + i)), x,
                      SlotY - 48, FigureSize, 44, 36, Qt::AlignCenter);
        auto* image = new client::TImage(play, QStringLiteral("ImageAns%1").arg(i + 1));
        image->setGeometry(x, SlotY, FigureSize, FigureSize);
        // The tag counts from 1 like the label, but the handlers below capture the slot counted
        // from 0.
        image->Tag = i + 1;
        image->setCursor(Qt::PointingHandCursor);
        QObject::connect(image, &client::TImage::clicked, form, [this, i] { ImageAnsClick(i); });
        // Press and release are reported to the run separately from the answer, which is given by
        // the click alone. The slot is captured by value, since the loop variable is gone when the
        // event arrives.
        image->installEventFilter(new PressWatch(form, [this, i](bool down) {
            if (play_->isVisible()) run_->Press(i, down);
        }));
        ImageAns[static_cast<size_t>(i)] = image;
    }

    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 22, 516, 120, 104, 96,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelNGComment = MakeLabel(play, QStringLiteral("LabelNGComment"), QString(), 150, 530, 430, 76,
                               36, Qt::AlignCenter);
    LabelNGComment->hide();
    LabelButtonNext = MakeButton(play, QStringLiteral("LabelButtonNext"),
                                 QStringLiteral("次の問題へ"), 602, 530, 300, 76, ButtonColor, 40);
    LabelButtonKekka = MakeButton(play, QStringLiteral("LabelButtonKekka"),
                                  QStringLiteral("結果を見る"), 602, 530, 300, 76, ButtonColor, 40);
    // Both buttons occupy the same rectangle and do the same thing, so only one may be visible at
    // a time. ShowVerdict picks it.
    for (client::TLabelButton* b : {LabelButtonNext, LabelButtonKekka}) {
        QObject::connect(b, &client::TLabelButton::clicked, form,
                         [this] { LabelButtonNextClick(); });
        b->hide();
    }

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
}

// A level outside the range is brought to the nearest end, so 0 selects level 1.
void TZukeiNextPages::ShowLevel(int level) {
    LevelSelect.Select(std::clamp(level, 1, CZukeiNextBase::LevelMax));
}

// Without a selection the caller's current level is kept.
int TZukeiNextPages::ReadLevel(int current) const {
    return LevelSelect.Selected > 0 ? LevelSelect.Selected : current;
}

void TZukeiNextPages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

void TZukeiNextPages::LabelButtonNextClick() {
    if (play_->isVisible()) run_->Next();
}

void TZukeiNextPages::ImageAnsClick(int slot) {
    if (play_->isVisible()) run_->Answer(slot);
}

// Returns true only if the key was used, so the caller can let other keys go on. Keys do nothing
// while the play page is not visible.
bool TZukeiNextPages::KeyMessage(QEvent* event) {
    if (event->type() != QEvent::KeyPress || !play_->isVisible()) return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    // The key codes for the digits are consecutive, so the difference gives the slot: key 3
    // becomes slot 2.
    if (run_->Accepting() && k >= Qt::Key_1 && k <= Qt::Key_5) {
        run_->Answer(k - Qt::Key_1);
        return true;
    }
    if (run_->Judged() && k == Qt::Key_Space) {
        run_->Next();
        return true;
    }
    return false;
}

// The slot is used directly as an index and must lie between 0 and SlotCount - 1.
void TZukeiNextPages::SetLabelColours(int slot, uint32_t back, uint32_t text) {
    LabelSel[static_cast<size_t>(slot)]->setStyleSheet(Css(back, text));
}

// The run must already have its generator with the new question, because the figures are drawn
// from it during this call. Repainting the candidates with the normal frame and resetting their
// labels removes the marks of the previous verdict.
void TZukeiNextPages::ShowQuestion(int number) {
    const CZukeiNextBase* g = run_->Generator();
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", number));
    LabelComment->show();
    for (int k = 0; k < 3; ++k)
        Paint(ImageMondai[static_cast<size_t>(k)], [g, k, this](QPainter& p, int w, int h) {
            g->DrawQuestion(p, w, h, Bgr(color_), k);
        });
    for (int i = 0; i < CZukeiNextBase::SlotCount; ++i) {
        PaintCandidate(i, CZukeiNextRun::FrameCandidate);
        SetLabelColours(i, color_, 0xFFFFFF);
    }
    LabelHantei->hide();
    LabelNGComment->hide();
    LabelButtonNext->hide();
    LabelButtonKekka->hide();
    PanelMondai->show();
}

// The frame is part of the picture, so changing its colour means drawing the whole candidate
// again. Without a generator or with a slot out of range the old picture stays.
void TZukeiNextPages::PaintCandidate(int slot, uint32_t frame) {
    const CZukeiNextBase* g = run_->Generator();
    if (!g || slot < 0 || slot >= CZukeiNextBase::SlotCount) return;
    Paint(ImageAns[static_cast<size_t>(slot)], [g, slot, frame](QPainter& p, int w, int h) {
        g->DrawCandidate(p, w, h, Bgr(frame), slot);
    });
}

// Marks the label of the right slot in yellow, whichever slot was answered. The text counts from
// 1: a wrong answer with the right one in slot 2 names number 3.
void TZukeiNextPages::ShowVerdict(bool right, int answerSlot, bool last) {
    SetLabelColours(answerSlot, 0x00FFFF, 0x000000);
    LabelHantei->setText(right ? QStringLiteral("○") : QStringLiteral("×"));
    LabelNGComment->setText(right ? QStringLiteral("正解です")
                                  : QString::asprintf("正解は %d でした。", answerSlot + 1));
    LabelNGComment->show();
    LabelHantei->show();
    client::PlayResultSound(right);
    // Exactly one of the two overlapping buttons appears: the one for the results after the last
    // question, otherwise the one for the next question.
    LabelButtonKekka->setVisible(last);
    LabelButtonNext->setVisible(!last);
}

}  // namespace exercises
