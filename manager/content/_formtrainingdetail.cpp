/*
 * Edits one training menu: its name, its note, whether it is published, and its ordered items.
 * LoadTrainingMenu fills the form from the database or empties it for a new menu; after that the
 * item buttons change just the rows on screen. MenuOnScreen gathers the form into one
 * CTrainingMenu, which StoreMenu or BitBtnDelClick hands to the database class. Both load again
 * after a success, so that the ids, the marks and the visible buttons match what is stored.
 */
#include "manager/content/_formtrainingdetail.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "manager/content/Contentui.h"
#include "manager/content/_dlgdeftrainingmenu.h"
#include "manager/content/_dlgtrainingdetail.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/TextLimit.h"

namespace manager {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w, int h = 28) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

// Carries over what the item dialog works on. StoredDetailNo and Changed are not part of it, so
// ButtonModClick has to put them back after the round trip.
TTrainingInfo InfoOf(const CTrainingMenuItem& it) {
    TTrainingInfo info;
    info.TrainingID = it.TrainingID;
    info.TrainingName = it.TrainingName;
    info.Kind1 = it.Kind1;
    info.Kind1Name = it.Kind1Name;
    info.Kind2 = it.Kind2;
    info.Kind2Name = it.Kind2Name;
    info.Level = it.Level;
    info.LevelName = it.LevelName;
    info.Speed = it.Speed;
    info.SpeedName = it.SpeedName;
    info.Count = it.Count;
    info.CountName = it.CountName;
    return info;
}

// Leaves StoredDetailNo at its default, which suits a newly added row; an edited row needs its old
// number restored by the caller.
CTrainingMenuItem ItemOf(const TTrainingInfo& info) {
    CTrainingMenuItem it;
    it.TrainingID = info.TrainingID;
    it.TrainingName = info.TrainingName;
    it.Kind1 = info.Kind1;
    it.Kind1Name = info.Kind1Name;
    it.Kind2 = info.Kind2;
    it.Kind2Name = info.Kind2Name;
    it.Level = info.Level;
    it.LevelName = info.LevelName;
    it.Speed = info.Speed;
    it.SpeedName = info.SpeedName;
    it.Count = info.Count;
    it.CountName = info.CountName;
    return it;
}

}  // namespace

