/*
 * Fills a two-list picker: the right list shows the institutions read from the database, the left
 * one those chosen, and rows are matched by the id each item carries. The constructor loads only
 * the right list and leaves the left one empty. The add and delete handlers change the left list
 * alone, then refresh the buttons. Nothing is written to the database here; the outcome is the
 * left list together with Accepted.
 */
#include "manager/people/_dlginstitution.h"

#include <QLabel>
#include <QListWidget>

#include "manager/people/Peopleui.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

TDlgInstitution::TDlgInstitution(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgInstitution");
    setWindowTitle(QStringLiteral("所属施設設定"));
    setFixedSize(439, 290);
    ui::Label(this, QStringLiteral("所属施設"), 12, 8);
    ui::Label(this, QStringLiteral("施設選択"), 262, 8);
    ListBoxInstitutionAdd = ui::Make<QListWidget>(this, "ListBoxInstitutionAdd", 12, 28, 165, 210);
    ListBoxInstitution = ui::Make<QListWidget>(this, "ListBoxInstitution", 262, 28, 165, 210);
    for (auto* l : {ListBoxInstitutionAdd, ListBoxInstitution}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        StyleListSelection(l);
    }
    // Made after the list, so it stacks above it, inset by 4 pixels on each side.
    LabelListFault = ui::Make<QLabel>(this, "LabelListFault", 266, 32, 157, 202);
    LabelListFault->setWordWrap(true);
    LabelListFault->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelListFault->setStyleSheet(QStringLiteral("color: #c00000; background: transparent;"));
    LabelListFault->hide();
    BitBtnAdd = ui::Button(this, "BitBtnAdd", QStringLiteral("← 追加"), 184, 80, 72);
    BitBtnDelete = ui::Button(this, "BitBtnDelete", QStringLiteral("削除 →"), 184, 130, 72);
    BitBtnSet = ui::Button(this, "BitBtnSet", QStringLiteral("OK"), 246, 250);
    BitBtnCancel = ui::Button(this, "BitBtnCancel", QStringLiteral("キャンセル"), 340, 250);
    BitBtnCancel->setShortcut(Qt::Key_Escape);

    if (DataModuleDB) {
        CQuery& q = DataModuleDB->QueryInstitution;
        try {
            DataModuleDB->OpenInstitutions();
            for (q.First(); !q.Eof(); q.Next()) {
                auto* item = new QListWidgetItem(ui::Q(q.FieldByName("Name").AsString()),
                                                 ListBoxInstitution);
                item->setData(Qt::UserRole, q.FieldByName("InstitutionID").AsInteger());
            }
        } catch (...) {
            // An empty list would read as no institution to choose: it says why instead.
            LabelListFault->setText(QStringLiteral("施設の一覧を読み込めませんでした。\n") +
                                    ui::Q(ReadFailureText()));
            LabelListFault->show();
            ShowErrorFor(std::current_exception());
        }
    }
    // Connected after the lists are filled, so the first button state comes from the direct call
    // below.
    connect(ListBoxInstitution, &QListWidget::currentRowChanged, this,
            [this] { UpdateInstitutionButtons(); });
    connect(ListBoxInstitutionAdd, &QListWidget::currentRowChanged, this,
            [this] { UpdateInstitutionButtons(); });
    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { BitBtnAddClick(); });
    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { BitBtnDeleteClick(); });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] { BitBtnSetClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateInstitutionButtons();
}

void TDlgInstitution::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Rows put into the left list before showing need not change its current row, so the count is
    // read again here.
    UpdateInstitutionButtons();
}

void TDlgInstitution::UpdateInstitutionButtons() {
    // Add and delete are enabled by the current row but act on the selected rows. OK needs at
    // least one chosen row.
    BitBtnAdd->setEnabled(ListBoxInstitution->currentRow() != -1);
    BitBtnDelete->setEnabled(ListBoxInstitutionAdd->currentRow() != -1);
    BitBtnSet->setEnabled(ListBoxInstitutionAdd->count() > 0);
}

// Copies the selected rows and leaves them in the right list. Duplicates are found by id, not by
// name: with 3 already chosen, selecting 3 and 5 adds only 5.
void TDlgInstitution::BitBtnAddClick() {
    for (int i = 0; i < ListBoxInstitution->count(); ++i) {
        QListWidgetItem* src = ListBoxInstitution->item(i);
        if (!src->isSelected()) continue;
        const int id = src->data(Qt::UserRole).toInt();
        bool present = false;
        for (int j = 0; j < ListBoxInstitutionAdd->count(); ++j)
            if (ListBoxInstitutionAdd->item(j)->data(Qt::UserRole).toInt() == id) present = true;
        if (present) continue;
        auto* item = new QListWidgetItem(src->text(), ListBoxInstitutionAdd);
        item->setData(Qt::UserRole, id);
    }
    UpdateInstitutionButtons();
}

void TDlgInstitution::BitBtnDeleteClick() {
    // Runs backwards because taking a row shifts the later ones up. takeItem gives up ownership,
    // so the item is deleted here.
    for (int i = ListBoxInstitutionAdd->count() - 1; i >= 0; --i)
        if (ListBoxInstitutionAdd->item(i)->isSelected()) delete ListBoxInstitutionAdd->takeItem(i);
    if (ListBoxInstitutionAdd->count() == 0) ListBoxInstitutionAdd->setCurrentRow(-1);
    UpdateInstitutionButtons();
}

void TDlgInstitution::BitBtnSetClick() {
    // Set before accept(), which closes the dialog and signals its end.
    Accepted = true;
    accept();
}

}  // namespace manager
