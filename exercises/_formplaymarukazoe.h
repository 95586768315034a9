#pragma once
// Count the circles: circles flash up for a moment, then the user types how many there were.
#include "exercises/_formbaseplay.h"
#include "exercises/core/MaruKazoe.h"

class QLabel;
class QLineEdit;
class QKeyEvent;

namespace client {

class TFrame10Select;
class TFrameInputDigit;
class TPlayImage;

class TFormPlayMaruKazoe : public TFormBasePlay {
    Q_OBJECT
public:
    explicit TFormPlayMaruKazoe(QWidget* owner);
    ~TFormPlayMaruKazoe() override;

    void TimerWaitTimer();
    // True when the key was taken care of (passed on or discarded).
    bool EditKotaeKeyPress(QKeyEvent* e);

    const exercises::CMaruKazoeGame& Game() const { return game_; }
    int Phase() const { return phase_; }

    QLabel* Label1;
    TFrame10Select* FrameLevelSelect;
    QLabel* Label2;
    TFrame10Select* FrameSpeedSelect;

    TPanel* PanelPlayTop;
    TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    TPlayImage* ImagePlay;
    TImage* ImageMaru;
    QLabel* LabelDefSize;
    TPanel* PanelAnser;
    QLabel* Label3;
    QLineEdit* EditKotae;
    QLabel* LabelHantei;
    TFrameInputDigit* FrameInputDigit1;
    QTimer* TimerWait;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Judge();

    CRandomEx positions_;
    CRandomEx counts_;
    exercises::CMaruKazoeGame game_;
    int phase_ = 0;  // 0 showing, 1 judged
};

}  // namespace client