TFormTrainingDetail::TFormTrainingDetail(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormTrainingDetail");
    resize(Width, Height);

    GroupBox1 = new QGroupBox(QStringLiteral("トレーニングメニュー"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 2, 620, 342);

    auto* nameLabel = new QLabel(QStringLiteral("トレーニング名"), GroupBox1);
    nameLabel->setGeometry(10, 23, 88, 18);
    EditName = new QLineEdit(GroupBox1);
    EditName->setObjectName("EditName");
    EditName->setGeometry(100, 20, 300, 24);
    // Counted in CP932 bytes: 50 ASCII letters fit, but just 25 kanji.
    platform::LimitTextField(EditName, {.Unit = platform::LimitUnit::Cp932Bytes,
                                        .Max = 50,
                                        .Name = QStringLiteral("トレーニング名")});
    CheckUsed = new QCheckBox(QStringLiteral("公開しない"), GroupBox1);
    CheckUsed->setObjectName("CheckUsed");
    CheckUsed->setGeometry(420, 22, 120, 20);

    auto* noteLabel = new QLabel(QStringLiteral("説明"), GroupBox1);
    noteLabel->setGeometry(10, 53, 88, 18);
    MemoNote = new QPlainTextEdit(GroupBox1);
    MemoNote->setObjectName("MemoNote");
    MemoNote->setGeometry(100, 50, 508, 46);
    MemoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    platform::LimitTextField(
        MemoNote,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 500, .Name = QStringLiteral("説明")});

    auto* itemsGroup = new QGroupBox(QStringLiteral("トレーニング内容"), GroupBox1);
    itemsGroup->setObjectName("GroupBoxTraining");
    itemsGroup->setGeometry(6, 100, 608, 202);
    ListTraining = new QTreeWidget(itemsGroup);
    ListTraining->setObjectName("ListTraining");
    MarkEditedList(ListTraining);  // its rows are stored only by 登録
    ListTraining->setGeometry(8, 20, 536, 174);
    content::SetupList(ListTraining);
    content::SetItemColumns(ListTraining);
    ButtonUp = MakeButton(itemsGroup, "ButtonUp", QStringLiteral("↑"), 550, 20, 50);
    ButtonDown = MakeButton(itemsGroup, "ButtonDown", QStringLiteral("↓"), 550, 52, 50);
    ButtonAdd = MakeButton(itemsGroup, "ButtonAdd", QStringLiteral("新規"), 550, 100, 50);
    ButtonMod = MakeButton(itemsGroup, "ButtonMod", QStringLiteral("編集"), 550, 132, 50);
    ButtonRmv = MakeButton(itemsGroup, "ButtonRmv", QStringLiteral("削除"), 550, 164, 50);

    BitBtnDefTrainingMenu = MakeButton(GroupBox1, "BitBtnDefTrainingMenu",
                                       QStringLiteral("既定トレーニングメニュー"), 8, 308, 190);
    BitBtnUpd = MakeButton(GroupBox1, "BitBtnUpd", QStringLiteral("登録"), 430, 308, 86);
    BitBtnIns = MakeButton(GroupBox1, "BitBtnIns", QStringLiteral("登録"), 524, 308, 86);
    // Shares its place with BitBtnIns; LoadTrainingMenu shows one or the other, depending on
    // whether the menu is stored.
    BitBtnDel = MakeButton(GroupBox1, "BitBtnDel", QStringLiteral("削除"), 524, 308, 86);
    // Until something is loaded the form stands for a new menu, which can be neither updated nor
    // deleted.
    BitBtnUpd->hide();
    BitBtnDel->hide();

    connect(ListTraining, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateRowButtons(); });
    connect(ListTraining, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedRow() >= 0) ButtonModClick();
    });
    connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connect(ButtonMod, &QPushButton::clicked, this, [this] { ButtonModClick(); });
    connect(ButtonRmv, &QPushButton::clicked, this, [this] { ButtonRmvClick(); });
    connect(ButtonUp, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(ButtonDown, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(BitBtnDefTrainingMenu, &QPushButton::clicked, this,
            [this] { BitBtnDefTrainingMenuClick(); });
    connect(BitBtnIns, &QPushButton::clicked, this, [this] { BitBtnInsClick(); });
    connect(BitBtnUpd, &QPushButton::clicked, this, [this] { BitBtnUpdClick(); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { BitBtnDelClick(); });
    UpdateRowButtons();
}

// Gives -1 unless a row is really selected, since a current item may remain after the selection is
// cleared.
int TFormTrainingDetail::SelectedRow() const {
    QTreeWidgetItem* item = ListTraining->currentItem();
    if (!item || !item->isSelected()) return -1;
    return ListTraining->indexOfTopLevelItem(item);
}

// Must be called after each change to the rows as well as to the selection: adding a row below the
// last one, for example, makes the former last row movable downwards.
void TFormTrainingDetail::UpdateRowButtons() {
    const int row = SelectedRow();
    const int n = ListTraining->topLevelItemCount();
    ButtonMod->setEnabled(row >= 0);
    ButtonRmv->setEnabled(row >= 0);
    ButtonUp->setEnabled(row > 0);
    ButtonDown->setEnabled(row >= 0 && row < n - 1);
    ButtonAdd->setEnabled(true);
}

// Fills the form with a stored menu, or empties it when there is none. A menu that no longer
// exists counts as loaded; false comes back only after an exception, which has been shown by then,
// and the form may be partly filled in that case.
bool TFormTrainingDetail::LoadTrainingMenu(int attribute, const std::string& groupId,
                                           const std::string& patientUserId) {
    bool loaded = true;
    try {
        if (!DataModuleDB->QueryTraining.Active()) DataModuleDB->OpenTrainings();
        // Emptied before reading, so that a new menu does not take over the value of the one shown
        // before.
        LoadedSortNo.clear();
        Attribute = attribute;
        GroupID = groupId;
        PatientID = patientUserId;
        CDBTrainingMenu db(&DataModuleDB->Database);
        // For a patient's menu the id passed in is replaced by the one found for the patient, so
        // callers may pass an empty or outdated id.
        if (Attribute == 2) GroupID = db.PatientGroupID(PatientID);
        CheckUsed->setChecked(false);
        // A patient's menu has no published choice; its box is unticked and hidden, and
        // MenuOnScreen then reports it as used.
        CheckUsed->setVisible(Attribute != 2);
        copiedDefault_ = false;

        CTrainingMenu menu;
        // A menu that is no longer there gives the empty new menu.
        if (!GroupID.empty() && !db.ReadMenu(GroupID, menu)) GroupID.clear();
        // Taken after the read, which clears GroupID for a missing menu. It decides between
        // BitBtnIns alone and the pair BitBtnUpd and BitBtnDel, so a store cannot take the wrong
        // path.
        const bool stored = !GroupID.empty();
        BitBtnIns->setVisible(!stored);
        BitBtnUpd->setVisible(stored);
        BitBtnDel->setVisible(stored);
        ListTraining->clear();
        if (!stored) {
            EditName->clear();
            MemoNote->clear();
            noteCrLf_ = false;
            // Matches the unticked box, so an untouched new menu shows no change of this flag.
            loadedUsed_ = true;
        } else {
            EditName->setText(QString::fromStdString(menu.Name));
            MemoNote->setPlainText(QString::fromStdString(menu.Note));
            // The memo gives its text back with plain LF, so the kind of line break has to be
            // remembered from the stored note.
            noteCrLf_ = menu.Note.find("\r\n") != std::string::npos;
            CheckUsed->setChecked(!menu.Used);
            loadedUsed_ = menu.Used;
            LoadedSortNo = menu.LoadedSortNo;
            int position = 0;
            for (const CTrainingMenuItem& it : menu.Items)
                content::AddItemRow(ListTraining, ++position, it);
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
        loaded = false;
    }
    UpdateRowButtons();
    // Follows the filling, so that the values just put in are the ones marked. It runs after an
    // error too.
    MarkFieldsAsShown(this);
    return loaded;
}

void TFormTrainingDetail::ButtonAddClick() {
    // Declared before dlg, which gets its address and writes the answer through it; the dialog is
    // then destroyed first.
    TTrainingInfo info;
    TDlgTrainingDetail dlg(this);
    try {
        dlg.LoadItem(&info);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    dlg.exec();
    // The result of exec is not looked at: a positive TrainingID is what tells that an item was
    // chosen, and without one no row is added.
    if (info.TrainingID > 0) {
        const int position = ListTraining->topLevelItemCount() + 1;
        content::AddItemRow(ListTraining, position, ItemOf(info));
    }
    UpdateRowButtons();
}

// Opens the selected row in the item dialog and writes the answer back into the same row, whose
// place in the order is kept.
void TFormTrainingDetail::ButtonModClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    QTreeWidgetItem* item = ListTraining->topLevelItem(row);
    TTrainingInfo info = InfoOf(content::ItemOfRow(item));
    TDlgTrainingDetail dlg(this);
    try {
        dlg.LoadItem(&info);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    dlg.exec();
    CTrainingMenuItem changed = ItemOf(info);
    // Without this the edited row would lose its tie to the stored item it came from.
    changed.StoredDetailNo = content::ItemOfRow(item).StoredDetailNo;
    // Once set, the mark stays: a row changed in one dialog and then opened again without a change
    // still counts as changed.
    changed.Changed = content::ItemOfRow(item).Changed || info.Changed;
    content::SetItemCells(item, changed);
    UpdateRowButtons();
}

void TFormTrainingDetail::ButtonRmvClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    // takeTopLevelItem only detaches the row and hands it to the caller, so it must be deleted
    // here.
    delete ListTraining->takeTopLevelItem(row);
    // Closes the gap: of the positions 1, 2, 3 with the second removed, the remaining rows become
    // 1, 2.
    content::RenumberRows(ListTraining);
    // Qt may make a neighbour current after a removal. Clearing both the current item and the
    // selection keeps a second click on the button from removing that one too.
    ListTraining->setCurrentItem(nullptr);
    ListTraining->clearSelection();
    UpdateRowButtons();
}

// Swaps the contents of two neighbouring rows instead of moving the row items, so each position
// number stays where it is.
void TFormTrainingDetail::MoveRow(int step) {
    const int row = SelectedRow();
    const int other = row + step;
    // With no selection row is -1, and step 1 would give the valid index 0; hence the separate
    // test of row.
    if (row < 0 || other < 0 || other >= ListTraining->topLevelItemCount()) return;
    QTreeWidgetItem* a = ListTraining->topLevelItem(row);
    QTreeWidgetItem* b = ListTraining->topLevelItem(other);
    // Both are read before either is written; otherwise the second row would get its own contents
    // back and one item would be lost.
    const CTrainingMenuItem ia = content::ItemOfRow(a), ib = content::ItemOfRow(b);
    content::SetItemCells(a, ib);
    content::SetItemCells(b, ia);
    // The selection follows the moved item, so the button can be pressed repeatedly.
    ListTraining->setCurrentItem(b);
    UpdateRowButtons();
}

// Overwrites the form with a copy of the menu chosen in the dialog. GroupID is left alone, so
// doing this on a stored menu and then storing it makes a version of that menu and not a separate
// one.
void TFormTrainingDetail::BitBtnDefTrainingMenuClick() {
    TDlgDefTrainingMenu dlg(this);
    dlg.exec();
    if (!dlg.Chosen) return;
    QTreeWidgetItem* chosen = dlg.ListDefTrainingMenu->currentItem();
    if (!chosen) return;
    EditName->setText(chosen->text(0));
    MemoNote->setPlainText(chosen->text(1));
    // Replaces the value from the last load, because the note now comes from the dialog.
    noteCrLf_ = chosen->text(1).contains(QStringLiteral("\r\n"));
    CheckUsed->setChecked(false);
    // The values were set by the program and not typed, so this flag is what makes MenuOnScreen
    // report the name, the note and the used flag as changed.
    copiedDefault_ = true;
    ListTraining->clear();
    // The default menu's items are new items of this menu.
    for (int i = 0; i < dlg.ListTraining->topLevelItemCount(); ++i) {
        // The originals belong to the dialog's list and go away with it. The clone is owned by
        // nobody until addTopLevelItem gives it to this list.
        QTreeWidgetItem* copy = dlg.ListTraining->topLevelItem(i)->clone();
        copy->setData(0, Qt::UserRole, 0);
        ListTraining->addTopLevelItem(copy);
    }
    ListTraining->setCurrentItem(nullptr);
    ListTraining->clearSelection();
    UpdateRowButtons();
}

CTrainingMenu TFormTrainingDetail::MenuOnScreen() const {
    CTrainingMenu m;
    m.Attribute = Attribute;
    m.GroupID = GroupID;
    m.PatientID = PatientID;
    m.LoadedSortNo = LoadedSortNo;
    m.Name = EditName->text().toStdString();
    // The memo shows lines; a note stored with CR LF gets them back.
    QString note = MemoNote->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text was brought to plain LF just before, so no break can end up as CR CR LF. A note
    // stored as "a\r\nb" is read from the memo as "a\nb" and leaves here as "a\r\nb" again.
    if (noteCrLf_) note.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m.Note = note.toStdString();
    m.Used = !CheckUsed->isChecked();
    m.Items = content::ItemsOf(ListTraining);
    m.NameChanged = copiedDefault_ || platform::EditedByUser(EditName);
    m.NoteChanged = copiedDefault_ || platform::EditedByUser(MemoNote);
    // Loaded as used and with the box now ticked, m.Used is false against true, so it counts as
    // changed; ticking and unticking again does not.
    m.UsedChanged = copiedDefault_ || m.Used != loadedUsed_;
    return m;
}

// Collects the failures and shows them together; StoreMenu goes on only if the result is true.
bool TFormTrainingDetail::ValidateMenu() {
    std::vector<std::string> failed;
    if (EditName->text().isEmpty()) failed.push_back("E051");
    if (ListTraining->topLevelItemCount() == 0) failed.push_back("E054");
    // The limit concerns published menus, so an unpublished one or a patient's own is not counted
    // against it.
    if (Attribute != 2 && !CheckUsed->isChecked()) {
        try {
            CDBTrainingMenu db(&DataModuleDB->Database);
            // With four menus counted this one passes; with five E055 is reported.
            if (db.CountOfferedMenus(Attribute, GroupID) >= 5) failed.push_back("E055");
        } catch (...) {
            ShowErrorFor(std::current_exception());
            // If the count cannot be read the menu is refused, and the failures gathered so far
            // are not shown.
            return false;
        }
    }
    for (const std::string& refusal : {content::Cp932Refusal("トレーニング名", EditName->text()),
                                       content::Cp932Refusal("説明", MemoNote->toPlainText())})
        if (!refusal.empty()) failed.push_back(refusal);
    return Msg().ShowValidation(failed);
}

void TFormTrainingDetail::BitBtnInsClick() {
    StoreMenu("Q011", [](CDBTrainingMenu& db, const CTrainingMenu& m) { return db.StoreNew(m); });
}

void TFormTrainingDetail::BitBtnUpdClick() {
    StoreMenu("Q012",
              [](CDBTrainingMenu& db, const CTrainingMenu& m) { return db.StoreVersion(m); });
}

// The shared path of both 登録 buttons, which differ in the question and in the database call. The
// callback returns the id of the stored menu and reports failure by throwing.
void TFormTrainingDetail::StoreMenu(
    const char* question,
    const std::function<std::string(CDBTrainingMenu&, const CTrainingMenu&)>& store) {
    if (!ValidateMenu()) return;
    if (AskToStore(this, question) != mrYes) return;
    std::string id;
    try {
        // The new id is adopted only once it is committed: after a rollback
        // the screen stays on the version that is still stored.
        CDBTrainingMenu db(&DataModuleDB->Database);
        id = store(db, MenuOnScreen());
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    GroupID = id;
    Msg().ShowMsg("I011");
    // The reload picks up the stored state of the items and the sort number, marks the fields
    // afresh and, after a first store, swaps BitBtnIns for BitBtnUpd and BitBtnDel.
    LoadTrainingMenu(Attribute, GroupID, PatientID);
}

// Runs without ValidateMenu, so a menu with an empty name or no items on screen can still be
// deleted. After an error the form keeps its contents and its id.
void TFormTrainingDetail::BitBtnDelClick() {
    if (Msg().ShowMsg("Q013") != mrYes) return;
    try {
        CDBTrainingMenu(&DataModuleDB->Database).Delete(MenuOnScreen());
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    Msg().ShowMsg("I011");
    // The empty id turns the form into a new menu; for a patient the load looks up the id again.
    LoadTrainingMenu(Attribute, std::string(), PatientID);
}

}  // namespace manager
