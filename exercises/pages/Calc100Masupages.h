#pragma once
// The pages of the hundred-cell calculation, set up alike by the client's and
// the stand-alone trainer's form: the conditions page, the play page with the
// grid and the three answers, and the counts beside the answered grid.
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/Calc100Masurun.h"

class QEvent;
class QLabel;
class QTimer;
class QWidget;

namespace client {
class TFrame05Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TCalc100MasuPages : public CCalc100MasuRun::IView {
public:
    struct Choices {
        int Kind = 1;
        int Masu = 1;  // 1 = 50 cells, 2 = 100 cells
        int Level = 1;
        int Speed = 1;
    };

    // Builds the conditions and play pages onto the form's panels; the run's
    // timer is the form's TimerWait.
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CCalc100MasuRun* run);
    // The answered grid at (20, top) and the counts beside it.
    void BuildResultCounts(QWidget* output, int top, int gridHeight);

    void ShowChoices(const Choices& choices);
    // The selected choices; a selector without a selection keeps current's.
    Choices ReadChoices(const Choices& current) const;
    // The result: the answered grid, right of all and wrong.
    void ShowCounts();

    void TimerWaitTimer();
    void LabelButtonAnsClick(client::TLabelButton* sender);
    // Keys 1-3 of the keyboard choose an answer wherever the focus is.
    bool AnswerKey(QEvent* event);

    // Conditions page.
    QLabel* Label1;
    client::TLabelButton* LabelButtonKind[CCalc100MasuGame::KindCount];
    client::CLabelButtonSelect KindSelect;
    QLabel* Label4;
    client::TLabelButton* LabelButtonMasu1;
    client::TLabelButton* LabelButtonMasu2;
    client::CLabelButtonSelect MasuSelect;
    QLabel* Label5;
    client::TFrame05Select* FrameLevelSelect;
    QLabel* Label3;
    client::TFrame05Select* FrameSpeedSelect;
    // Play page.
    QLabel* Label9;
    client::TImage* ImageMasu;
    client::TPanel* PanelMondaiNo;
    client::TPanel* PanelMondai;
    client::TPanel* Panel3Taku;
    QLabel* LabelNo[3];
    client::TLabelButton* LabelButtonAns[3];
    QTimer* TimerWait;
    // Result page.
    client::TImage* ImageMasuKekka;
    client::TPanel* Panel3;
    client::TPanel* PanelSeikaiSuu;
    client::TPanel* Panel5;
    client::TPanel* PanelMiss;

protected:
    // CCalc100MasuRun::IView
    void DrawGrid() override;
    void ResetQuestion() override;
    void ShowQuestion(int number, const QString& text, const int values[3]) override;
    void HideQuestion() override;
    void ShowChoice(int index) override;

private:
    void Paint(client::TImage* image, bool result);

    CCalc100MasuRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
