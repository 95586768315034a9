#pragma once
// The pages of the same-figure exercise, set up alike by the client's and the
// stand-alone trainer's form: the level page and the play page with the
// model, the five candidate places, the verdict and the next buttons.
#include <array>
#include <cstdint>

#include "exercises/core/OnajiZukei.h"
#include "exercises/run/OnajiZukeirun.h"

class QEvent;
class QLabel;
class QTimer;
class QWidget;

namespace client {
class TFrame20Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TOnajiZukeiPages : public COnajiZukeiRun::IView {
public:
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    COnajiZukeiRun* run);

    void ShowLevel(int level);
    int ReadLevel(int current) const;

    void TimerWaitTimer();
    void TimerWait2Timer();
    void LabelButtonNextClick();
    void ImageAnsClick(int slot);
    // Keys 1-5 before the answer, the space bar after it.
    bool KeyMessage(QEvent* event);

    QLabel* Label1;
    client::TFrame20Select* FrameLevelSelect;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    client::TImage* ImageMondai;
    client::TImage* ImageMove;
    std::array<QLabel*, COnajiZukeiGame::SlotCount> LabelSel{};
    std::array<client::TImage*, COnajiZukeiGame::SlotCount> ImageAns{};
    QLabel* LabelHantei;
    QLabel* LabelNGComment;
    client::TLabelButton* LabelButtonNext;
    client::TLabelButton* LabelButtonKekka;
    QTimer* TimerWait;
    QTimer* TimerWait2;

protected:
    void ShowQuestion(int number) override;
    void PaintSlot(int slot, COnajiZukeiGame::Palette palette, int style) override;
    void ShowSweep(int slot, int frame) override;
    void ShowAnswered() override;
    void ShowVerdict(bool right, int rightSlot, bool last) override;

private:
    void SetLabelColours(int slot, uint32_t back, uint32_t text);

    COnajiZukeiRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
