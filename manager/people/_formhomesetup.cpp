/*
 * Lists, adds, edits and deletes the rows of mst_Institution with two panels of equal size, a list
 * and one shared form. ChangeState is the hub: a button asks it for a state, it reads what that
 * state needs and swaps the panels, and state_ then tells BitBtnExecClick whether to insert,
 * update or delete. A save validates, asks, writes in a transaction and goes back to hsList, which
 * reads the list again. LoadDetail notes what the fields cannot show, NULLs and a missing hyphen,
 * and the update uses those notes to write untouched values back unchanged. The statements on
 * institutions share Query1, so the result of one is gone when the next begins.
 */
#include "manager/people/_formhomesetup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "manager/people/Keyretry.h"
#include "manager/people/Peopleui.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

namespace {
// Both users of this text append to it, the list an ORDER BY and LoadDetail another AND, so it has
// to end inside the WHERE clause. For a ZipCode of 123-4567, Zip1 is 123 and Zip2 is 4567, since
// substr counts from 1 and position 4 is the hyphen. The outer join keeps an institution whose
// prefecture code has no row in mst_CdName. Institution 0 is left out because new staff members
// are stored with that number.
const std::string kListSelect =
    "SELECT a.InstitutionID, a.InstitutionCode, a.Name, a.ZipCode, substr(a.ZipCode, 1, 3) AS "
    "Zip1, "
    "substr(a.ZipCode, 5, 4) AS Zip2, a.PrefectureCD, a.Address1, a.Address2, a.Tel, a.Fax, "
    "a.Deleted, " +
    CodeNameSql("b.Name", "a.PrefectureCD") + " AS PrefectureName, concat(" +
    CodeNameSql("b.Name", "a.PrefectureCD") +
    ", a.Address1, a.Address2) AS Address "
    "FROM mst_Institution a LEFT OUTER JOIN mst_CdName b ON b.CodeGroup = 'PREFECTURE_ID' AND "
    "b.Code = a.PrefectureCD "
    "WHERE a.Deleted = false AND a.InstitutionID <> 0";
}

