#pragma once
// Hundred-cell calculation: every cell of a 5 x 10 or 10 x 10 grid is asked
// in turn against a time limit, with three candidate answers.
#include "client/components/Labelbuttonselect.h"
#include "exercises/_formbaseplay.h"
#include "exercises/core/Calc100Masu.h"

class QLabel;

namespace client {

class TFrame05Select;

class TFormPlayCalc100Masu : public TFormBasePlay {
    Q_OBJECT
public:
    explicit TFormPlayCalc100Masu(QWidget* owner);
    ~TFormPlayCalc100Masu() override;

    QString ParamValueText(int kind) override;

    void LabelButtonKindMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void LabelButtonMasuMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void TimerWaitTimer();
    void LabelButtonAnsClick(TLabelButton* sender);
    bool ApplicationEventsMessage(QObject* receiver, QEvent* event);
    void LabelButtonNextActionRankClick();

    const exercises::CCalc100MasuGame& Game() const { return game_; }
    int Phase() const { return phase_; }
    int Cells() const { return masu_ == 2 ? 100 : 50; }
    int AnswerValue(int button) const { return values_[button]; }

    static constexpr uint32_t ButtonColor = 47974;

    // Conditions page.
    QLabel* Label1;
    TLabelButton* LabelButtonKind[exercises::CCalc100MasuGame::KindCount];
    CLabelButtonSelect KindSelect;
    QLabel* Label4;
    TLabelButton* LabelButtonMasu1;
    TLabelButton* LabelButtonMasu2;
    CLabelButtonSelect MasuSelect;
    QLabel* Label5;
    TFrame05Select* FrameLevelSelect;
    QLabel* Label3;
    TFrame05Select* FrameSpeedSelect;
    // Play page.
    QLabel* Label9;
    TPanel* PanelMondaiNo;
    TPanel* PanelMondai;
    TPanel* Panel3Taku;
    QLabel* LabelNo[3];
    TLabelButton* LabelButtonAns[3];
    TImage* ImageMasu;
    // Result page.
    TPanel* Panel3;
    TPanel* PanelSeikaiSuu;
    TPanel* Panel5;
    TPanel* PanelMiss;
    TImage* ImageMasuKekka;
    TPanel* PanelOutputNextRank;
    TLabelButton* LabelButtonNextActionRank;
    QTimer* TimerWait;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override;
    void FinishResult() override;
    void RedisplayResult() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawGrid(TImage* image, bool result);

    CRandomEx top_;
    CRandomEx side_;
    CRandomEx layouts_;
    exercises::CCalc100MasuGame game_;
    int masu_ = 1;  // 1 = 50 cells, 2 = 100 cells; not a condition
    int layout_ = 0;
    int values_[3] = {};
    int phase_ = 0;
};

}  // namespace client
