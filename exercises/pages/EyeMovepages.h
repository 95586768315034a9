#pragma once
// The pages of the eye-movement drill, set up alike by the client's and the
// stand-alone trainer's form: the speed buttons with the warning for wearers
// of contact lenses, the play page with the circle, and the closing words.
#include <QPoint>
#include <QSize>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/EyeMoverun.h"

class QImage;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace client {
class TImage;
class TLabelButton;
}  // namespace client

namespace exercises {

class TEyeMovePages : public CEyeMoveRun::IView {
public:
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CEyeMoveRun* run);
    // The read-only contact-lens warning, where the conditions page has it.
    static QPlainTextEdit* MakeWarningMemo(QWidget* page, const QString& name);
    // "目の動きの練習が終わりました。" on the result page at height y.
    void BuildResultText(QWidget* output, int y);

    void ShowChoices(int speed);
    int ReadChoices(int current) const;

    void TimerWaitTimer();
    // The run is over or left: the timer stops and the circle goes.
    void EndRun();

    // Conditions page.
    QLabel* Label1;
    QLabel* Label2;
    client::TLabelButton* LabelButtonLevel[3];
    client::CLabelButtonSelect SpeedSelect;
    QPlainTextEdit* Memo1;
    // Play page.
    client::TImage* ImageMaru;
    QTimer* TimerWait;
    // Result page.
    QLabel* LabelEnd;

protected:
    // CEyeMoveRun::IView
    QSize FormSize() const override;
    QSize CircleSize() const override;
    void MoveCircle(QPoint topLeft) override;

private:
    QWidget* form_ = nullptr;
    QWidget* play_ = nullptr;
    CEyeMoveRun* run_ = nullptr;
};

// The circle that jumps (our own drawing).
QImage MakeEyeMoveCirclePicture(int size = 60);

}  // namespace exercises