// Creates each widget once and then enters hsList, so the first read of the list happens during
// construction. DataModuleDB may be null here; Query1 then has no database and the prefecture
// choices are not filled.
TFormHomeSetup::TFormHomeSetup(QWidget* owner)
    : TFormBase(owner), Query1(DataModuleDB ? &DataModuleDB->Database : nullptr) {
    setObjectName("FormHomeSetup");
    SetCaption(QStringLiteral("施設登録"));
    resize(DesignWidth, DesignHeight);

    // Both panels cover the whole form. ChangeState shows one and hides the other, so they are
    // never meant to be visible together.
    PanelList = Make<QWidget>(this, "PanelList", 0, 0, DesignWidth, DesignHeight);
    Label(PanelList, QStringLiteral("登録施設一覧"), 16, 10);
    ListHome = Make<QTreeWidget>(PanelList, "ListHome", 16, 32, 606, 326);
    SetupReportList(ListHome);
    SetColumns(ListHome, {{"施設コード", 80, Qt::AlignLeft},
                          {"施設名", 170, Qt::AlignLeft},
                          {"郵便番号", 70, Qt::AlignHCenter},
                          {"住所", 320, Qt::AlignLeft}});
    BitBtnIns = Button(PanelList, "BitBtnIns", QStringLiteral("新規"), 332, 372);
    BitBtnUpd = Button(PanelList, "BitBtnUpd", QStringLiteral("編集"), 432, 372);
    BitBtnDel = Button(PanelList, "BitBtnDel", QStringLiteral("削除"), 532, 372);

    PanelDetail = Make<QWidget>(this, "PanelDetail", 0, 0, DesignWidth, DesignHeight);
    LabelDetailTitle = Make<QLabel>(PanelDetail, "LabelDetailTitle", 16, 10, 400, 20);
    QFont bold = LabelDetailTitle->font();
    bold.setBold(true);
    LabelDetailTitle->setFont(bold);
    const int lx = 40, ex = 150;
    int y = 48;
    // Puts a caption in the left column and returns the top for its field, then moves y on by 34.
    // The first call returns 48, the next 82. The order of the calls is therefore the order on the
    // screen.
    auto row = [&](const QString& caption) {
        Label(PanelDetail, caption, lx, y + 4);
        int top = y;
        y += 34;
        return top;
    };
    int t = row(QStringLiteral("施設コード"));
    EditCode = Make<QLineEdit>(PanelDetail, "EditCode", ex, t, 160, 24);
    // The limit counts CP932 bytes, not characters. A kanji or full-width kana takes two bytes
    // there, so 20 bytes hold 20 half-width characters or 10 full-width ones.
    platform::LimitTextField(
        EditCode,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 20, .Name = QStringLiteral("施設コード")});
    t = row(QStringLiteral("施設名"));
    EditName = Make<QLineEdit>(PanelDetail, "EditName", ex, t, 400, 24);
    platform::LimitTextField(
        EditName,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 100, .Name = QStringLiteral("施設名")});
    t = row(QStringLiteral("郵便番号"));
    EditZip1 = Make<QLineEdit>(PanelDetail, "EditZip1", ex, t, 44, 24);
    Label(PanelDetail, QStringLiteral("－"), ex + 48, t + 4);
    EditZip2 = Make<QLineEdit>(PanelDetail, "EditZip2", ex + 66, t, 54, 24);
    // A digit is one byte in CP932, so these limits are 3 and 4 digits, the same lengths that
    // ValidateInstitution asks for.
    for (auto [e, most] : {std::pair{EditZip1, 3}, {EditZip2, 4}})
        platform::LimitTextField(e, {.Unit = platform::LimitUnit::Cp932Bytes,
                                     .Max = most,
                                     .Allowed = QStringLiteral("0-9"),
                                     .Name = QStringLiteral("郵便番号")});
    t = row(QStringLiteral("県名"));
    ComboPrefecture = Make<QComboBox>(PanelDetail, "ComboPrefecture", ex, t, 140, 24);
    ComboPrefecture->setMaxVisibleItems(60);
    t = row(QStringLiteral("住所１"));
    EditAddress1 = Make<QLineEdit>(PanelDetail, "EditAddress1", ex, t, 440, 24);
    platform::LimitTextField(
        EditAddress1,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 100, .Name = QStringLiteral("住所１")});
    t = row(QStringLiteral("住所２"));
    EditAddress2 = Make<QLineEdit>(PanelDetail, "EditAddress2", ex, t, 440, 24);
    platform::LimitTextField(
        EditAddress2,
        {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 100, .Name = QStringLiteral("住所２")});
    t = row(QStringLiteral("電話番号"));
    EditTel = Make<QLineEdit>(PanelDetail, "EditTel", ex, t, 160, 24);
    t = row(QStringLiteral("FAX番号"));
    EditFax = Make<QLineEdit>(PanelDetail, "EditFax", ex, t, 160, 24);
    // The backslash marks the last hyphen as a character of its own, unlike the one in 0-9, which
    // forms a range. Spaces are not among the allowed characters, which is why the saves take both
    // numbers untrimmed.
    for (auto* e : {EditTel, EditFax})
        platform::LimitTextField(
            e, {.Unit = platform::LimitUnit::Cp932Bytes,
                .Max = 20,
                .Allowed = QStringLiteral("0-9#*\\-"),
                .Name = e == EditTel ? QStringLiteral("電話番号") : QStringLiteral("FAX番号")});
    BitBtnExec = Button(PanelDetail, "BitBtnExec", QStringLiteral("登録"), 432, 372);
    BitBtnBack = Button(PanelDetail, "BitBtnBack", QStringLiteral("戻る"), 532, 372);

    if (DataModuleDB) {
        // The shared query is used as it stands: this form does not open it, and a closed one adds
        // no choices. Each name carries its code as item data, because the code is what
        // PrefectureCD stores.
        CQuery& q = DataModuleDB->QueryPrefecture;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                ComboPrefecture->addItem(Q(q.FieldByName("Name").AsString()),
                                         q.FieldByName("Code").AsInteger());
    }

    // The list buttons do no work themselves. They name a state, and ChangeState decides whether
    // it can be entered.
    connect(BitBtnIns, &QPushButton::clicked, this, [this] { ChangeState(hsNew); });
    connect(BitBtnUpd, &QPushButton::clicked, this, [this] { ChangeState(hsEdit); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { ChangeState(hsDelete); });
    // Going back drops what was typed, so AskToLeave can refuse it first. After a yes the list is
    // read again and shows what other clients stored meanwhile.
    connect(BitBtnBack, &QPushButton::clicked, this, [this] {
        if (AskToLeave(PanelDetail)) ChangeState(hsList);
    });
    connect(BitBtnExec, &QPushButton::clicked, this, [this] { BitBtnExecClick(); });
    connect(ListHome, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateListButtons(); });
    connect(ListHome, &QTreeWidget::itemDoubleClicked, this, [this] { ListHomeDblClick(); });
    // Has to stay last, as hsList fills the list and sets buttons that are created above.
    ChangeState(hsList);
}

