#pragma once
// The arithmetic drills on the stand-alone trainer: one screen for both, the
// answer either chosen from three buttons or typed on the digit pad.
#include <vector>

#include "client/components/Labelbuttonselect.h"
#include "client/components/_framebase.h"
#include "client/content/Random.h"
#include "exercises/core/CalcDrill.h"
#include "standalone/_formbaseplay.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

namespace client {
class TFrame20Select;
class TFrameInputDigit;
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFrameLevelNext;

class TFormPlayCalcAnzan : public TFormBasePlay {
    Q_OBJECT
public:
    static constexpr int ThreeChoiceTrainingID = 4;
    static constexpr int TypedTrainingID = 5;
    static constexpr int MaxLevel = exercises::CCalcDrill::LevelMax;

    explicit TFormPlayCalcAnzan(QWidget* owner);
    ~TFormPlayCalcAnzan() override;

    // 1 = answers chosen from three, 0 = answers typed; the host sets it after construction.
    int ThreeChoice = 0;
    int Kind = 1;

    void BeginPlay() override;
    void OnFrameEvent(int tag) override;
    void TimerWaitTimer();
    void LabelButtonAnsClick(client::TLabelButton* sender);
    void LabelButtonNextActionReviseClick(client::TLabelButton* sender);
    bool EditKotaeKeyPress(QKeyEvent* e);

    const std::vector<exercises::CalcQuestion>& Questions() const { return questions_; }
    const exercises::CalcQuestion& CurrentQuestion() const {
        return questions_[static_cast<size_t>(Question)];
    }
    bool Accepting() const { return accepting_; }
    bool SecondPass() const { return secondPass_; }
    uint32_t LastElapsedMs() const { return lastElapsed_; }

    // Conditions page.
    QLabel* Label2;
    client::TLabelButton* LabelButtonKind[exercises::CCalcDrill::KindCount];
    client::CLabelButtonSelect KindSelect;
    QLabel* Label1;
    client::TFrame20Select* FrameLevelSelect;
    // Play page.
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    client::TPanel* PanelMondai;  // three choices
    client::TPanel* Panel3Taku;
    client::TLabelButton* LabelButtonAns[3];
    QLabel* LabelMondai;  // typed answers
    QLineEdit* EditKotae;
    QLabel* LabelKotae;
    client::TFrameInputDigit* FrameInputDigit1;
    QLabel* LabelHantei;
    QLabel* LabelHanteiA;
    client::TPanel* PanelReviseQuery;
    QLabel* LabelReviseCommnet;
    QLabel* Label4;
    client::TLabelButton* LabelButtonNextActionReviseOK;
    client::TLabelButton* LabelButtonNextActionReviseCencel;
    // Result page.
    QTreeWidget* ListViewKekka;
    QLabel* LabelResult;
    TFrameLevelNext* FrameLevelNext;
    QTimer* TimerWait;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ArrangeMode();
    void NextQuestion();
    void ShowQuestion();
    void AnswerQuestion(int value);
    void Finish();
    void SetListText(int row, int column, const QString& text);
    void StorePlayMode();

    client::CRandomEx first_;
    client::CRandomEx second_;
    client::CRandomEx layouts_;
    std::vector<exercises::CalcQuestion> questions_;
    int values_[3] = {};
    bool secondPass_ = false;
    bool accepting_ = false;
    bool pausing_ = false;  // the short pause before the next question
    uint32_t lastElapsed_ = 0;
};

}  // namespace holm
