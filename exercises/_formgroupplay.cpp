/*
 * Runs the trainings of a menu one after another: a start page lists the items, a play screen is
 * attached for the item at current_, and a result page collects a row per item played or passed
 * over. The constructor checks the items once and keeps the findings in faults_, by item index,
 * for the later steps to consult. From the start button on, RunFromCurrent starts the next item
 * that can run and returns; control comes back through OnChildClosing, which writes the row, and
 * OnChildClosed, which advances current_ and calls RunFromCurrent again. Closing must therefore
 * come before closed, as the row is written under current_. Past the last item ShowSummary takes
 * over.
 */
#include "exercises/_formgroupplay.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "client/Dbforminfo.h"
#include "client/Dbplayparam.h"
#include "client/Playparamgroup.h"
#include "client/Runvalues.h"
#include "client/_datamoduledb.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Touch.h"
#include "exercises/_formbaseplay.h"
#include "platform/Fonts.h"

namespace client {

namespace {

const QString FontFace = QStringLiteral("ＭＳ Ｐゴシック");

// The width given to both lists in setGeometry. The column widths below are written at this scale,
// so changing one of the two without the other skews the columns.
constexpr int kListWidth = 844;

// The list's columns at the list's scale, the name's column taking what is left beside the
// scroll bar: a wider bar never pushes the last column out of sight.
class CColumnFit : public QObject {
public:
    // Being a child of the view, the filter lives as long as it does and nobody has to keep the
    // pointer. It watches the viewport and not the view, because a scroll bar that appears narrows
    // only the viewport.
    CColumnFit(QTreeWidget* view, QList<int> widths)
        : QObject(view), view_(view), widths_(std::move(widths)) {
        view->viewport()->installEventFilter(this);
    }

protected:
    // False lets the viewport go on to handle the event itself; the filter only listens.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) Fit();
        return false;
    }

private:
    // Scales the fixed columns by the view's width and gives the name what the viewport has left.
    // With widths 80, 500, 120, 130 in a view of 844 the fixed ones take 330, so a viewport of 800
    // leaves 470 for the name; the 500 is not used here. In a view of 422 they shrink to 40, 60
    // and 65.
    void Fit() {
        const int room = view_->viewport()->width();
        int used = 0;
        for (int i = 0; i < widths_.size(); ++i) {
            if (i == kNameColumn) continue;
            const int w = widths_[i] * view_->width() / kListWidth;
            view_->setColumnWidth(i, w);
            used += w;
        }
        // In a very narrow viewport the fixed columns may exceed the room; the clamp keeps a
        // negative width from reaching the view.
        view_->setColumnWidth(kNameColumn, std::max(0, room - used));
    }
    // Both lists must keep the training's name in column 1, or the wrong column is stretched.
    static constexpr int kNameColumn = 1;
    QTreeWidget* view_;
    QList<int> widths_;
};

// Builds a list that is only read: rows can be neither selected nor focused. The widths hold one
// entry per column, in the same order as the captions.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& columns,
                      const QList<int>& widths) {
    auto* v = new QTreeWidget(parent);
    v->setObjectName(name);
    v->setColumnCount(static_cast<int>(columns.size()));
    v->setHeaderLabels(columns);
    v->setRootIsDecorated(false);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setFocusPolicy(Qt::NoFocus);
    v->setFont(platform::MakeFont(FontFace, -30));
    v->header()->setFont(platform::MakeFont(FontFace, -26));
    v->setStyleSheet(QStringLiteral("QTreeWidget { background: white; color: black; }"));
    // A long caption takes more lines of its row, never an ellipsis.
    v->setWordWrap(true);
    v->setTextElideMode(Qt::ElideNone);
    // These widths stand only until the first resize of the viewport, when CColumnFit sets its
    // own.
    for (int i = 0; i < widths.size(); ++i) v->setColumnWidth(i, widths[i]);
    // A stretched last column would claim the spare room that CColumnFit gives to the name.
    v->header()->setStretchLastSection(false);
    new CColumnFit(v, widths);
    FingerWideScrollBars(v);
    return v;
}

}  // namespace

