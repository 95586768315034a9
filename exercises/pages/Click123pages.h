#pragma once
// The pages of Click 1-2-3, set up alike by the client's and the stand-alone
// trainer's form: the level choice, and the board of numbered circles that
// are touched in order.
#include <QPoint>
#include <cstdint>

#include "exercises/kit/Playimage.h"
#include "exercises/run/Click123run.h"

class QLabel;
class QWidget;

namespace client {
class TFrame10Select;
class TImage;
}  // namespace client

namespace exercises {

class TClick123Pages {
public:
    virtual ~TClick123Pages() = default;

    // The level frame stands at height levelY of the conditions page.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CClick123Run* run, int levelY, kit::TouchOn touchOn);
    // The level chosen, or current when none is.
    int ReadLevel(int current) const;
    // Lays out the level's circles over the whole play page and draws them.
    void BeginBoard(int level);
    // Draws the circles still due onto ImagePlay.
    void DrawBoard();
    void ImagePlayClick(QPoint pos);

    const CClick123Game& Game() const { return run_->Game(); }

    QLabel* Label1;
    client::TFrame10Select* FrameLevel;
    kit::TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* LabelDefSize;

private:
    CClick123Run* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
