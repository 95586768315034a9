#include "manager/content/_dlgdeftrainingmenu.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "manager/content/Contentui.h"
#include "manager/content/Dbtrainingmenu.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Fonts.h"

namespace manager {

TDlgDefTrainingMenu::TDlgDefTrainingMenu(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgDefTrainingMenu");
    setWindowTitle(QStringLiteral("既定トレーニングメニュー"));
    setFixedSize(619, 306);
    content::PaintForm(this);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));

    auto* label = new QLabel(QStringLiteral("トレーニングメニュー"), this);
    label->setGeometry(8, 6, 200, 18);
    ListDefTrainingMenu = new QTreeWidget(this);
    ListDefTrainingMenu->setObjectName("ListDefTrainingMenu");
    ListDefTrainingMenu->setGeometry(8, 24, 603, 96);
    content::SetupList(ListDefTrainingMenu);
    ListDefTrainingMenu->setColumnCount(2);
    ListDefTrainingMenu->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("説明")});
    ListDefTrainingMenu->setColumnWidth(0, 240);
    // A note runs to 500 bytes over several lines: its column takes the rest of the list and
    // its rows grow to hold it whole, wrapped.
    ListDefTrainingMenu->header()->setStretchLastSection(true);
    ListDefTrainingMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content::WrapCells(ListDefTrainingMenu);

    auto* group = new QGroupBox(QStringLiteral("トレーニングメニューの内容"), this);
    group->setObjectName("GroupBox1");
    group->setGeometry(8, 126, 603, 136);
    ListTraining = new QTreeWidget(group);
    ListTraining->setObjectName("ListTraining");
    ListTraining->setGeometry(8, 20, 587, 108);
    content::SetupList(ListTraining);
    content::SetItemColumns(ListTraining);

    BitBtnSet = new QPushButton(QStringLiteral("OK"), this);
    BitBtnSet->setObjectName("BitBtnSet");
    BitBtnSet->setGeometry(427, 270, 88, 30);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setGeometry(523, 270, 88, 30);

    connect(ListDefTrainingMenu, &QTreeWidget::itemSelectionChanged, this,
            [this] { ListDefTrainingMenuSelectItem(); });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] {
        Chosen = true;
        accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOkButton();
}

void TDlgDefTrainingMenu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TDlgDefTrainingMenu::FormShow() {
    ListDefTrainingMenu->clear();
    try {
        CDBTrainingMenu db(&DataModuleDB->Database);
        for (const CTrainingMenuListRow& r : db.ListMenus(4)) {
            // Stored with CR LF: shown as its lines.
            auto* item = new QTreeWidgetItem(
                ListDefTrainingMenu,
                {QString::fromStdString(r.Name), QString::fromStdString(r.Note).remove('\r')});
            item->setData(0, Qt::UserRole, r.GroupID);
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    UpdateOkButton();
}

void TDlgDefTrainingMenu::UpdateOkButton() {
    QTreeWidgetItem* item = ListDefTrainingMenu->currentItem();
    BitBtnSet->setEnabled(item && item->isSelected());
}

void TDlgDefTrainingMenu::ListDefTrainingMenuSelectItem() {
    UpdateOkButton();
    QTreeWidgetItem* item = ListDefTrainingMenu->currentItem();
    if (!item || !item->isSelected()) return;
    try {
        CDBTrainingMenu db(&DataModuleDB->Database);
        CTrainingMenu menu;
        if (!db.ReadMenu(std::to_string(item->data(0, Qt::UserRole).toInt()), menu)) return;
        ListTraining->clear();
        int position = 0;
        for (const CTrainingMenuItem& it : menu.Items)
            content::AddItemRow(ListTraining, ++position, it);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

}  // namespace manager