TFormHomeSetup::~TFormHomeSetup() { Query1.Close(); }

// In Qt an item can be current without being selected, so both are tested. ChangeState takes the
// record from currentItem, and an enabled button should mean that there is one.
void TFormHomeSetup::UpdateListButtons() {
    const bool sel = ListHome->currentItem() && ListHome->currentItem()->isSelected();
    BitBtnUpd->setEnabled(sel);
    BitBtnDel->setEnabled(sel);
}

void TFormHomeSetup::ListHomeDblClick() {
    if (ListHome->topLevelItemCount() > 0 && ListHome->currentItem()) ChangeState(hsEdit);
}

// A deletion shows the same form with its fields disabled. They still hold the loaded values,
// which ValidateInstitution reads in that state too.
void TFormHomeSetup::SetFieldsEnabled(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditCode, EditName, EditZip1, EditZip2, ComboPrefecture,
                                         EditAddress1, EditAddress2, EditTel, EditFax})
        w->setEnabled(on);
}

// Each branch reads from the database first and swaps the panels last, so a failed read leaves the
// old panel on the screen. state_ is set up front and put back by the early returns and by the
// catch. Errors are shown here and not passed on: if the list cannot be read after a save, the
// form stays open and the caller is not told.
void TFormHomeSetup::ChangeState(int state) {
    const int previous = state_;
    state_ = state;
    try {
        if (state == hsList) {
            selectedId_.clear();
            Query1.Close();
            Query1.SQL = std::string(kListSelect) + " ORDER BY a.InstitutionCode";
            Query1.Params.clear();
            Query1.Open();
            // The old rows go only after Open has succeeded, so a failed read does not empty the
            // list.
            ListHome->clear();
            // The InstitutionID goes along with each row and is not shown. The edit and delete
            // branch reads it back through UserRole, so the order of the rows does not matter.
            for (Query1.First(); !Query1.Eof(); Query1.Next())
                AddRow(ListHome,
                       {Q(Query1.FieldByName("InstitutionCode").AsString()),
                        Q(Query1.FieldByName("Name").AsString()),
                        Q(Query1.FieldByName("ZipCode").AsString()),
                        Q(Query1.FieldByName("Address").AsString())},
                       Query1.FieldByName("InstitutionID").AsInteger());
            // Clearing the list took the selection away, so the edit and delete buttons are set
            // again from the new rows.
            UpdateListButtons();
            PanelList->show();
            PanelDetail->hide();
        } else if (state == hsNew) {
            Query1.Close();
            Query1.SQL = "SELECT COUNT(*) AS Cnt FROM mst_Institution WHERE Deleted = false";
            Query1.Params.clear();
            Query1.Open();
            // Ten stored institutions still allow a new one; with eleven E088 is shown and the
            // list stays. The count has no condition on InstitutionID, unlike kListSelect, so a
            // row numbered 0 that is not marked deleted takes one of the eleven places.
            if (Query1.FieldByName("Cnt").AsInteger() >= 11) {
                Msg().ShowMsg("E088");
                state_ = hsList;
                return;
            }
            selectedId_.clear();
            for (QLineEdit* e : {EditCode, EditName, EditZip1, EditZip2, EditAddress1, EditAddress2,
                                 EditTel, EditFax})
                e->clear();
            // No prefecture is preset. ValidateInstitution reports E014 until one is chosen.
            ComboPrefecture->setCurrentIndex(-1);
            // The form may have shown a deletion before, which leaves these fields disabled.
            SetFieldsEnabled(true);
            LabelDetailTitle->setText(QStringLiteral("施設情報新規登録"));
            BitBtnExec->setText(QStringLiteral("登録"));
            PanelList->hide();
            PanelDetail->show();
            // Comes after the clearing above, so the empty form is the state that later changes
            // are measured against.
            MarkFieldsAsShown(PanelDetail);
            // What is typed next goes into the form's first field, not nowhere.
            FocusFirstField(PanelDetail);
        } else if (state == hsEdit || state == hsDelete) {
            QTreeWidgetItem* item = ListHome->currentItem();
            if (!item) {
                state_ = hsList;
                return;
            }
            selectedId_ = std::to_string(item->data(0, Qt::UserRole).toInt());
            // The list row gives only the id. The record is read again, so the form shows what is
            // stored now and not what was stored when the list was filled.
            LoadDetail();
            SetFieldsEnabled(state == hsEdit);
            LabelDetailTitle->setText(state == hsEdit ? QStringLiteral("施設情報編集")
                                                      : QStringLiteral("施設情報削除"));
            BitBtnExec->setText(state == hsEdit ? QStringLiteral("登録") : QStringLiteral("削除"));
            PanelList->hide();
            PanelDetail->show();
            MarkFieldsAsShown(PanelDetail);
        }
    } catch (...) {
        // The panels still show the previous state; so does state_.
        state_ = previous;
        ShowErrorFor(std::current_exception());
    }
}

