#pragma once
// The pages of the symbol-position exercise, set up alike by the client's and
// the stand-alone trainer's form: level and speed, and the board of cells.
#include <array>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/core/ZukeiPos.h"
#include "exercises/run/ZukeiPosrun.h"

class QLabel;
class QTimer;
class QWidget;

namespace client {
class TPanel;
}

namespace exercises {

class TZukeiPosPages : public CZukeiPosRun::IView {
public:
    struct Choices {
        int Level = 1;
        int Speed = 1;
    };

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CZukeiPosRun* run);
    void ShowChoices(const Choices& choices);
    Choices ReadChoices(const Choices& current) const;
    // The board's width for a run: its design width at the play page's scale.
    int BoardWidth() const;

    void TimerWaitTimer();
    void PanelMasuClick(int cell);

    QLabel* Label1;
    client::CLabelButtonSelect LevelSelect;
    QLabel* Label2;
    client::CLabelButtonSelect SpeedSelect;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    QLabel* LabelSymbol;
    QLabel* LabelQuestion;
    client::TPanel* PanelWaku;
    std::array<client::TPanel*, CZukeiPosGame::MaxCells> PanelMasu{};
    QLabel* LabelHantei;
    QTimer* TimerWait;

protected:
    void LayBoard(const CZukeiPosGame& game) override;
    void ShowQuestion(int number) override;
    void AskSymbol(int symbol) override;
    void ShowVerdict(int cell, bool right) override;

private:
    CZukeiPosRun* run_ = nullptr;
    QWidget* play_ = nullptr;
};

}  // namespace exercises
