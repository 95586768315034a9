#pragma once
// The hundred-cell calculation on the stand-alone trainer: every cell of the
// grid is asked against a time limit with three candidate answers.
#include "client/components/Labelbuttonselect.h"
#include "client/components/_framebase.h"
#include "client/content/Random.h"
#include "exercises/core/Calc100Masu.h"
#include "standalone/_formbaseplay.h"

class QLabel;
class QTimer;

namespace client {
class TFrame05Select;
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFrameLevelNext;

class TFormPlayCalc100Masu : public TFormBasePlay, public client::IFrameEvent {
    Q_OBJECT
public:
    static constexpr int TrainingID = 6;
    static constexpr int MaxLevel = exercises::CCalc100MasuGame::LevelMax;

    explicit TFormPlayCalc100Masu(QWidget* owner);
    ~TFormPlayCalc100Masu() override;

    void BeginPlay() override;
    void OnFrameEvent(int tag) override;
    void TimerWaitTimer();
    void LabelButtonAnsClick(client::TLabelButton* sender);

    const exercises::CCalc100MasuGame& Game() const { return game_; }
    int Phase() const { return phase_; }
    int Kind = 1;
    int Speed = 1;
    int Masu = 1;  // 1 = 50 cells, 2 = 100 cells
    int Wrong = 0;

    QLabel* Label1;
    client::TLabelButton* LabelButtonKind[exercises::CCalc100MasuGame::KindCount];
    client::CLabelButtonSelect KindSelect;
    QLabel* Label4;
    client::TLabelButton* LabelButtonMasu1;
    client::TLabelButton* LabelButtonMasu2;
    client::CLabelButtonSelect MasuSelect;
    QLabel* Label5;
    client::TFrame05Select* FrameLevelSelect;
    QLabel* Label3;
    client::TFrame05Select* FrameSpeedSelect;

    QLabel* Label9;
    client::TImage* ImageMasu;
    client::TPanel* PanelMondaiNo;
    client::TPanel* PanelMondai;
    client::TPanel* Panel3Taku;
    client::TLabelButton* LabelButtonAns[3];

    client::TImage* ImageMasuKekka;
    client::TPanel* Panel3;
    client::TPanel* PanelSeikaiSuu;
    client::TPanel* Panel5;
    client::TPanel* PanelMiss;
    QLabel* LabelResult;
    TFrameLevelNext* FrameLevelNext;
    QTimer* TimerWait;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextQuestion();
    void DrawGrid(client::TImage* image, bool result);
    void FinishPlay();
    void StorePlayMode();

    client::CRandomEx top_;
    client::CRandomEx side_;
    client::CRandomEx layouts_;
    exercises::CCalc100MasuGame game_;
    int values_[3] = {};
    int phase_ = 0;
};

}  // namespace holm