TFormGroupPlay::TFormGroupPlay(QWidget* owner, CPlayParamGroup* group)
    : TFormBase(owner), group_(group) {
    setObjectName(QStringLiteral("FormGroupPlay"));
    resize(924, 628);
    // Both pages cover the whole form, so showing one means hiding the other.
    auto page = [this](const QString& name) {
        auto* p = new TPanel(this, name);
        p->SetColor(12288);
        p->setGeometry(0, 0, 924, 628);
        return p;
    };
    auto label = [](QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                    int h) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setFont(platform::MakeFont(FontFace, -40));
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto button = [](QWidget* parent, const QString& name, const QString& caption) {
        auto* b = new TLabelButton(parent, name);
        b->SetCaption(caption);
        b->SetColor(47974);
        b->SetFontColor(0xFFFFFF);
        b->setFont(platform::MakeFont(FontFace, -40));
        b->setGeometry(362, 516, 200, 80);
        return b;
    };

    PanelPageStart = page(QStringLiteral("PanelPageStart"));
    Label1 = label(PanelPageStart, QStringLiteral("Label1"),
                   QStringLiteral("以下の順にトレーニングを行います。"), 20, 16, 884, 60);
    ListView1 = MakeList(PanelPageStart, QStringLiteral("ListView1"),
                         {QStringLiteral("No."), QStringLiteral("トレーニング種類")}, {90, 740});
    ListView1->setGeometry(40, 88, 844, 408);
    LabelButtonNext =
        button(PanelPageStart, QStringLiteral("LabelButtonNext"), QStringLiteral("次へ"));
    connect(LabelButtonNext, &TLabelButton::clicked, this, [this] { LabelButtonNextClick(); });

    PanelPageOutput = page(QStringLiteral("PanelPageOutput"));
    ShapeUserName = new TPanel(PanelPageOutput, QStringLiteral("ShapeUserName"));
    ShapeUserName->SetColor(0x800000);
    ShapeUserName->SetBevel(TPanel::bvRaised, 2);
    ShapeUserName->setGeometry(60, 12, 804, 66);
    LabelUserInfo = label(ShapeUserName, QStringLiteral("LabelUserInfo"),
                          QStringLiteral("総合トレーニング結果"), 0, 0, 804, 66);
    ListViewOutput = MakeList(PanelPageOutput, QStringLiteral("ListViewOutput"),
                              {QStringLiteral("No."), QStringLiteral("トレーニング種類"),
                               QStringLiteral("点数"), QStringLiteral("時間(S)")},
                              {80, 500, 120, 130});
    ListViewOutput->setGeometry(40, 88, 844, 408);
    LabelButtonExit =
        button(PanelPageOutput, QStringLiteral("LabelButtonExit"), QStringLiteral("閉じる"));
    connect(LabelButtonExit, &TLabelButton::clicked, this, [this] { LabelButtonExitClick(); });

    // A null group counts as an empty one. Either way no rows are made and nothingPlayable_ stays
    // false, so the start button leads straight to a result page without rows.
    const int n = group_ ? group_->GetCount() : 0;
    // A value that is not one of the training's conditions would start an
    // impossible run (two thousand million questions): such an item is named
    // without its count and left when its turn comes.
    for (int i = 0; i < n; ++i) {
        const PlayConditions* item = group_->GetItem(i);
        // Must come first in the loop: SkipReason and ItemCount below look up this entry, and the
        // entry's position has to equal the item's index.
        faults_.push_back(ItemFault(*item));
        auto* row = new QTreeWidgetItem(ListView1);
        row->setText(0, QString::number(i + 1));
        // Said before the start: what will be passed over, and why.
        const QString skip = SkipReason(i);
        row->setText(
            1, ItemName(i, ItemCount(i)) +
                   (skip.isEmpty() ? QString() : QStringLiteral("\n（とばします：%1）").arg(skip)));
    }
    // Told here, before the start, once: a menu with nothing that can run is not started.
    int playable = 0;
    for (int i = 0; i < n; ++i)
        if (SkipReason(i).isEmpty()) ++playable;
    nothingPlayable_ = n > 0 && playable == 0;
    if (nothingPlayable_) {
        Label1->setText(QStringLiteral("いま行えるトレーニングがありません。"));
        LabelButtonNext->SetCaption(QStringLiteral("閉じる"));
    }
    PanelPageStart->show();
    PanelPageOutput->hide();
    current_ = 0;
}

