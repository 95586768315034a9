#pragma once
// The pages of kana-order clicking, set up alike by the client's and the
// stand-alone trainer's form: the course buttons, and the play page with the
// picture of circles and the side panel that says what to do.
#include <QPoint>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/ClickAiueorun.h"

class QLabel;
class QWidget;

namespace client {
class TImage;
class TLabelButton;
class TLabelTate;
class TPanel;
}  // namespace client

namespace exercises {

class TClickAiueoPages : public CClickAiueoRun::IView {
public:
    static constexpr int DrawWidth = 784;
    static constexpr int CommentWidth = 924 - DrawWidth;

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CClickAiueoRun* run);

    void ShowChoices(int level);
    // The selected course; current when none is selected.
    int ReadChoices(int current) const;
    // Starts the run on the picture at its present size.
    bool StartRun(int level);
    // The screen is too small for the circles: said to the user.
    void ShowLayoutError();

    void ImageDrawClick(QPoint pos);

    // Conditions page.
    QLabel* Label1;
    client::TLabelButton* LabelButtonLevel1;
    client::TLabelButton* LabelButtonLevel2;
    client::CLabelButtonSelect LevelSelect;
    // Play page.
    client::TImage* ImageDraw;
    client::TPanel* PanelComment;
    client::TLabelTate* LabelTateComment;
    client::TImage* ImageMaru;
    QLabel* LabelDefSize;  // its width is the circles' diameter, its font the kana's

protected:
    // CClickAiueoRun::IView
    void HideRow() override;
    void ShowRow() override;
    void EraseItem(int item) override;
    void PlaySound(bool correct) override;

private:
    void Paint();

    QWidget* form_ = nullptr;
    CClickAiueoRun* run_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
