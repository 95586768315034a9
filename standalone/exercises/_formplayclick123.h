#pragma once
// Click 1-2-3 on the stand-alone trainer: touch the numbered circles in
// ascending order, as fast as possible; the time is saved.
#include "client/components/_framebase.h"
#include "client/content/Random.h"
#include "exercises/core/Click123.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace client {
class TFrame10Select;
class TImage;
}  // namespace client

namespace holm {

class TFrameLevelNext;
class TPlayImage;

class TFormPlayClick123 : public TFormBasePlay {
    Q_OBJECT
public:
    static constexpr int TrainingID = 1;
    static constexpr int MaxLevel = 10;

    explicit TFormPlayClick123(QWidget* owner);
    ~TFormPlayClick123() override;

    void BeginPlay() override;
    void OnFrameEvent(int tag) override;
    void ImagePlayClick(QPoint pos);
    void DrawBoard();

    const exercises::CClick123Game& Game() const { return game_; }
    uint32_t LastElapsedMs() const { return lastElapsed_; }

    QLabel* Label1;
    client::TFrame10Select* FrameLevel;
    TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* LabelDefSize;
    QLabel* LabelResultTime;
    TFrameLevelNext* FrameLevelNext;

private:
    void FinishPlay();
    void StorePlayMode();

    client::CRandomEx positions_;
    client::CRandomEx sizes_;
    exercises::CClick123Game game_;
    uint32_t lastElapsed_ = 0;
};

}  // namespace holm