TFormGroupPlay::~TFormGroupPlay() = default;

// Returns the name of the first fault found, or an empty string when the item may run. Further
// faults of the same item are not reported.
QString TFormGroupPlay::ItemFault(const PlayConditions& item) const {
    // Without a data module there is no installation to check against.
    if (!DataModuleDB) return QString();
    TrainingRunRules rules;
    const auto read = DataModuleDB->GetTrainingRunRules(item.TrainingID, rules);
    // Rules that cannot be read refuse the item instead of letting it run unchecked. Rules that
    // were merely not found go on to MenuItemFaults as null.
    if (read == TDataModuleDB::RulesRead::Unreadable) return QStringLiteral("トレーニング");
    const auto faults =
        MenuItemFaults(read == TDataModuleDB::RulesRead::Found ? &rules : nullptr, item);
    return faults.empty() ? QString() : QString::fromStdString(faults.front().Name);
}

// An empty result means the item can run. The unknown training is tested first, so it is the
// reason given even if the item has a fault as well.
QString TFormGroupPlay::SkipReason(int index) const {
    const PlayConditions* item = group_ ? group_->GetItem(index) : nullptr;
    if (!item || !FindTrainingById(item->TrainingID))
        return QStringLiteral("このトレーニングはありません");
    if (index < static_cast<int>(faults_.size()) && !faults_[index].isEmpty())
        return QStringLiteral("%1が行えない値です").arg(faults_[index]);
    return QString();
}

// Gives 0 for a faulty item, so that ItemName never receives an impossible count.
int TFormGroupPlay::ItemCount(int index) const {
    const PlayConditions* item = group_ ? group_->GetItem(index) : nullptr;
    if (!item) return 0;
    return index < static_cast<int>(faults_.size()) && !faults_[index].isEmpty() ? 0 : item->Count;
}

QString TFormGroupPlay::ItemName(int index, int count) const {
    const PlayConditions* item = group_ ? group_->GetItem(index) : nullptr;
    if (!item) return QString();
    std::string name;
    // The index counts from 0 here, while the lookup is given the item's number counted from 1.
    if (DataModuleDB)
        name = DataModuleDB->GetGroupItemNames(group_->TrainingGroupID, index + 1, count);
    if (name.empty()) return QStringLiteral("（不明なトレーニング）");
    return QString::fromStdString(name);
}

// Null when no child is attached or the child is not a play screen; callers have to check.
TFormBasePlay* TFormGroupPlay::CurrentPlay() const {
    return qobject_cast<TFormBasePlay*>(ChildScreen.Screen());
}

void TFormGroupPlay::LabelButtonNextClick() {
    // The button reads "閉じる" in this state, so a press closes the form and runs nothing.
    if (nothingPlayable_) {
        CloseScreen();
        return;
    }
    PanelPageStart->hide();
    PanelPageOutput->hide();
    RunFromCurrent();
}

// Returns 0 once the item's screen is attached. Otherwise it gives 1 for an unknown training, 2
// for one refused for its fault, and -1 when there is no item or no play screen could be made. The
// callers only tell 0 from the rest.
int TFormGroupPlay::StartGroupItem() {
    const PlayConditions* item = group_ ? group_->GetItem(current_) : nullptr;
    if (!item) return -1;
    const TrainingDefinition* training = FindTrainingById(item->TrainingID);
    const bool refused =
        current_ < static_cast<int>(faults_.size()) && !faults_[current_].isEmpty();
    // The list before the start said it would be passed over; nothing more is asked of the
    // patient here.
    if (!training || refused) return training ? 2 : 1;
    TFormBase* screen =
        CreateScreen(this, QStringLiteral("Play") + QString::fromUtf8(training->Key));
    auto* play = qobject_cast<TFormBasePlay*>(screen);
    // Also true when no screen was created; deleting null does nothing. A screen of another type
    // is never attached, so it is deleted here.
    if (!play) {
        delete screen;
        return -1;
    }
    play->StartTraining(item, true);
    ChildScreen.AttachScreen(this, play, false);
    return 0;
}

