/*
 * Shows the training menus as a list and docks an editor in its place to create or change one.
 * ShowTrainingMenus runs the screen: mode 1 rereads the list for the current tab, while modes 2
 * and 3 build a new TFormTrainingDetail and load it before the list gives way. Attribute follows
 * the tab and separates the recommended menus from the patients' own ones, which can be opened
 * here but not added or reordered. rows_ and the list share their positions, so one row number
 * serves both.
 */
#include "manager/content/_formtraining.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "manager/content/Contentui.h"
#include "manager/content/_formtrainingdetail.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

namespace {
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 90, 30);
    return b;
}
}  // namespace

TFormTraining::TFormTraining(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormTraining");
    SetCaption(QStringLiteral("トレーニング管理"));
    resize(DesignWidth + 10, DesignHeight);

    TabTraining = new QTabBar(this);
    TabTraining->setObjectName("TabTraining");
    TabTraining->setGeometry(6, 4, 636, 26);
    TabTraining->addTab(QStringLiteral("推奨トレーニング管理"));
    TabTraining->addTab(QStringLiteral("脳年齢判定トレーニング管理"));
    // The recommended menus are managed here, and each patient's own menu
    // found (a copy a file's import made among them); no brain-age menus.
    TabTraining->removeTab(1);
    // With the middle tab gone this one has index 1, which the tab handler below turns into
    // Attribute 2.
    TabTraining->addTab(QStringLiteral("個人メニュー"));

    const QRect area(6, 30, 636, 352);
    PanelList = new QWidget(this);
    PanelList->setObjectName("PanelList");
    PanelList->setGeometry(area);
    ListTraining = new QTreeWidget(PanelList);
    ListTraining->setObjectName("ListTraining");
    ListTraining->setGeometry(0, 4, 636, 344);
    content::SetupList(ListTraining);
    ListTraining->setColumnCount(2);
    ListTraining->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("公開")});
    ListTraining->setColumnWidth(0, 300);
    ListTraining->setColumnWidth(1, 80);
    ListTraining->headerItem()->setTextAlignment(1, Qt::AlignCenter);

    PanelDetail = new QWidget(this);
    PanelDetail->setObjectName("PanelDetail");
    PanelDetail->setGeometry(area);

    BitBtnUp = MakeButton(this, "BitBtnUp", QStringLiteral("↑上へ"), 6, 388);
    BitBtnDown = MakeButton(this, "BitBtnDown", QStringLiteral("↓下へ"), 102, 388);
    BitBtnAdd = MakeButton(this, "BitBtnAdd", QStringLiteral("新規"), 456, 388);
    BitBtnSelect = MakeButton(this, "BitBtnSelect", QStringLiteral("編集"), 552, 388);
    // Lies exactly on top of BitBtnSelect, so each must be hidden while the other is shown.
    BitBtnBack = MakeButton(this, "BitBtnBack", QStringLiteral("戻る"), 552, 388);

    connect(ListTraining, &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateListButtons(); });
    connect(ListTraining, &QTreeWidget::itemDoubleClicked, this,
            [this] { ListTrainingDblClick(); });
    connect(BitBtnSelect, &QPushButton::clicked, this, [this] { ListTrainingDblClick(); });
    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { ShowTrainingMenus(2); });
    connect(BitBtnBack, &QPushButton::clicked, this, [this] {
        // Before the first editor has been opened there is nothing to ask about.
        if (!Detail || AskToLeave(Detail)) ShowTrainingMenus(1);
    });
    connect(BitBtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(BitBtnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // Connected once the tabs are final, since adding and removing them changes the current tab as
    // well and would start a refresh too early.
    connect(TabTraining, &QTabBar::currentChanged, this, [this](int index) {
        // Has to be set before the call, which picks its query, its headers and the visible
        // buttons by it.
        Attribute = index == 0 ? 1 : 2;
        ShowTrainingMenus(1);
    });
    ShowTrainingMenus(1);
}

// The editor is a child of PanelDetail. Deleting it here takes it out of its parent's children, so
// Qt does not delete it a second time with the panel.
TFormTraining::~TFormTraining() {
    delete Detail;
    Detail = nullptr;
}

// Gives -1 without a selection; an item can stay current in Qt without being selected.
int TFormTraining::SelectedRow() const {
    QTreeWidgetItem* item = ListTraining->currentItem();
    if (!item || !item->isSelected()) return -1;
    return ListTraining->indexOfTopLevelItem(item);
}

// Sets what the selected row allows and, by tab and mode, which buttons are seen at all.
// BitBtnSelect is enabled here, but its visibility is left to ShowTrainingMenus.
void TFormTraining::UpdateListButtons() {
    const int row = SelectedRow();
    const int n = ListTraining->topLevelItemCount();
    BitBtnSelect->setEnabled(row >= 0);
    BitBtnUp->setEnabled(row > 0);
    BitBtnDown->setEnabled(row >= 0 && row < n - 1);
    BitBtnAdd->setEnabled(true);
    // A patient's own menu is made on their karte; its place in a list is no order.
    const bool own = Attribute == 2;
    for (QPushButton* b : {BitBtnAdd, BitBtnUp, BitBtnDown}) b->setVisible(Mode == 1 && !own);
}

void TFormTraining::ShowTrainingMenus(int mode) {
    Mode = mode;
    const bool own = Attribute == 2;
    if (mode == 1) {
        // An empty GroupID is also what makes a following mode 2 open an empty menu instead of the
        // one edited last.
        GroupID.clear();
        // Cleared ahead of the query, so that an error leaves an empty list and not rows of the
        // other tab.
        rows_.clear();
        try {
            CDBTrainingMenu db(&DataModuleDB->Database);
            rows_ = own ? db.ListPatientMenus() : db.ListMenus(Attribute == 1 ? 1 : 3);
        } catch (...) {
            ShowErrorFor(std::current_exception());
        }
        ListTraining->clear();
        // A patient's menu is always offered to them: the patient, not 公開, tells it apart.
        ListTraining->setHeaderLabels(
            {QStringLiteral("名称"), own ? QStringLiteral("利用者") : QStringLiteral("公開")});
        ListTraining->setColumnWidth(1, own ? 300 : 80);
        ListTraining->headerItem()->setTextAlignment(1, own ? Qt::AlignLeft : Qt::AlignCenter);
        for (const CTrainingMenuListRow& r : rows_) {
            QString name = QString::fromStdString(r.Name);
            // The suffix goes into the cell and not into r.Name: a menu 朝 with a StoredAttribute
            // of 7 is listed as 朝［種別 7］.
            if (!r.StoredAttribute.empty())
                name +=
                    QStringLiteral("［種別 %1］").arg(QString::fromStdString(r.StoredAttribute));
            auto* item = new QTreeWidgetItem(
                ListTraining, {name, QString::fromStdString(own ? r.PatientName : r.UsedMark)});
            if (!own) item->setTextAlignment(1, Qt::AlignCenter);
            item->setData(0, Qt::UserRole, r.GroupID);
        }
        // The other three buttons are left to UpdateListButtons, because they stay hidden on the
        // patients' tab.
        for (QWidget* w : {static_cast<QWidget*>(BitBtnSelect), PanelList}) w->show();
        UpdateListButtons();
        BitBtnBack->hide();
        PanelDetail->hide();
        return;
    }
    if (mode != 2 && mode != 3) return;
    std::string patient;
    if (mode == 3) {
        const int row = SelectedRow();
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        // The id is taken from the list item and the patient from rows_ at the same index, which
        // works because both were filled together.
        GroupID = std::to_string(ListTraining->topLevelItem(row)->data(0, Qt::UserRole).toInt());
        patient = rows_[static_cast<size_t>(row)].PatientID;
    }
    if (mode == 2 && own) return;
    // A menu that could not be read leaves the list as it was, not an empty editor.
    auto* detail = new TFormTrainingDetail(PanelDetail);
    if (!detail->LoadTrainingMenu(Attribute, GroupID, own ? patient : std::string())) {
        delete detail;
        Mode = 1;
        GroupID.clear();
        return;
    }
    // Replaced only now that the new editor has loaded; deleting a null Detail the first time does
    // nothing.
    delete Detail;
    Detail = detail;
    Detail->setGeometry(PanelDetail->rect());
    // Qt does not show a child added to a parent that is already visible until it is asked to.
    Detail->show();
    for (QWidget* w :
         {static_cast<QWidget*>(BitBtnAdd), static_cast<QWidget*>(BitBtnSelect),
          static_cast<QWidget*>(BitBtnUp), static_cast<QWidget*>(BitBtnDown), PanelList})
        w->hide();
    BitBtnBack->show();
    PanelDetail->show();
    // What is typed next goes into the menu's first field, not nowhere.
    if (mode == 2) FocusFirstField(Detail);
}

// Serves both the double click and BitBtnSelect, so an edit opens the same way from either.
void TFormTraining::ListTrainingDblClick() {
    if (!rows_.empty() && SelectedRow() >= 0) ShowTrainingMenus(3);
}

// Exchanges the selected menu with the one above (-1) or below (1).
void TFormTraining::MoveSelected(int step) {
    const int row = SelectedRow();
    const int other = row + step;
    // Without a selection row is -1, and a step of 1 would make other 0, a valid index; the first
    // test stops that.
    if (row < 0 || other < 0 || other >= static_cast<int>(rows_.size())) return;
    // Copies, as SwapSortNo refills rows_ before it returns.
    const CTrainingMenuListRow a = rows_[static_cast<size_t>(row)];
    const CTrainingMenuListRow b = rows_[static_cast<size_t>(other)];
    SwapSortNo(a.GroupID, a.SortNo, b.GroupID, b.SortNo);
    // The reread list has no selection. Choosing the new position lets the same menu be moved on
    // with the next click, provided the reread gave that many rows.
    if (other < ListTraining->topLevelItemCount())
        ListTraining->setCurrentItem(ListTraining->topLevelItem(other));
}

// Rereads the list whether or not the swap succeeded, so that the order shown is the stored one.
void TFormTraining::SwapSortNo(int groupId1, int sortNo1, int groupId2, int sortNo2) {
    try {
        CDBTrainingMenu(&DataModuleDB->Database).SwapSortNo(groupId1, sortNo1, groupId2, sortNo2);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    ShowTrainingMenus(1);
}

}  // namespace manager
