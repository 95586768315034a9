#pragma once
// The pages of the arithmetic drills, set up alike by the client's and the
// stand-alone trainer's forms: the conditions page (kind and level), the
// play page of the three-choice or the typed answer (or both, one shown at a
// time), the second-pass question and the list of every question.
#include <QColor>
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "exercises/run/CalcDrillrun.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QObject;
class QTimer;
class QTreeWidget;
class QWidget;

namespace client {
class TFrame20Select;
class TFrameInputDigit;
class TLabelButton;
class TPanel;
}  // namespace client

namespace exercises {

class TCalcDrillPages : public CCalcDrillRun::IView {
public:
    enum AnswerModes { ThreeChoiceMode = 1, TypedMode = 2, BothModes = 3 };
    static constexpr uint32_t ButtonColor = 47974;

    enum ListColumn {
        COL_CAPTION = 0,
        COL_NUMBER,
        COL_LEFT,
        COL_OPERATOR,
        COL_RIGHT,
        COL_EQUALS,
        COL_ANSWER,
        COL_MARK,
        COL_RIGHT_LABEL,
        COL_RIGHT_ANSWER,
        COL_COUNT,
    };

    virtual ~TCalcDrillPages() = default;

    // Builds the conditions and play pages with the parts of the given
    // answer modes; the run's timer is the form's TimerWait. The typed
    // answer's edit reports its keys to form's event filter (AnswerEvent).
    void BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                    CCalcDrillRun* run, int modes);
    // The list of the questions on the result page, and the hidden label
    // whose font (facePx high) it takes.
    void BuildResultList(QWidget* output, int x, int y, int w, int h, int facePx);
    // Shows the parts of one answer mode (a form built with both).
    void ArrangeMode(bool threeChoice);
    bool ThreeChoice() const { return three_; }

    void ShowChoices(int kind, int level);
    // The selected kind and level; a selector without a selection keeps the given one.
    int ReadKind(int current) const;
    int ReadLevel(int current) const;
    // The list in its font, its columns sized to their contents.
    void SizeResultList();

    // The text colour of a column of the result list.
    static QColor ListViewKekkaCustomDrawSubItem(int column);

    void TimerWaitTimer();
    void LabelButtonAnsClick(client::TLabelButton* sender);
    // True when the key was taken care of (passed on or discarded).
    bool EditKotaeKeyPress(QKeyEvent* e);
    // Keys 1, 2 and 3 of the main keyboard click the answer buttons.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
    void LabelButtonNextActionReviseClick(client::TLabelButton* sender);
    // The keys of the play page, for the form's event filter; true when taken.
    bool AnswerEvent(QObject* watched, QEvent* event);

    // Conditions page.
    QLabel* Label2;
    client::TLabelButton* LabelButtonKind[CCalcDrill::KindCount];
    client::CLabelButtonSelect KindSelect;
    QLabel* Label1;
    client::TFrame20Select* FrameLevelSelect;
    // Play page.
    client::TPanel* PanelMondaiNo;
    QLabel* LabelComment;
    client::TPanel* PanelMondai = nullptr;  // three choices
    client::TPanel* Panel3Taku = nullptr;
    QLabel* LabelNo[3] = {};
    client::TLabelButton* LabelButtonAns[3] = {};
    QLabel* LabelMondai = nullptr;  // typed answers
    QLineEdit* EditKotae = nullptr;
    QLabel* LabelKotae = nullptr;
    client::TFrameInputDigit* FrameInputDigit1 = nullptr;
    QLabel* LabelHantei;
    QLabel* LabelHanteiA;
    client::TPanel* PanelReviseQuery;
    QLabel* LabelReviseCommnet;
    QLabel* Label4;
    client::TLabelButton* LabelButtonNextActionReviseOK;
    client::TLabelButton* LabelButtonNextActionReviseCencel;
    QTimer* TimerWait;
    // Result page.
    QLabel* LabelDefSize;
    QTreeWidget* ListViewKekka;

protected:
    // Before the second pass begins (the client hides its function buttons).
    virtual void BeforeSecondPass() {}

    // CCalcDrillRun::IView
    void ListQuestions(const std::vector<CalcQuestion>& questions) override;
    void ShowQuestion(int index, const CalcQuestion& q, const int values[3]) override;
    void ShowJudgement(int index, const CalcQuestion& q, bool secondPass) override;
    void HideQuestion() override;
    void AskSecondPass(int wrong) override;

private:
    void SetListText(int row, int column, const QString& text);

    CCalcDrillRun* run_ = nullptr;
    QWidget* play_ = nullptr;
    bool three_ = false;
};

}  // namespace exercises
