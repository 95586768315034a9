#pragma once
// Count the circles on the stand-alone trainer: circles flash up for a
// moment, then the user types how many there were.
#include "client/components/_framebase.h"
#include "client/content/Random.h"
#include "exercises/core/MaruKazoe.h"
#include "standalone/_formbaseplay.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;

namespace client {
class TFrame10Select;
class TFrameInputDigit;
class TImage;
class TPanel;
}  // namespace client

namespace holm {

class TFrameLevelNext;
class TPlayImage;

class TFormPlayMaruKazoe : public TFormBasePlay {
    Q_OBJECT
public:
    static constexpr int TrainingID = 2;
    static constexpr int MaxLevel = 10;

    explicit TFormPlayMaruKazoe(QWidget* owner);
    ~TFormPlayMaruKazoe() override;

    void BeginPlay() override;
    void OnFrameEvent(int tag) override;
    void TimerWaitTimer();
    // True when the key was taken care of (passed on or discarded).
    bool EditKotaeKeyPress(QKeyEvent* e);

    const exercises::CMaruKazoeGame& Game() const { return game_; }
    int Phase() const { return phase_; }
    int Speed = 1;

    QLabel* Label1;
    client::TFrame10Select* FrameLevelSelect;
    QLabel* Label2;
    client::TFrame10Select* FrameSpeedSelect;
    client::TPanel* PanelPlayTop;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* LabelDefSize;
    client::TPanel* PanelAnser;
    QLabel* Label3;
    QLineEdit* EditKotae;
    QLabel* LabelHantei;
    client::TFrameInputDigit* FrameInputDigit1;
    QLabel* LabelResult;
    TFrameLevelNext* FrameLevelNext;
    QTimer* TimerWait;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextQuestion();
    void Judge();
    void FinishPlay();
    void StorePlayMode();

    client::CRandomEx positions_;
    client::CRandomEx counts_;
    exercises::CMaruKazoeGame game_;
    int phase_ = 0;  // 0 showing, 1 judged, 2 pause before the next question
};

}  // namespace holm