// Fills the form from the row that selectedId_ names, which ChangeState must have set. Besides the
// texts it records zipHyphen_ and loadedNull_, on which the helpers for the update depend.
void TFormHomeSetup::LoadDetail() {
    Query1.Close();
    Query1.SQL = std::string(kListSelect) + " AND a.InstitutionID = CAST(? AS integer)";
    Query1.SetParams({selectedId_});
    Query1.Open();
    if (Query1.IsEmpty()) return;
    EditCode->setText(Q(Query1.FieldByName("InstitutionCode").AsString()));
    EditName->setText(Q(Query1.FieldByName("Name").AsString()));
    // Split at its hyphen; a code stored otherwise ("9876543") is shown whole in the first part.
    const QString zip = Q(Query1.FieldByName("ZipCode").AsString());
    // For 123-4567 the index is 3, so left(3) gives 123 and mid(4) gives 4567. For 9876543 it is
    // -1 and zipHyphen_ becomes false, which makes ZipText write an untouched code back without a
    // hyphen.
    const qsizetype hyphen = zip.indexOf(QLatin1Char('-'));
    zipHyphen_ = hyphen >= 0;
    EditZip1->setText(zipHyphen_ ? zip.left(hyphen) : zip);
    EditZip2->setText(zipHyphen_ ? zip.mid(hyphen + 1) : QString());
    SelectStored(ComboPrefecture, Query1.FieldByName("PrefectureCD"), QStringLiteral("県名"));
    EditAddress1->setText(Q(Query1.FieldByName("Address1").AsString()));
    EditAddress2->setText(Q(Query1.FieldByName("Address2").AsString()));
    EditTel->setText(Q(Query1.FieldByName("Tel").AsString()));
    EditFax->setText(Q(Query1.FieldByName("Fax").AsString()));
    // An empty field looks the same for NULL and for an empty text, so the NULL columns are
    // remembered by field. The postal code is one column in two fields and is noted under
    // EditZip1, where StoredZip looks for it. The set outlives a record, hence the clear.
    loadedNull_.clear();
    for (auto [e, column] : {std::pair{EditCode, "InstitutionCode"},
                             {EditName, "Name"},
                             {EditZip1, "ZipCode"},
                             {EditAddress1, "Address1"},
                             {EditAddress2, "Address2"},
                             {EditTel, "Tel"},
                             {EditFax, "Fax"}})
        if (Query1.FieldByName(column).IsNull()) loadedNull_.insert(e);
}

namespace {
// What a field of a stored institution stores: trimmed as typed, or as the program loaded it
// when nobody edited it.
std::string StoredText(const QLineEdit* e) {
    // Trimming only edited text means that saving a change in one field does not alter the outer
    // spaces an old value holds in another.
    return S(platform::EditedByUser(e) ? TrimmedText(e->text()) : e->text());
}
}  // namespace

// False for a new institution, whatever the fields hold, so its required fields are checked even
// when nobody touched them. The state test also keeps entries that loadedNull_ still has from an
// earlier record out of play.
bool TFormHomeSetup::Unedited(const QLineEdit* e) const {
    return (state_ == hsEdit || state_ == hsDelete) && !platform::EditedByUser(e);
}

// The update passes an empty optional on as NULL. Once the user edits the field, even a cleared
// one is stored as text and no longer as NULL.
std::optional<std::string> TFormHomeSetup::Stored(const QLineEdit* e, bool trimmed) const {
    // NULL loaded and left alone stays NULL.
    if (Unedited(e) && loadedNull_.count(e)) return std::nullopt;
    return trimmed ? StoredText(e) : S(e->text());
}