// With three items of which the second is faulty, the first call starts item 0 and returns. After
// it closes, current_ is 1: that item gets its passed-over row and item 2 starts at once. When
// that closes, current_ is 3 and the summary appears.
void TFormGroupPlay::RunFromCurrent() {
    const int n = group_ ? group_->GetCount() : 0;
    while (current_ < n) {
        // current_ stays on the running item, because the result row and a retry both refer to it.
        if (StartGroupItem() == 0) return;
        // A training this client cannot run is passed over, never left as a
        // blank screen, and its row says so.
        AddSummaryRow(
            current_,
            ItemName(current_, ItemCount(current_)) + QStringLiteral("\n（とばしました）"),
            QStringLiteral("－"), QStringLiteral("－"));
        ++current_;
    }
    ShowSummary();
}

void TFormGroupPlay::AddSummaryRow(int index, const QString& name, const QString& score,
                                   const QString& time) {
    auto* row = new QTreeWidgetItem(ListViewOutput);
    row->setText(0, QString::number(index + 1));
    row->setText(1, name);
    row->setText(2, score);
    row->setText(3, time);
}

void TFormGroupPlay::ShowSummary() {
    PanelPageStart->hide();
    PanelPageOutput->show();
    PanelPageOutput->raise();
    // No item is running any more, so both function buttons lose their caption and command.
    SetFunctionButton(0, 0, QString());
    SetFunctionButton(1, 0, QString());
}

// Reads the result while the play screen still exists. The mark is cut, not rounded, so 87.9 shows
// as 87; the time is divided from milliseconds, so 12345 shows as 12.3. "---" marks a training
// without score or time, unlike the "－" of an item passed over.
void TFormGroupPlay::OnChildClosing() {
    TFormBasePlay* play = CurrentPlay();
    if (!play) return;
    const PlayResult& r = play->GetResult();
    const TrainingDefinition* t = play->GetTraining();
    const QString score = t && t->ScoreMode != 0
                              ? QString::number(static_cast<long long>(std::trunc(r.ResultMark)))
                              : QStringLiteral("---");
    const QString time = t && t->ShowTime != 0 ? QString::asprintf("%.1f", r.ResultTime / 1000.0)
                                               : QStringLiteral("---");
    // A result names the level and speed it was played at (raised on its
    // result page, say); an item left before any result names the menu's.
    QString name;
    if (DataModuleDB && play->GetHasResult())
        name =
            QString::fromStdString(DataModuleDB->GetPlayedNames(r.Conditions, r.Conditions.Count));
    // Also reached when the lookup of the played names comes back empty.
    if (name.isEmpty()) name = ItemName(current_, r.Conditions.Count);
    AddSummaryRow(current_, name, score, time);
}

void TFormGroupPlay::OnChildClosed() {
    ++current_;
    RunFromCurrent();
}

void TFormGroupPlay::Command(int command) {
    switch (command) {
        case CMD_RETRY_OR_RESULT:
            RetryOrShowResult();
            break;
        case CMD_ABORT:
            SetFunctionButton(1, 0, QString());
            CloseScreen();
            break;
        default:
            TFormBase::Command(command);
            break;
    }
}

// A finished pass is shown again on the same screen. Without a result the item is started anew
// from the menu's own conditions, since current_ has not moved.
void TFormGroupPlay::RetryOrShowResult() {
    TFormBasePlay* play = CurrentPlay();
    if (play && play->GetHasResult()) {
        play->ShowResult(true);
        return;
    }
    // If the start fails, RunFromCurrent tries the same item once more, then records it as passed
    // over and moves on, so the menu does not stall.
    if (StartGroupItem() != 0) RunFromCurrent();
}

void TFormGroupPlay::LabelButtonExitClick() { CloseScreen(); }

}  // namespace client
