#pragma once
// Runs a training menu: lists its items, plays them one after the other in
// each training's screen in group mode, and ends with a summary.
#include <QString>
#include <vector>

#include "client/Playparamgroup.h"
#include "client/_formbase.h"

class QLabel;
class QTreeWidget;

namespace client {

class CPlayParamGroup;
class TFormBasePlay;
class TLabelButton;
class TPanel;

class TFormGroupPlay : public TFormBase {
    Q_OBJECT
public:
    TFormGroupPlay(QWidget* owner, CPlayParamGroup* group);
    ~TFormGroupPlay() override;

    // 0 started, 1 no such training, 2 a value it cannot run, -1 past the end or no screen.
    int StartGroupItem();
    void RetryOrShowResult();
    void LabelButtonNextClick();
    void LabelButtonExitClick();

    void OnChildClosing() override;
    void OnChildClosed() override;
    void Command(int command) override;

    int CurrentIndex() const { return current_; }
    TFormBasePlay* CurrentPlay() const;

    TPanel* PanelPageStart;
    QLabel* Label1;
    QTreeWidget* ListView1;
    TLabelButton* LabelButtonNext;
    TPanel* PanelPageOutput;
    TPanel* ShapeUserName;
    QLabel* LabelUserInfo;
    QTreeWidget* ListViewOutput;
    TLabelButton* LabelButtonExit;

private:
    // The item's caption, or （不明なトレーニング） when the menu names none.
    QString ItemName(int index, int count) const;
    // The first value of the item the run-value rule refuses, as the screens
    // name it; empty when the item may run.
    QString ItemFault(const PlayConditions& item) const;
    void AddSummaryRow(int index, const QString& name, const QString& score, const QString& time);
    void ShowSummary();
    // Starts the current item; items that cannot run get a row saying so and are passed.
    void RunFromCurrent();

    // The item's Count, or 0 for an item that is left.
    int ItemCount(int index) const;
    // Why the item will be passed over; empty when it runs.
    QString SkipReason(int index) const;

    CPlayParamGroup* group_;       // not owned
    std::vector<QString> faults_;  // per item: the value that is not a condition, or empty
    int current_ = 0;
    bool nothingPlayable_ = false;  // items, none of which can run: 次へ closes
};

}  // namespace client
