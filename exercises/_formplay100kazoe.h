#pragma once
// Count to one hundred: the numbers 1 to 100 come one by one at a chosen pace
// while the user counts aloud; each number adds a circle to a 10 x 10 board.
#include "client/components/Labelbuttonselect.h"
#include "exercises/_formbaseplay.h"
#include "exercises/core/Kazoe100.h"

class QLabel;

namespace client {

class TPlayImage;

class TFormPlay100Kazoe : public TFormBasePlay {
    Q_OBJECT
public:
    explicit TFormPlay100Kazoe(QWidget* owner);
    ~TFormPlay100Kazoe() override;

    void LabelButtonLevelMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void TimerWaitTimer();
    void LabelButtonNextClick(TLabelButton* sender);

    const exercises::C100KazoeBoard& Board() const { return board_; }
    int Phase() const { return phase_; }

    QLabel* Label5;
    TLabelButton* LabelButtonLevel[3];
    CLabelButtonSelect LevelSelect;

    TPanel* PanelPlayTop;
    QLabel* Label1;
    TPanel* PanelNextAction;
    QLabel* Label2;
    TLabelButton* LabelButtonNext[3];
    QLabel* LabelNumber;
    TPlayImage* ImagePlay;
    TImage* ImageMaru;

    QLabel* Label3;
    QTimer* TimerWait;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    exercises::C100KazoeBoard board_;
    int phase_ = 0;  // 0 counting, 1 finished
};

}  // namespace client
