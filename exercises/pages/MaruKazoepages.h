#pragma once
// The pages of Count the circles, set up alike by the client's and the
// stand-alone trainer's form: level and speed, and the play page with the
// bar, the circles and the answer panel with its digit pad.
#include <QSize>
#include <cstdint>

#include "exercises/kit/Playimage.h"
#include "exercises/run/MaruKazoerun.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QObject;
class QTimer;
class QWidget;

namespace client {
class TFrame10Select;
class TFrameInputDigit;
class TImage;
class TPanel;
}  // namespace client

namespace exercises {

class TMaruKazoePages : public CMaruKazoeRun::IView {
public:
    virtual ~TMaruKazoePages() = default;

    // The speed's caption stands at speedY - 64 and its frame at speedY.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CMaruKazoeRun* run, int speedY);
    void ShowChoices(int level, int speed);
    int ReadLevel(int current) const;
    int ReadSpeed(int current) const;

    void TimerWaitTimer();
    // True when the key was taken care of (passed on or discarded).
    bool EditKotaeKeyPress(QKeyEvent* e);
    // The answer edit's keys, for the form's event filter; true when taken.
    bool AnswerEvent(QObject* watched, QEvent* event);

    const CMaruKazoeGame& Game() const { return run_->Game(); }
    // 0 while the circles or the question are up, 1 judged, 2 the pause.
    int Phase() const;

    QLabel* Label1;
    client::TFrame10Select* FrameLevelSelect;
    QLabel* Label2;
    client::TFrame10Select* FrameSpeedSelect;
    client::TPanel* PanelPlayTop;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    kit::TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* LabelDefSize;
    client::TPanel* PanelAnser;
    QLabel* Label3;
    QLineEdit* EditKotae;
    QLabel* LabelHantei;
    client::TFrameInputDigit* FrameInputDigit1;
    QTimer* TimerWait;

protected:
    // CMaruKazoeRun::IView
    QSize BoardSize() const override;
    int ReferenceWidth() const override;
    void ShowCircles(int number) override;
    void AskCount() override;
    void ShowJudgement(bool right, int number) override;
    void HideQuestion() override;

private:
    CMaruKazoeRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
