#pragma once
// The pages of the appearance-order exercise, set up alike by the client's
// and the stand-alone trainer's form: level and speed, the board with its
// circles, and the table of the answers and the right cells.
#include <array>
#include <cstdint>

#include "exercises/core/ZukeiJun.h"
#include "exercises/run/ZukeiJunrun.h"

class QLabel;
class QTimer;
class QWidget;

namespace client {
class TFrame10Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TZukeiJunPages : public CZukeiJunRun::IView {
public:
    struct Choices {
        int Level = 1;
        int Speed = 1;
    };

    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CZukeiJunRun* run);
    void ShowChoices(const Choices& choices);
    Choices ReadChoices(const Choices& current) const;

    void TimerWaitTimer();
    void LabelButtonClearClick();
    // The board's mouse handlers (they act only while answers are taken).
    void ImageMasuMouseDown(QPoint at);
    void ImageMasuMouseUp(QPoint at);

    QLabel* Label1;
    client::TFrame10Select* FrameLevelSelect;
    QLabel* Label2;
    client::TFrame10Select* FrameSpeedSelect;
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    client::TImage* ImageMasu;
    client::TImage* ImageMaru;
    client::TImage* ImageMaru2;
    QLabel* LabelHantei;
    client::TLabelButton* LabelButtonClear;
    client::TPanel* PanelKotae;
    client::TPanel* PanelAnsTitle;
    client::TPanel* PanelKaiTitle;
    std::array<client::TPanel*, CZukeiJunGame::LevelMax> PanelAns{};
    std::array<client::TPanel*, CZukeiJunGame::LevelMax> PanelKai{};
    QTimer* TimerWait;

protected:
    void ShowQuestion(int number) override;
    void ShowCircle(int cell) override;
    void StartAnswers(int level) override;
    void ShowPressed(int cell) override;
    void ShowAnswer(int position, int cell) override;
    void ShowVerdict(bool right) override;

private:
    void DrawBoard(bool numbers);
    void PlaceCircle(client::TImage* image, int cell);

    CZukeiJunRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    uint32_t color_ = 0;
};

}  // namespace exercises
