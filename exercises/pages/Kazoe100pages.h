#pragma once
// The pages of Count to one hundred, set up alike by the client's and the
// stand-alone trainer's form: the three speeds, the play page with the
// number and the board, and the closing sentence of the result page.
#include <QSize>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/kit/Playimage.h"
#include "exercises/run/Kazoe100run.h"

class QLabel;
class QTimer;
class QWidget;

namespace client {
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class T100KazoePages : public C100KazoeRun::IView {
public:
    static constexpr int TopBarHeight = 80;

    virtual ~T100KazoePages() = default;

    // The speed buttons stand at speedY; the number's column is numberWidth wide.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, QWidget* output,
                    uint32_t pageColor, C100KazoeRun* run, int speedY, int numberWidth);
    void ShowSpeed(int speed);
    // The speed chosen, or current when none is.
    int ReadSpeed(int current) const;

    void TimerWaitTimer();

    const C100KazoeBoard& Board() const { return run_->Board(); }
    int Phase() const { return run_->Phase(); }

    QLabel* Label5;
    client::TLabelButton* LabelButtonLevel[3];
    client::CLabelButtonSelect LevelSelect;
    client::TPanel* PanelPlayTop;
    QLabel* Label1;
    QLabel* LabelNumber;
    kit::TPlayImage* ImagePlay;
    client::TImage* ImageMaru;
    QLabel* Label3;
    QTimer* TimerWait;

protected:
    // C100KazoeRun::IView
    QSize BoardSize() const override;
    void ClearBoard() override;
    void ShowNumber(int k) override;

private:
    C100KazoeRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
