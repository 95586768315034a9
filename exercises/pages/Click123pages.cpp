/*
 * Builds the level choice and the board of numbered circles, and turns touches on the board into
 * drawing and sound. BuildPages has to run first, because the other methods use the widgets and
 * the run it stores. BeginBoard hands the run the level, the board size and the reference diameter
 * and then paints. From there a touch goes through ImagePlayClick to the run, whose answer decides
 * what changes. The drawn board stays in ImagePlay's canvas, so a hit only needs one square
 * painted over.
 */
#include "exercises/pages/Click123pages.h"

#include <QLabel>
#include <QPainter>

#include "client/components/Image.h"
#include "client/components/_frame10select.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"

namespace exercises {

void TClick123Pages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                CClick123Run* run, int levelY, kit::TouchOn touchOn) {
    run_ = run;
    play_ = play;
    color_ = pageColor;
    Label1 = kit::MakeLabel(input, QStringLiteral("Label1"),
                            QStringLiteral("レベルを選択し、スタートしてください。"), 20, 60, 884,
                            60, 40, Qt::AlignCenter);
    FrameLevel = new client::TFrame10Select(input, QStringLiteral("FrameLevel"));
    FrameLevel->setAutoFillBackground(false);
    // The frame is centred once, here, so input must already have its final width.
    FrameLevel->move((input->width() - FrameLevel->width()) / 2, levelY);

    ImagePlay = new kit::TPlayImage(play, QStringLiteral("ImagePlay"), touchOn);
    ImagePlay->setGeometry(0, 0, play->width(), play->height());
    QObject::connect(ImagePlay, &kit::TPlayImage::clickedAt, form,
                     [this](QPoint p) { ImagePlayClick(p); });
    ImageMaru = new client::TImage(play, QStringLiteral("ImageMaru"));
    ImageMaru->SetPicture(MakeClick123CirclePicture(105));
    ImageMaru->setGeometry(0, 0, 105, 105);
    ImageMaru->hide();
    // Its width is the reference diameter of the circles.
    LabelDefSize = new QLabel(play);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setGeometry(0, 0, 100, 20);
    LabelDefSize->hide();
}

int TClick123Pages::ReadLevel(int current) const {
    return FrameLevel->Select.Selected > 0 ? FrameLevel->Select.Selected : current;
}

void TClick123Pages::BeginBoard(int level) {
    // A play page that has no size yet counts as 924 by 628, so the run is not asked to lay
    // circles out on an empty board.
    const int w = play_->width() > 0 ? play_->width() : 924;
    const int h = play_->height() > 0 ? play_->height() : 628;
    ImagePlay->setGeometry(0, 0, w, h);
    run_->Begin(level, w, h, LabelDefSize->width());
    DrawBoard();
}

void TClick123Pages::DrawBoard() {
    QImage& canvas = ImagePlay->Canvas();
    {
        QPainter p(&canvas);
        run_->Game().Paint(p, ImageMaru->Picture(), platform::FromTColor(color_));
    }
    ImagePlay->update();
}

void TClick123Pages::ImagePlayClick(QPoint pos) {
    if (play_->isHidden()) return;
    Click123Circle erased;
    switch (run_->Touch(pos, &erased)) {
        case CClick123Game::Touch::Hit: {
            {
                QPainter p(&ImagePlay->Canvas());
                // Page colour over the circle's bounding square removes it without a redraw of the
                // others.
                p.fillRect(QRect(erased.Left, erased.Top, erased.Diameter(), erased.Diameter()),
                           platform::FromTColor(color_));
            }
            ImagePlay->update();
            client::PlayResultSound(true);
            break;
        }
        // A wrong touch leaves the picture as it is and only sounds; None does neither.
        case CClick123Game::Touch::Wrong:
            client::PlayResultSound(false);
            break;
        case CClick123Game::Touch::None:
            break;
    }
}

}  // namespace exercises
