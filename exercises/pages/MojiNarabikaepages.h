#pragma once
// The pages of the word-from-letters exercises, set up alike by the client's
// two forms and the stand-alone trainer's one: the level buttons (and the
// speed row of the advanced form), the seven letter slots over their answer
// panels, the beginner's "パス" and "やり直し", the advanced form's big letter
// panel and kana keyboard, and the verdict.
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/MojiNarabikaerun.h"

class QLabel;
class QTimer;
class QWidget;

namespace client {
class TFrame10Select;
class TFrameInputAiueo;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TMojiNarabikaePages : public CMojiNarabikaeRun::IView {
public:
    using Mode = CMojiNarabikaeRun::Mode;

    static constexpr uint32_t JudgedFace = 0x004080;
    static constexpr uint32_t PlayingFace = 0x404040;
    static constexpr uint32_t RightColor = 0x00FFFF;  // yellow
    static constexpr uint32_t WrongColor = 0x0000FF;  // red

    struct Choices {
        int Level = 1;
        int Speed = 1;
    };

    // Builds the conditions and play pages of both forms onto the form's
    // panels; SetPageMode shows the parts of one. The run's timer is TimerWait.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CMojiNarabikaeRun* run);
    void SetPageMode(Mode mode);
    Mode PageMode() const { return mode_; }

    void ShowChoices(const Choices& choices);
    // The selected choices; a selector without a selection keeps current's.
    Choices ReadChoices(const Choices& current) const;
    // Places the slots of the level's row, centred on the play page.
    void LayoutSlots(int level);

    void TimerWaitTimer();
    void LabelButtonMojiClick(client::TLabelButton* sender);
    void LabelButtonPassClick();
    void LabelButtonAgainClick();
    void FrameInputAiueo1BtnEnterClick();

    // Conditions page.
    QLabel* LabelLevel;
    client::TLabelButton* LabelButtonLevel[CMojiNarabikaeGame::LevelMax];
    client::CLabelButtonSelect LevelSelect;
    QLabel* LabelSpeed;
    client::TFrame10Select* FrameSpeedSelect;
    // Play page.
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    QLabel* LabelComment2;
    client::TLabelButton* LabelButtonMoji[CMojiNarabikaeGame::Slots];
    client::TPanel* PanelAns[CMojiNarabikaeGame::Slots];
    client::TLabelButton* LabelButtonPass;
    client::TLabelButton* LabelButtonAgain;
    client::TPanel* PanelBigMoji;
    client::TFrameInputAiueo* FrameInputAiueo1;
    QLabel* LabelHantei;
    QTimer* TimerWait;

protected:
    // CMojiNarabikaeRun::IView
    void ShowNumber(int number) override;
    void ShowLetters() override;
    void ShowPicked(int slot, int panel) override;
    void HideAnswerButtons() override;
    void ShowPresenting(int letters) override;
    void ShowBigLetter(const QString& letter) override;
    void ShowInput() override;
    void ShowTyped() override;
    void ShowJudgement(bool right) override;
    void ShowBlank(bool blank) override;

private:
    void SetPanel(int slot, const QString& text, uint32_t color, bool visible);

    CMojiNarabikaeRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    Mode mode_ = Mode::Low;
};

}  // namespace exercises