// The two parts share one column, so an edit in either makes the whole code an edited one.
bool TFormHomeSetup::ZipAsStored() const {
    return (state_ == hsEdit || state_ == hsDelete) && !platform::EditedByUser(EditZip1) &&
           !platform::EditedByUser(EditZip2);
}

std::optional<std::string> TFormHomeSetup::StoredZip() const {
    if (ZipAsStored() && loadedNull_.count(EditZip1)) return std::nullopt;
    return ZipText();
}

// A loaded 9876543 left alone gives 9876543 again. If the user splits it into 987 and 6543, the
// result is 987-6543, since an edited code gets its hyphen whatever zipHyphen_ says.
std::string TFormHomeSetup::ZipText() const {
    // A stored code nobody edited goes back as it was shown, hyphen or none.
    const bool hyphen = ZipAsStored() ? zipHyphen_ : true;
    return S(EditZip1->text()) + (hyphen ? "-" : "") + S(EditZip2->text());
}

// Gathers the ids of all failed rules and shows them in one go; only the character check ends the
// method by itself. ExecDelete calls it as well. There nothing can be edited, so the rules for the
// text fields do not apply and the prefecture is the one still tested.
bool TFormHomeSetup::ValidateInstitution() {
    // Before anything else: the clients read through an SJIS connection.
    if (!Msg().CheckCp932({{"施設コード", S(EditCode->text())},
                           {"施設名", S(EditName->text())},
                           {"郵便番号", S(EditZip1->text()) + S(EditZip2->text())},
                           {"住所１", S(EditAddress1->text())},
                           {"住所２", S(EditAddress2->text())},
                           {"電話番号", S(EditTel->text())},
                           {"FAX番号", S(EditFax->text())}}))
        return false;
    // A stored value nobody changed is never asked for: another program or an older
    // installation may have left it empty, and the save keeps it as it is.
    std::vector<std::string> failed;
    // A field of nothing but spaces counts as empty, in line with the trimming done before an
    // edited value is stored.
    auto required = [&](const QLineEdit* e, const char* id) {
        if (!Unedited(e) && TrimmedText(e->text()).isEmpty()) failed.push_back(id);
    };
    required(EditCode, "E011");
    required(EditName, "E012");
    // Length is enough of a test, as the fields take digits only: 123 and 4567 pass, 12 and 4567
    // fail. Two bad parts still add a single E013.
    if (!ZipAsStored() && (platform::Cp932Length(S(EditZip1->text())) != 3 ||
                           platform::Cp932Length(S(EditZip2->text())) != 4))
        failed.push_back("E013");
    // Tested for untouched records too, unlike the text fields: the update writes the prefecture
    // each time from the combo and has no way to keep a NULL.
    if (ComboPrefecture->currentIndex() < 0) failed.push_back("E014");
    required(EditAddress1, "E015");
    return Msg().ShowValidation(failed);
}

// One button serves all three actions, and state_ picks which. The Exec methods return to the list
// only after a successful write, so after an error the form is still open with what was typed.
void TFormHomeSetup::BitBtnExecClick() {
    try {
        if (state_ == hsNew)
            ExecNew();
        else if (state_ == hsEdit)
            ExecEdit();
        else if (state_ == hsDelete)
            ExecDelete();
    } catch (...) {
        // RunInTransaction has rolled back already
        ShowErrorFor(std::current_exception());
    }
}

