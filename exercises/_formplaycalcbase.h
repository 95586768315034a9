#pragma once
// The arithmetic drills' shared run: a list of generated questions, timed
// answers, a second pass over the wrong ones and the list of every question
// with the user's answer on the result page.
#include <QColor>
#include <vector>

#include "client/components/Labelbuttonselect.h"
#include "exercises/_formbaseplay.h"
#include "exercises/core/CalcDrill.h"

class QLabel;
class QTreeWidget;

namespace client {

class TFrame20Select;

class TFormPlayCalcBase : public TFormBasePlay {
    Q_OBJECT
public:
    explicit TFormPlayCalcBase(QWidget* owner);
    ~TFormPlayCalcBase() override;

    QString ParamValueText(int kind) override;

    void LabelButtonKindMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void TimerWaitTimer();
    void LabelButtonNextActionReviseClick(TLabelButton* sender);
    void LabelButtonNextActionRankClick();
    // The text colour of a column of the result list.
    static QColor ListViewKekkaCustomDrawSubItem(int column);

    const std::vector<exercises::CalcQuestion>& Questions() const { return questions_; }
    bool SecondPass() const { return secondPass_; }
    bool Accepting() const { return accepting_; }

    // Conditions page.
    QLabel* Label2;
    TLabelButton* LabelButtonKind[exercises::CCalcDrill::KindCount];
    CLabelButtonSelect KindSelect;
    QLabel* Label1;
    TFrame20Select* FrameLevelSelect;
    // Play page.
    TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    QLabel* LabelHantei;
    QLabel* LabelHanteiA;
    TPanel* PanelReviseQuery;
    QLabel* LabelReviseCommnet;
    QLabel* Label4;
    TLabelButton* LabelButtonNextActionReviseOK;
    TLabelButton* LabelButtonNextActionReviseCencel;
    // Result page.
    QTreeWidget* ListViewKekka;
    TPanel* PanelOutputNextRank;
    TLabelButton* LabelButtonNextActionRank;
    QLabel* LabelDefSize;
    QTimer* TimerWait;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override;
    void FinishResult() override;
    virtual void ShowQuestion() {}

    // The common handling of an answer once its value is known.
    void AnswerQuestion(int value);
    void StopAccepting() { accepting_ = false; }
    exercises::CalcQuestion& Current() { return questions_[static_cast<size_t>(Progress)]; }
    int DrawLayout() { return layouts_.Random(exercises::CCalcDrill::LayoutCount); }

private:
    void Finish();
    void SetListText(int row, int column, const QString& text);

    CRandomEx first_;
    CRandomEx second_;
    CRandomEx layouts_;
    std::vector<exercises::CalcQuestion> questions_;
    bool secondPass_ = false;
    bool accepting_ = false;
};

}  // namespace client
