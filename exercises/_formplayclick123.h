#pragma once
// Click 1-2-3: touch the numbered circles in ascending order, as fast as possible.
#include <QImage>

#include "exercises/_formbaseplay.h"
#include "exercises/core/Click123.h"

class QLabel;

namespace client {

class TFrame10Select;
class TPlayImage;

class TFormPlayClick123 : public TFormBasePlay {
    Q_OBJECT
public:
    explicit TFormPlayClick123(QWidget* owner);
    ~TFormPlayClick123() override;

    void ImagePlayClick(QPoint pos);
    // Draws the circles still due onto ImagePlay.
    void DrawBoard();

    const exercises::CClick123Game& Game() const { return game_; }

    QLabel* Label1;
    TFrame10Select* FrameLevel;
    TPlayImage* ImagePlay;
    TImage* ImageMaru;
    QLabel* LabelDefSize;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeforeLevelPage() override;
    void BeginPlay() override;
    void FinishResult() override;

private:
    CRandomEx positions_;
    CRandomEx sizes_;
    exercises::CClick123Game game_;
};

}  // namespace client
