#pragma once
// Count to one hundred on the stand-alone trainer: the numbers come one after
// another at the chosen pace and fill a 10 x 10 board; nothing is scored.
#include "client/components/Labelbuttonselect.h"
#include "exercises/core/Kazoe100.h"
#include "standalone/_formbaseplay.h"

class QLabel;
class QTimer;

namespace client {
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TPlayImage;

class TFormPlay100Kazoe : public TFormBasePlay {
    Q_OBJECT
public:
    static constexpr int Numbers = exercises::C100KazoeBoard::Numbers;

    explicit TFormPlay100Kazoe(QWidget* owner);
    ~TFormPlay100Kazoe() override;

    // Level holds the chosen speed (1 ゆっくり, 2 普通, 3 速く).
    void BeginPlay() override;
    void TimerWaitTimer();

    const exercises::C100KazoeBoard& Board() const { return board_; }
    int Phase() const { return phase_; }

    QLabel* Label5;
    client::TLabelButton* LabelButtonLevel[3];
    client::CLabelButtonSelect LevelSelect;
    client::TPanel* PanelPlayTop;
    QLabel* Label1;
    QLabel* LabelNumber;
    TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* Label3;
    QTimer* TimerWait;

private:
    void NextQuestion();
    void FinishPlay();
    void StorePlayMode();

    exercises::C100KazoeBoard board_;
    int phase_ = 0;  // 0 counting, 1 finished
};

}  // namespace holm
