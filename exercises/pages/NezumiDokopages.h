#pragma once
// The pages of the card shuffle, set up alike by the client's and the
// stand-alone trainer's form: the conditions page (kind and level) and the
// play page with the four cards, the two animals and the prompt.
#include <array>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/core/NezumiDoko.h"
#include "exercises/run/NezumiDokorun.h"

class QEvent;
class QLabel;
class QObject;
class QTimer;
class QWidget;

namespace client {
class TFrame10Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TNezumiDokoPages : public CNezumiDokoRun::IView {
public:
    struct Choices {
        int Kind = 1;
        int Level = 1;
    };

    // Builds the conditions and play pages onto the form's panels; the
    // prompts run on the form's TimerWait.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CNezumiDokoRun* run);

    void ShowChoices(const Choices& choices);
    // The selected choices; a selector without a selection keeps current's.
    Choices ReadChoices(const Choices& current) const;

    void TimerWaitTimer();
    // A card image or its number panel (Tag 1-4).
    void ImageCardClick(int tag);
    // Keys 1-4 choose cards 1-4 wherever the focus is.
    bool CardKey(QEvent* event);
    // The cards' homes follow the play page's scale; a question keeps its contents.
    void FormResize();

    // Conditions page.
    QLabel* Label1;
    client::TLabelButton* LabelButtonKind1;
    client::TLabelButton* LabelButtonKind2;
    client::CLabelButtonSelect KindSelect;
    QLabel* Label2;
    client::TFrame10Select* FrameLevelSelect;
    // Play page.
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    client::TImage* ImageCharMoji;
    QLabel* LabelComment2;
    std::array<client::TImage*, CNezumiDokoGame::CardCount> ImageCard{};
    std::array<client::TPanel*, CNezumiDokoGame::CardCount> PanelAnserNo{};
    std::array<QLabel*, CNezumiDokoGame::CardCount> LabelKaitou{};
    std::array<QLabel*, CNezumiDokoGame::CardCount> LabelAnser{};
    client::TImage* ImageChar1;
    client::TImage* ImageChar2;
    QWidget* PanelCharDummy;
    QLabel* LabelHantei;
    QTimer* TimerWait;

protected:
    // CNezumiDokoRun::IView
    void ShowQuestionStart(int number, int kind) override;
    void ShowBoard(const CNezumiDokoGame& game) override;
    void ShowAnswerNumbers() override;
    void HidePrompt() override;
    void ShowPrompt(int animal) override;
    void ShowChosen(int card, int animal) override;
    void ShowVerdict(bool right) override;

private:
    QRect Scaled(const QRect& design) const;

    CNezumiDokoRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    NezumiPictures pictures_;
    std::array<int, CNezumiDokoGame::CardCount> looks_{};
};

}  // namespace exercises