void TFormHomeSetup::ExecNew() {
    if (!ValidateInstitution()) return;
    if (AskToStore(this, "Q011") != mrYes) return;
    const std::string code = S(TrimmedText(EditCode->text())),
                      name = S(TrimmedText(EditName->text()));
    // Validation has made sure of three and four digits, so the stored form is 123-4567, the one
    // LoadDetail splits at its hyphen.
    const std::string zip = S(EditZip1->text()) + "-" + S(EditZip2->text());
    const std::string pref = std::to_string(ComboValue(ComboPrefecture));
    const std::string a1 = S(TrimmedText(EditAddress1->text())),
                      a2 = S(TrimmedText(EditAddress2->text()));
    const std::string tel = S(EditTel->text()), fax = S(EditFax->text());
    std::string newId;
    // The values are read from the form before this block, so a repeated run differs in nothing
    // but the id. The id is read and used in the same run: when another client takes the number
    // first, the insert fails on its key and the next run reads a new maximum.
    RunWithKeyRetry(DataModuleDB->Database, [&] {
        Query1.Close();
        // COALESCE gives 1 for an empty table. Institutions marked deleted are still rows and
        // count in the maximum, so their numbers are not given out again.
        Query1.SQL = "SELECT COALESCE(MAX(InstitutionID), 0) + 1 AS ID FROM mst_Institution";
        Query1.Params.clear();
        Query1.Open();
        newId = Query1.FieldByName("ID").AsString();
        Query1.Close();
        Query1.SQL =
            "INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name, ZipCode, "
            "PrefectureCD, "
            "Address1, Address2, Tel, Fax, Deleted) VALUES (CAST(? AS integer), ?, ?, ?, "
            "CAST(? AS integer), ?, ?, ?, ?, false)";
        Query1.SetParams({newId, code, name, zip, pref, a1, a2, tel, fax});
        Query1.ExecSQL();
    });
    selectedId_ = newId;
    Msg().ShowMsg("I011");
    ChangeState(hsList);
}

// Writes all the columns of the form in one statement. The Stored helpers hand back the loaded
// value for each text nobody edited, so the statement needs no variants.
void TFormHomeSetup::ExecEdit() {
    if (!ValidateInstitution()) return;
    if (AskToStore(this, "Q012") != mrYes) return;
    RunInTransaction(DataModuleDB->Database, [&] {
        Query1.Close();
        Query1.SQL =
            "UPDATE mst_Institution SET InstitutionCode = ?, Name = ?, ZipCode = ?, "
            "PrefectureCD = CAST(? AS integer), Address1 = ?, Address2 = ?, Tel = ?, Fax = ? "
            "WHERE InstitutionID = CAST(? AS integer)";
        // The order is that of the question marks above, with the id last.
        Query1.SetParams({Stored(EditCode), Stored(EditName), StoredZip(),
                          std::to_string(ComboValue(ComboPrefecture)), Stored(EditAddress1),
                          Stored(EditAddress2), Stored(EditTel, false), Stored(EditFax, false),
                          selectedId_});
        // A deletion on this screen only sets a flag and leaves the row, so a count of 0 means
        // that the row itself has gone. The throw rolls the transaction back, and BitBtnExecClick
        // shows the error.
        if (Query1.ExecSQL() != 1)
            throw EDatabaseError("the institution " + selectedId_ + " is gone");
    });
    Msg().ShowMsg("I011");
    ChangeState(hsList);
}

// Refuses with E084 while a person who is not deleted still uses the institution. Patients refer
// to it in mst_User, trainers through mst_TrainerInstitution, so both tables are asked.
void TFormHomeSetup::ExecDelete() {
    if (!ValidateInstitution()) return;
    Query1.Close();
    Query1.SQL =
        "SELECT COUNT(*) AS Cnt FROM mst_User WHERE Deleted = false AND InstitutionID = CAST(? AS "
        "integer)";
    Query1.SetParams({selectedId_});
    Query1.Open();
    int used = Query1.FieldByName("Cnt").AsInteger();
    // The second count is needed only when the first found nobody. Its join to mst_User leaves out
    // links of trainers who are marked deleted.
    if (used == 0) {
        Query1.Close();
        Query1.SQL =
            "SELECT COUNT(*) AS Cnt FROM mst_TrainerInstitution a INNER JOIN mst_User b "
            "ON a.TrainerUserID = b.UserID WHERE b.Deleted = false AND a.InstitutionID = CAST(? AS "
            "integer)";
        Query1.SetParams({selectedId_});
        Query1.Open();
        used = Query1.FieldByName("Cnt").AsInteger();
    }
    if (used > 0) {
        Msg().ShowMsg("E084");
        return;
    }
    if (Msg().ShowMsg("Q013") != mrYes) return;
    // The row stays and only its flag changes. People marked deleted may still refer to it, and
    // kListSelect hides it from this screen.
    RunInTransaction(DataModuleDB->Database, [&] {
        Query1.Close();
        Query1.SQL =
            "UPDATE mst_Institution SET Deleted = true WHERE InstitutionID = CAST(? AS integer)";
        Query1.SetParams({selectedId_});
        Query1.ExecSQL();
    });
    Msg().ShowMsg("I011");
    ChangeState(hsList);
}

}  // namespace manager
