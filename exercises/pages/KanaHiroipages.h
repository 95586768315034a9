#pragma once
// The pages of the kana-picking exercise, set up alike by the client's and the
// stand-alone trainer's form: the text, row and time-limit choices, the play
// page with the vertical text, the row's name, the time bar and "次へ", the
// start panel with the countdown, and the result's counts and picture.
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/KanaHiroirun.h"

class QLabel;
class QObject;
class QProgressBar;
class QTimer;
class QWidget;

namespace client {
class TFrame10Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TKanaHiroiPages : public CKanaHiroiRun::IView {
public:
    struct Choices {
        int Text = 1;
        int Row = 1;
        int Speed = 1;
    };

    // Builds the conditions and play pages onto the form's panels; the
    // countdown runs on TimerCntDown, the page clock on TimerWait.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CKanaHiroiRun* run);
    // The result's counts and picture at (x, y) on the result page.
    void BuildResultParts(QWidget* output, int y);

    void ShowChoices(const Choices& choices);
    Choices ReadChoices(const Choices& current) const;
    // Fills the result's counts and picture.
    void ShowKekka();

    void TimerCntDownTimer();
    void TimerWaitTimer();
    void ImageBunClick(int x, int y);
    void LabelButtonNextClick();

    // Conditions page.
    QLabel* LabelBun;
    client::TLabelButton* LabelButtonBun[CKanaHiroiGame::TextCount];
    client::CLabelButtonSelect TextSelect;
    QLabel* LabelMoji;
    client::TLabelButton* LabelButtonMoji[CKanaHiroiGame::RowCount];
    client::CLabelButtonSelect RowSelect;
    QLabel* LabelSpeed;
    client::TFrame10Select* FrameSpeedSelect;
    // Play page.
    client::TImage* ImageBun;
    client::TPanel* PanelMondaiKind;
    client::TPanel* PanelTime;
    QProgressBar* ProgressBarTime;
    client::TLabelButton* LabelButtonNext;
    client::TPanel* PanelStartComment;
    QLabel* LabelStartComment1;
    QLabel* LabelStartComment;
    QLabel* LabelStartComment2;
    QLabel* LabelCountDown;
    QTimer* TimerCntDown;
    QTimer* TimerWait;
    // Result page.
    client::TPanel* PanelSeikaiLabel;
    client::TPanel* PanelSeikaiSuu;
    client::TPanel* PanelMissLabel;
    client::TPanel* PanelMiss;
    QLabel* LabelAnata;
    QLabel* LabelAnataMaru;
    QLabel* LabelKekkaMoji;
    client::TPanel* PanelKekkaBun;
    client::TImage* ImageKekka;

protected:
    // CKanaHiroiRun::IView
    void ShowCountdown(int value) override;
    void HideCountdown() override;
    void ShowPage(int ticks) override;
    void ShowTicks(int ticksLeft) override;
    void ShowCell(int index) override;

    // The row shown before the run starts (the start panel's letters).
    void PrepareStart(int row);

private:
    CKanaHiroiRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
    QObject* touch_ = nullptr;
};

}  // namespace exercises
