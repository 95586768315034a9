#pragma once
// The pages of the next-figure exercise, set up alike by the client's and the
// stand-alone trainer's form: the level page and the play page with the row
// of three figures, the five candidates, the verdict and the next buttons.
#include <array>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/core/ZukeiNext.h"
#include "exercises/run/ZukeiNextrun.h"

class QEvent;
class QLabel;
class QTimer;
class QWidget;

namespace client {
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TZukeiNextPages : public CZukeiNextRun::IView {
public:
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CZukeiNextRun* run);

    void ShowLevel(int level);
    int ReadLevel(int current) const;

    void TimerWaitTimer();
    void LabelButtonNextClick();
    void ImageAnsClick(int slot);
    // Keys 1-5 while answers are taken, the space bar after the verdict.
    bool KeyMessage(QEvent* event);

    QLabel* Label1;
    client::CLabelButtonSelect LevelSelect;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelMark;
    QLabel* LabelComment;
    QLabel* LabelGuide;
    client::TPanel* PanelMondai;
    std::array<client::TImage*, 3> ImageMondai{};
    std::array<QLabel*, 3> LabelArrow{};
    QLabel* LabelHatena;
    std::array<QLabel*, CZukeiNextBase::SlotCount> LabelSel{};
    std::array<client::TImage*, CZukeiNextBase::SlotCount> ImageAns{};
    QLabel* LabelHantei;
    QLabel* LabelNGComment;
    client::TLabelButton* LabelButtonNext;
    client::TLabelButton* LabelButtonKekka;
    QTimer* TimerWait;

protected:
    void ShowQuestion(int number) override;
    void PaintCandidate(int slot, uint32_t frame) override;
    void ShowVerdict(bool right, int answerSlot, bool last) override;

private:
    void SetLabelColours(int slot, uint32_t back, uint32_t text);

    CZukeiNextRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
