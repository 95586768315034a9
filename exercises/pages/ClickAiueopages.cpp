/*
 * Builds the course buttons and the play page for clicking kana in order, and implements the view
 * interface of the run. A left click on the picture goes from ClickWatcher through ImageDrawClick
 * to the run. Drawing goes through Paint, which renders the whole canvas from the game's present
 * state. BuildPages has to come first, since StartRun and Paint take their measures from widgets
 * made there.
 */
#include "exercises/pages/ClickAiueopages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <functional>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Labeltate.h"
#include "client/components/Panel.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"
#include "platform/MessageBox.h"

namespace exercises {

using namespace kit;

namespace {

// A press and release inside the picture is a click at the release point.
class ClickWatcher : public QObject {
public:
    // The target is also the parent, so Qt deletes the watcher together with the widget and the
    // caller need not keep the pointer.
    ClickWatcher(QWidget* target, std::function<void(QPoint)> onClick)
        : QObject(target), onClick_(std::move(onClick)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press of another button clears the flag: left down, right down, then a release
            // gives no click. The second press of a double click is a different event type, so a
            // double click counts once.
            down_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease && down_) {
            down_ = false;
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (w->rect().contains(p)) onClick_(p);
        }
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    std::function<void(QPoint)> onClick_;
    bool down_ = false;
};

}  // namespace

void TClickAiueoPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                  CClickAiueoRun* run) {
    form_ = form;
    run_ = run;
    color_ = pageColor;

    Label1 = MakeLabel(input, QStringLiteral("Label1"),
                       QStringLiteral("種類を選択し、スタートしてください。"), 20, 60, 884, 60, 40,
                       Qt::AlignCenter);
    const auto buttons =
        MakeSelectButtons(input, LevelSelect, QStringLiteral("LabelButtonLevel"),
                          {CClickAiueoGame::CourseName(1), CClickAiueoGame::CourseName(2)},
                          {92, 180, 360, 100, 380, 0, 100, 40});
    LabelButtonLevel1 = buttons[0];
    LabelButtonLevel2 = buttons[1];

    ImageDraw = new client::TImage(play, QStringLiteral("ImageDraw"));
    // The picture takes x 0 to 784 and the side panel the other 924 - 784 = 140, so the two fill
    // the page without overlapping.
    ImageDraw->setGeometry(0, 0, DrawWidth, 628);
    new ClickWatcher(ImageDraw, [this](QPoint p) { ImageDrawClick(p); });
    PanelComment = MakePanel(play, QStringLiteral("PanelComment"), QString(), DrawWidth, 0,
                             CommentWidth, 628, 0x400000);
    LabelTateComment = new client::TLabelTate(PanelComment);
    LabelTateComment->setObjectName(QStringLiteral("LabelTateComment"));
    LabelTateComment->SetColor(0x400000);
    LabelTateComment->SetFontColor(0xFFFFFF);
    LabelTateComment->SetFontHeight(42);
    LabelTateComment->SetHint(QStringLiteral("13,2"));
    LabelTateComment->SetCaption(
        QStringLiteral("順番に声を出して読みながら＃クリックしてください"));
    LabelTateComment->setGeometry(10, 20, CommentWidth - 20, 588);

    ImageMaru = new client::TImage(play, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(MakeClickAiueoCirclePicture(160));
    ImageMaru->setGeometry(0, 0, 160, 160);
    ImageMaru->hide();
    // This label stays hidden and serves as a measure: StartRun reads its width, Paint its font.
    LabelDefSize = MakeLabel(play, QStringLiteral("LabelDefSize"), QStringLiteral("あ"), 0, 0, 160,
                             160, 90, Qt::AlignCenter);
    LabelDefSize->hide();
}

void TClickAiueoPages::ShowChoices(int level) {
    LevelSelect.Select(CClickAiueoGame::ClampLevel(level));
}

int TClickAiueoPages::ReadChoices(int current) const {
    return CClickAiueoGame::ClampLevel(LevelSelect.Selected > 0 ? LevelSelect.Selected : current);
}

bool TClickAiueoPages::StartRun(int level) {
    // The run gets half the circles' diameter, here 160 / 2 = 80.
    return run_->Begin(level, ImageDraw->size(), LabelDefSize->width() / 2);
}

void TClickAiueoPages::ShowLayoutError() {
    platform::ShowMessageBox(form_,
                             QStringLiteral("画面が小さすぎるため、文字の丸を並べられません。\n"
                                            "画面を大きくしてから、もう一度スタートしてください。"),
                             QStringLiteral("エラー"), platform::MsgIcon::Error);
}

void TClickAiueoPages::ImageDrawClick(QPoint pos) {
    // While HideRow keeps the picture hidden, clicks do not reach the run.
    if (ImageDraw->isVisible()) run_->Click(pos);
}

void TClickAiueoPages::Paint() {
    QImage& canvas = ImageDraw->Canvas();
    {
        QPainter p(&canvas);
        // pixelSize() is -1 for a font set in points. The fallback gives the same size as the
        // label was built with: 160 * 9 / 16 = 90.
        const int fontHeight = LabelDefSize->font().pixelSize() > 0
                                   ? LabelDefSize->font().pixelSize()
                                   : LabelDefSize->height() * 9 / 16;
        run_->Game().Paint(p, canvas.size(), platform::FromTColor(color_), ImageMaru->Picture(),
                           fontHeight);
    }
    ImageDraw->update();
}

void TClickAiueoPages::HideRow() { ImageDraw->hide(); }

void TClickAiueoPages::ShowRow() {
    // Painting before showing keeps the previous row from flashing up.
    Paint();
    ImageDraw->show();
}

// The item number is not needed, because the full redraw follows the game's state, which must be
// up to date by now.
void TClickAiueoPages::EraseItem(int) { Paint(); }

void TClickAiueoPages::PlaySound(bool correct) { client::PlayResultSound(correct); }

}  // namespace exercises
