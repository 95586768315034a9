// The karte's three history tabs of the user screen.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <cstdio>

#include "manager/people/Historytext.h"
#include "manager/people/Keyretry.h"
#include "manager/people/Listparts.h"
#include "manager/people/Peoplehooks.h"
#include "manager/people/Peopleui.h"
#include "manager/people/_dlgrehahistdetail.h"
#include "manager/people/_dlgtraininggraph.h"
#include "manager/people/_dlgwritetestgraph.h"
#include "manager/people/_dlgwritetestresultset.h"
#include "manager/people/_formusersetup.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_formmain.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

// These follow the column order of LayoutTrainingColumns, whose own table repeats the same numbers
// and is the one that sets the widths here; a change to one belongs in both.
const int TFormUserSetup::kTrainingColumnWidths[11] = {80, 150, 90, 90, 90, 60, 60, 70, 60, 60, 60};

namespace {

// Each page size is used twice, once to tell the pager how the rows divide and once as the LIMIT
// and offset of the page query. Both must use the same constant, or pages would overlap or skip
// rows.
constexpr int kTrainingPageSize = 19;
constexpr int kWriteTestPageSize = 21;
constexpr int kRehaPageSize = 21;

// Gives the eight-digit text the history tables are compared with: 5 March 2024 becomes
// "20240305". With the month and day padded, text order is also date order. An invalid date gives
// an empty text.
std::string Ymd(const QDate& d) { return S(d.toString(QStringLiteral("yyyyMMdd"))); }

// Writes the lines as CP932, each ended by CR LF, replacing the file only
// once everything is written; a patient's history is for the writer alone.
// A file that cannot be written is named with the reason.
void WriteCsv(const std::string& path, const std::vector<std::string>& lines) {
    // The whole file is put together in memory before the one write call, so the target path is
    // not touched while lines are still being converted. Both callers pass at least the heading
    // line.
    std::string body;
    for (const auto& l : lines) body += platform::ToCp932(l) + "\r\n";
    int error = 0;
    if (!platform::WriteFileAtomic(path, body, platform::FileMode::Private, &error))
        Msg().ShowFileNotWritten(path, error);
}

// The written tests and guided sessions a karte lists: the person's own and those that name no
// known person (NULL, or a number no row holds), which no other karte would list; pu is the
// person's row.
std::string KarteRowsFrom(const char* table) {
    // The aliases a and pu are fixed names that kOfKarte and OtherPersonSql rely on. The outer
    // join keeps a row whose UserID is NULL or matches nobody, and leaves pu.UserID NULL for it.
    // The table name is pasted into the SQL, so it has to be a literal from the code.
    return std::string(" FROM ") + table + " a LEFT OUTER JOIN mst_User pu ON pu.UserID = a.UserID";
}
// The brackets matter because callers append further " AND ..." conditions: AND binds tighter than
// OR, so without them a date or test filter would apply to the unknown-person rows alone. Its
// placeholder comes first, so the person's number has to be the first parameter.
const char* const kOfKarte = " WHERE (a.UserID = CAST(? AS integer) OR pu.UserID IS NULL)";

// Another person's row is marked with the number it names, or as unknown; NULL for the karte's
// own.
std::string OtherPersonSql() {
    // The CASE has no ELSE, so a row whose person is known yields NULL, and the list loaders test
    // for that to decide whether to add the mark. It needs the pu join of KarteRowsFrom in the
    // same statement.
    return "CASE WHEN pu.UserID IS NULL THEN '利用者 ' || COALESCE(" +
           CodeNameSql("NULL", "a.UserID") + ", '不明') END AS OtherPerson";
}

// A guided session's number is unique only per person, so its row carries its person too.
constexpr int kRowPersonRole = Qt::UserRole + 1;
// How the row names a person other than the karte's own, as its list shows it.
constexpr int kRowOtherPersonRole = Qt::UserRole + 2;

// The key of the chosen row; empty when none is chosen.
QVariantList ChosenKey(QTreeWidget* list) {
    // The key has two parts, the row's number and its person. Written-test rows set no person, so
    // their second part is an invalid QVariant. The key is a copy and outlives the items, which a
    // refill deletes.
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    if (sel.isEmpty()) return {};
    return {sel.front()->data(0, Qt::UserRole), sel.front()->data(0, kRowPersonRole)};
}

// Chooses again, after a refill, the row that carries key (none when it left the page), so a
// saved row stays the one the carer was working on.
void ChooseRow(QTreeWidget* list, const QVariantList& key) {
    // ChosenKey returns an empty list when nothing was chosen; leaving here also protects the
    // reads of key[0] and key[1] below.
    if (key.isEmpty()) return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Both parts have to match, since two guided sessions of different people may share a
        // number. Two invalid QVariants compare equal, so a written-test row is found by its
        // number alone.
        if (item->data(0, Qt::UserRole) != key[0] || item->data(0, kRowPersonRole) != key[1])
            continue;
        // Selecting the row fires itemSelectionChanged, which enables the tab's buttons again
        // after the refill had left nothing selected.
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------- building

void TFormUserSetup::BuildTrainingHistTab() {
    // Creates the tab's widgets first and connects them afterwards, because the lambdas reach the
    // widgets through the member pointers. No columns are set here: they depend on the chosen
    // training, and LayoutTrainingColumns sets them.
    QWidget* t = TabSheetTrainingHist;
    ComboTraining = Make<QComboBox>(t, "ComboTraining", 6, 6, 200, 24);
    ComboTraining->setMaxVisibleItems(40);
    CheckBoxTHDate = Make<QCheckBox>(t, "CheckBoxTHDate", 220, 8, 80, 20);
    CheckBoxTHDate->setText(QStringLiteral("日付指定"));
    DateTimePickerTHStart = MakeDatePicker(t, "DateTimePickerTHStart", 302, 6);
    Label(t, QStringLiteral("～"), 416, 10);
    DateTimePickerTHEnd = MakeDatePicker(t, "DateTimePickerTHEnd", 436, 6);
    ListTrainingHist = Make<QTreeWidget>(t, "ListTrainingHist", 4, 36, 618, 270);
    SetupReportList(ListTrainingHist);
    // LayoutTrainingColumns hides a column by giving it width 0. With the header's usual minimum
    // section size a narrow strip of it would stay visible.
    ListTrainingHist->header()->setMinimumSectionSize(0);
    // The pager calls back with the page to show, and the callback builds the query anew from the
    // filters as they stand at that moment.
    thPager_ = new CPager(t, "BitBtnTHPrev", "PanelTHPage", "BitBtnTHNext", 4, 312,
                          [this](int page) { LoadTrainingHistPage(page); });
    // The named members point at the pager's own widgets, so they can be set only once the pager
    // exists.
    BitBtnTHPrev = thPager_->Prev;
    PanelTHPage = thPager_->Label;
    BitBtnTHNext = thPager_->Next;
    BitBtnGraphTrainingHist =
        Button(t, "BitBtnGraphTrainingHist", QStringLiteral("グラフ表示"), 432, 312);
    BitBtnTrainingHistSaveCsv =
        Button(t, "BitBtnTrainingHistSaveCsv", QStringLiteral("CSV出力"), 528, 312);

    // The activated signal fires when the user picks an entry and not when code sets the index, so
    // filling the list or preselecting an entry runs no query.
    connect(ComboTraining, &QComboBox::activated, this, [this] { ComboTrainingChange(); });
    // The clicked signal is likewise not sent by setChecked, so PrepareHistoryTabs can untick the
    // box without starting a count. The pickers are enabled only while the box is ticked, as their
    // dates are ignored otherwise.
    connect(CheckBoxTHDate, &QCheckBox::clicked, this, [this] {
        DateTimePickerTHStart->setEnabled(CheckBoxTHDate->isChecked());
        DateTimePickerTHEnd->setEnabled(CheckBoxTHDate->isChecked());
        ComboTrainingChange();
    });
    new CDatePair(DateTimePickerTHStart, DateTimePickerTHEnd, [this] { ComboTrainingChange(); });
    connect(BitBtnTrainingHistSaveCsv, &QPushButton::clicked, this,
            [this] { BitBtnTrainingHistSaveCsvClick(); });
    connect(BitBtnGraphTrainingHist, &QPushButton::clicked, this,
            [this] { ButtonGraphTrainingHistClick(); });
}

// The list gets no columns here, because their number depends on whether one test or all tests are
// shown; CountWriteTestHist sets them before it loads a page.
void TFormUserSetup::BuildWriteTestHistTab() {
    QWidget* t = TabSheetWriteTestHist;
    ComboWriteTest = Make<QComboBox>(t, "ComboWriteTest", 6, 6, 200, 24);
    ButtonWriteTestHistAdd = Button(t, "ButtonWriteTestHistAdd", QStringLiteral("新規"), 336, 4);
    ButtonWriteTestHistMod = Button(t, "ButtonWriteTestHistMod", QStringLiteral("編集"), 432, 4);
    ButtonWriteTestHistRmv = Button(t, "ButtonWriteTestHistRmv", QStringLiteral("削除"), 528, 4);
    ListWriteTestHist = Make<QTreeWidget>(t, "ListWriteTestHist", 4, 36, 618, 270);
    SetupReportList(ListWriteTestHist);
    whPager_ = new CPager(t, "BitBtnWHPrev", "PanelWHPage", "BitBtnWHNext", 4, 312,
                          [this](int page) { LoadWriteTestHistPage(page); });
    BitBtnWHPrev = whPager_->Prev;
    PanelWHPage = whPager_->Label;
    BitBtnWHNext = whPager_->Next;
    BitBtnGraphWriteTestHist =
        Button(t, "BitBtnGraphWriteTestHist", QStringLiteral("グラフ表示"), 432, 312);
    BitBtnWriteTestSaveCsv =
        Button(t, "BitBtnWriteTestSaveCsv", QStringLiteral("CSV出力"), 528, 312);

    // Another test means another set of rows, so the list starts again at page one instead of
    // keeping a page number that belonged to the old set.
    connect(ComboWriteTest, &QComboBox::activated, this, [this] { CountWriteTestHist(wtpFirst); });
    connect(ButtonWriteTestHistAdd, &QPushButton::clicked, this,
            [this] { ButtonWriteTestHistAddClick(); });
    connect(ButtonWriteTestHistMod, &QPushButton::clicked, this,
            [this] { ButtonWriteTestHistModClick(); });
    connect(ButtonWriteTestHistRmv, &QPushButton::clicked, this,
            [this] { ButtonWriteTestHistRmvClick(); });
    connect(ListWriteTestHist, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!ListWriteTestHist->selectedItems().isEmpty()) ButtonWriteTestHistModClick();
    });
    // Edit and delete work on the selected row, so their enabled state follows the selection,
    // including the moment when a refill empties it.
    connect(ListWriteTestHist, &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateWriteTestButtons(); });
    connect(BitBtnWriteTestSaveCsv, &QPushButton::clicked, this,
            [this] { BitBtnWriteTestSaveCsvClick(); });
    connect(BitBtnGraphWriteTestHist, &QPushButton::clicked, this,
            [this] { ButtonGraphWriteTestHistClick(); });
}

// Unlike the other two tabs, this one has the same six columns whatever the filter, so they are
// set once here. LoadRehaHistPage fills its cells in this order.
void TFormUserSetup::BuildRehaHistTab() {
    QWidget* t = TabSheetRehaHist;
    CheckBoxRHDate = Make<QCheckBox>(t, "CheckBoxRHDate", 8, 8, 80, 20);
    CheckBoxRHDate->setText(QStringLiteral("日付指定"));
    DateTimePickerRHStart = MakeDatePicker(t, "DateTimePickerRHStart", 92, 6);
    Label(t, QStringLiteral("～"), 206, 10);
    DateTimePickerRHEnd = MakeDatePicker(t, "DateTimePickerRHEnd", 226, 6);
    ListRehabiliHist = Make<QTreeWidget>(t, "ListRehabiliHist", 4, 36, 618, 270);
    SetupReportList(ListRehabiliHist);
    SetColumns(ListRehabiliHist, {{"日付", 80, Qt::AlignLeft},
                                  {"開始時刻", 70, Qt::AlignLeft},
                                  {"終了時刻", 70, Qt::AlignLeft},
                                  {"実施時間", 120, Qt::AlignLeft},
                                  {"担当者", 120, Qt::AlignLeft},
                                  {"評価コメント", 150, Qt::AlignLeft}});
    rhPager_ = new CPager(t, "BitBtnRHPrev", "PanelRHPage", "BitBtnRHNext", 4, 312,
                          [this](int page) { LoadRehaHistPage(page); });
    BitBtnRHPrev = rhPager_->Prev;
    PanelRHPage = rhPager_->Label;
    BitBtnRHNext = rhPager_->Next;
    BitBtnRehaDetail = Button(t, "BitBtnRehaDetail", QStringLiteral("訓練内容"), 432, 312);
    BitBtnRehaHistPrint = Button(t, "BitBtnRehaHistPrint", QStringLiteral("履歴印刷"), 528, 312);

    // Ticking or unticking changes which sessions are counted, so the count is taken again and the
    // list returns to page one, even if the dates stay as they are.
    connect(CheckBoxRHDate, &QCheckBox::clicked, this, [this] {
        DateTimePickerRHStart->setEnabled(CheckBoxRHDate->isChecked());
        DateTimePickerRHEnd->setEnabled(CheckBoxRHDate->isChecked());
        CountRehaHist();
    });
    new CDatePair(DateTimePickerRHStart, DateTimePickerRHEnd, [this] { CountRehaHist(); });
    connect(BitBtnRehaDetail, &QPushButton::clicked, this, [this] { BitBtnRehaDetailClick(); });
    connect(ListRehabiliHist, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!ListRehabiliHist->selectedItems().isEmpty()) BitBtnRehaDetailClick();
    });
    connect(ListRehabiliHist, &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateRehaButtons(); });
    connect(BitBtnRehaHistPrint, &QPushButton::clicked, this,
            [this] { BitBtnRehaHistPrintClick(); });
}

// Puts the filters back to their starting state: no date filter, both ranges on today, no
// row-bound button enabled and the pagers cleared. It uses the widgets and pagers of all three
// tabs, so the Build methods must have run before.
void TFormUserSetup::PrepareHistoryTabs() {
    const QDate today = platform::LocalNow().date();
    for (QCheckBox* c : {CheckBoxTHDate, CheckBoxRHDate}) c->setChecked(false);
    for (QDateEdit* d :
         {DateTimePickerTHStart, DateTimePickerTHEnd, DateTimePickerRHStart, DateTimePickerRHEnd}) {
        // Blocks the picker's signals for this one pass of the loop, so setting today's date is
        // not taken for a change by the user and starts no count or query.
        QSignalBlocker quiet(d);
        d->setDate(today);
        d->setEnabled(false);
    }
    for (QPushButton* b : {ButtonWriteTestHistMod, ButtonWriteTestHistRmv, BitBtnRehaDetail})
        b->setEnabled(false);
    for (CPager* pager : {thPager_, whPager_, rhPager_}) pager->Clear();
    // With "all" set, the training id is not looked at. The call also empties the training list,
    // so no rows of the person shown before stay in it.
    LayoutTrainingColumns(true, 0);
}

// ---------------------------------------------------------------- training history

const std::vector<std::pair<int, std::string>>& TFormUserSetup::Paras(int trainingId,
                                                                      int attribute) {
    // Answers from the cache where it can, since TrainingCells asks up to five times for each row.
    // The cache is emptied whenever the training filter is applied or a CSV is written, so renamed
    // conditions are picked up then. A returned reference stays valid while other entries are
    // added, but not after paraCache_.clear().
    auto& byAttr = paraCache_[trainingId];
    auto it = byAttr.find(attribute);
    if (it != byAttr.end()) return it->second;
    const std::string id = std::to_string(trainingId);
    CQuery* q = nullptr;
    // Attributes 1 to 4 are first kind, second kind, level and speed; any other number is taken as
    // the count, for which TrainingCells passes 5.
    switch (attribute) {
        case 1:
            DataModuleDB->OpenTrainingKind1(id);
            q = &DataModuleDB->QueryTrainingKind1;
            break;
        case 2:
            DataModuleDB->OpenTrainingKind2(id);
            q = &DataModuleDB->QueryTrainingKind2;
            break;
        case 3:
            DataModuleDB->OpenTrainingLevel(id);
            q = &DataModuleDB->QueryTrainingLevel;
            break;
        case 4:
            DataModuleDB->OpenTrainingSpeed(id);
            q = &DataModuleDB->QueryTrainingSpeed;
            break;
        default:
            DataModuleDB->OpenTrainingCount(id);
            q = &DataModuleDB->QueryTrainingCount;
            break;
    }
    // The names are copied out because the data module's query is shared and the next call for
    // another training opens it again.
    std::vector<std::pair<int, std::string>> values;
    for (q->First(); !q->Eof(); q->Next())
        values.emplace_back(q->FieldByName("No").AsInteger(), q->FieldByName("Name").AsString());
    // Returns the map's own element, not the local vector. An empty list is stored as well, so a
    // training without names for this attribute is looked up once. If opening the query throws, no
    // entry is stored and the next call tries again.
    return byAttr[attribute] = std::move(values);
}

// Searches the data module's open list of trainings row by row and leaves its cursor on the row
// found, or at the end. A caller must therefore not be in the middle of its own walk through
// QueryTraining. When the training is missing, flags and name are emptied and false is returned.
bool TFormUserSetup::TrainingFlags(int trainingId, std::map<std::string, bool>& flags,
                                   std::string& name) {
    CQuery& q = DataModuleDB->QueryTraining;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName("TrainingID").AsInteger() != trainingId) continue;
        for (const char* f : {"Kind1Flg", "Kind2Flg", "LevelFlg", "SpeedFlg", "CountFlg",
                              "ResultMarkFlg", "ResultTimeFlg"})
            flags[f] = q.FieldByName(f).AsBoolean();
        name = q.FieldByName("TrainingName").AsString();
        return true;
    }
    flags.clear();
    name.clear();
    return false;
}

// Lays out eleven columns for all trainings, or ten for a single one, where the name would be the
// same in each row. It also empties the list, so the rows have to be loaded afterwards. The column
// order has to match the cells TrainingCells returns.
void TFormUserSetup::LayoutTrainingColumns(bool all, int trainingId) {
    static const Column cols[11] = {
        {"日付", 80, Qt::AlignLeft},       {"トレーニング名", 150, Qt::AlignLeft},
        {"種類１", 90, Qt::AlignHCenter},  {"種類２", 90, Qt::AlignHCenter},
        {"難易度", 90, Qt::AlignHCenter},  {"速度", 60, Qt::AlignHCenter},
        {"点数", 60, Qt::AlignHCenter},    {"消費時間", 70, Qt::AlignHCenter},
        {"問題数", 60, Qt::AlignHCenter},  {"正解数", 60, Qt::AlignHCenter},
        {"不正解数", 60, Qt::AlignHCenter}};
    // Names the flag that governs each column, with nullptr for the date and the name, which
    // depend on none. The score flag governs three columns: the score, the right answers and the
    // wrong answers.
    static const char* const flagOf[11] = {
        nullptr,         nullptr,         "Kind1Flg", "Kind2Flg",      "LevelFlg",     "SpeedFlg",
        "ResultMarkFlg", "ResultTimeFlg", "CountFlg", "ResultMarkFlg", "ResultMarkFlg"};
    std::map<std::string, bool> flags;
    std::string name;
    if (!all) TrainingFlags(trainingId, flags, name);
    ListTrainingHist->clear();
    ListTrainingHist->setColumnCount(all ? 11 : 10);
    int col = 0;
    for (int i = 0; i < 11; ++i) {
        // Since col does not advance here, the later captions move one place left: the first kind,
        // entry 2 of the table, lands in column 1. LoadTrainingHistPage removes the same position
        // from its cells.
        if (!all && i == 1) continue;  // the training-name column is removed
        ListTrainingHist->headerItem()->setText(col, QString::fromUtf8(cols[i].Caption));
        ListTrainingHist->headerItem()->setTextAlignment(col, cols[i].Align | Qt::AlignVCenter);
        ListTrainingHist->headerItem()->setData(col, Qt::UserRole, static_cast<int>(cols[i].Align));
        // A flag missing from the map is created as false by the lookup, so its column is hidden.
        // For a training with just Kind1Flg set, the date keeps 80 and the first kind 90, and the
        // other eight columns get width 0.
        const bool shown = all || !flagOf[i] || flags[flagOf[i]];
        // An attribute the training does not use is narrowed to nothing rather than left out, so
        // the cell positions are the same for each single training.
        ListTrainingHist->setColumnWidth(col, shown ? cols[i].Width : 0);
        ++col;
    }
}

// Turns one history row into eleven texts in the column order of LayoutTrainingColumns. The list
// and the CSV share it and differ just in the form of the date and in the unit after the time. An
// attribute the training does not use gives an empty text, never a missing cell, so later cells do
// not shift.
std::vector<std::string> TFormUserSetup::TrainingCells(const CQuery& q, bool forCsv) {
    const int trainingId = q.FieldByName("TrainingID").AsInteger();
    std::map<std::string, bool> flags;
    std::string name;
    // TrainingFlags has emptied the flags here, so with the three set below the kind, level and
    // speed cells stay blank for a training that is not in the list.
    if (!TrainingFlags(trainingId, flags, name)) {
        // What the run stored is shown: its score, time and count.
        name = q.FieldByName("StoredTrainingName").AsString();
        for (const char* f : {"ResultMarkFlg", "ResultTimeFlg", "CountFlg"}) flags[f] = true;
    }
    std::vector<std::string> cells;
    const std::string date = q.FieldByName("TrainingDate").AsString();
    cells.push_back(forCsv ? SlashDate(date) : ShownDate(date));
    cells.push_back(name);
    // Translates a stored condition number into its name. A training without this attribute gives
    // a blank cell, while a number that has no name gives "?": with names for 1 and 2, a stored 3
    // shows "?". The reader can thus tell "not used" from "not known".
    auto paraName = [&](const char* flag, int attr, const char* field) -> std::string {
        if (!flags[flag]) return {};
        const int no = q.FieldByName(field).AsInteger();
        for (const auto& [n, text] : Paras(trainingId, attr))
            if (n == no) return text;
        return "?";
    };
    cells.push_back(paraName("Kind1Flg", 1, "Kind1"));
    cells.push_back(paraName("Kind2Flg", 2, "Kind2"));
    cells.push_back(paraName("LevelFlg", 3, "Level"));
    cells.push_back(paraName("SpeedFlg", 4, "Speed"));
    cells.push_back(flags["ResultMarkFlg"] ? q.FieldByName("ResultMark").AsString()
                                           : std::string());
    // The stored time is divided by 1000 and shown with one decimal: 12345 becomes "12.3 秒" in the
    // list and "12.3" in the CSV, where the heading carries the unit and the cell stays a plain
    // number.
    if (flags["ResultTimeFlg"]) {
        char buf[64];
        std::snprintf(buf, sizeof buf, forCsv ? "%0.1f" : "%0.1f 秒",
                      q.FieldByName("ResultTime").AsFloat() / 1000.0);
        cells.push_back(buf);
    } else {
        cells.emplace_back();
    }
    std::string count;
    // The count can be a named choice or a plain number. If the training has names for it, the
    // matching name is shown.
    if (flags["CountFlg"]) {
        const int c = q.FieldByName("Count").AsInteger();
        const auto& values = Paras(trainingId, 5);
        // Without names the number itself is shown, and 0 is left blank: a stored 10 gives "10", a
        // stored 0 gives an empty cell.
        if (values.empty()) {
            count = c == 0 ? std::string() : std::to_string(c);
        } else {
            // Stands when the loop below finds no name for the stored number, as in paraName.
            count = "?";
            for (const auto& [n, text] : values)
                if (n == c) {
                    count = text;
                    break;
                }
        }
    }
    cells.push_back(count);
    cells.push_back(flags["ResultMarkFlg"] ? q.FieldByName("ResultAnswer").AsString()
                                           : std::string());
    cells.push_back(flags["ResultMarkFlg"] ? q.FieldByName("ResultNotAnswer").AsString()
                                           : std::string());
    return cells;
}

namespace {
// A run of a training the karte's list of trainings does not hold is named by its row, or by
// the stored number when no row names it.
const std::string kTrainingSelect =
    "SELECT TrainingDate, TrainingTime, TrainingID, Kind1, Kind2, Level, Speed, "
    "CAST(FLOOR(ResultMark) AS integer) AS ResultMark, ResultTime, Count, ResultAnswer, "
    "ResultNotAnswer, " +
    CodeNameSql(
        "(SELECT t.TrainingName FROM mst_Training t WHERE t.TrainingID = "
        "tbl_TrainingHistory.TrainingID)",
        "TrainingID") +
    " AS StoredTrainingName FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer)";
}  // namespace

// Applies the filters: counts the matching runs, lays out the columns, sets the pager to the count
// and loads the first page. The combo, the date box and the date pickers all lead here, so a
// changed filter never keeps an old page number.
void TFormUserSetup::ComboTrainingChange() {
    try {
        // Without an open person there is nothing to count, and the empty text could not be cast
        // to an integer in the SQL.
        if (selectedUserId_.empty()) return;
        if (DataModuleDB->QueryTraining.IsEmpty()) return;
        paraCache_.clear();
        // Entry 0 stands for all trainings and -1 for no entry; both become 0, which adds no
        // condition to the SQL.
        const int trainingId =
            ComboTraining->currentIndex() > 0 ? ComboTraining->currentData().toInt() : 0;
        std::string sql =
            "SELECT COUNT(*) AS Cnt FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer)";
        std::vector<std::optional<std::string>> p = {selectedUserId_};
        if (CheckBoxTHDate->isChecked()) {
            // The range adds two placeholders, so the start and the end are pushed in that order
            // before the training's number. The parameters must be in the order in which the
            // placeholders appear in the text.
            sql += " AND " + DateRangeSql("TrainingDate");
            p.push_back(Ymd(DateTimePickerTHStart->date()));
            p.push_back(Ymd(DateTimePickerTHEnd->date()));
        }
        if (trainingId) {
            sql += " AND TrainingID = CAST(? AS integer)";
            p.push_back(std::to_string(trainingId));
        }
        QueryTrainingHist.Close();
        QueryTrainingHist.SQL = sql;
        QueryTrainingHist.SetParams(p);
        QueryTrainingHist.Open();
        const long long count = QueryTrainingHist.FieldByName("Cnt").AsInt64();
        QueryTrainingHist.Close();
        // Has to be set before the page is loaded, since LoadTrainingHistPage reads it to decide
        // whether the name cell is dropped.
        allTrainings_ = trainingId == 0;
        LayoutTrainingColumns(allTrainings_, trainingId);
        thPager_->Restart(count, kTrainingPageSize);
        LoadTrainingHistPage(1);
    } catch (...) {
        // The handlers run from Qt signals, and an exception must not travel through Qt's event
        // loop; it is shown to the user here instead.
        ShowErrorFor(std::current_exception());
    }
}

// Fetches one page, newest run first. Its conditions must stay the same as those of
// ComboTrainingChange: if one filter were changed in one method alone, the page count would no
// longer fit the rows.
void TFormUserSetup::LoadTrainingHistPage(int page) {
    try {
        const int trainingId =
            ComboTraining->currentIndex() > 0 ? ComboTraining->currentData().toInt() : 0;
        std::string sql = kTrainingSelect;
        std::vector<std::optional<std::string>> p = {selectedUserId_};
        // Here the training comes before the date range, the other way round than in the count.
        // Either order works as long as the text and the parameters are extended together.
        if (trainingId) {
            sql += " AND TrainingID = CAST(? AS integer)";
            p.push_back(std::to_string(trainingId));
        }
        if (CheckBoxTHDate->isChecked()) {
            sql += " AND " + DateRangeSql("TrainingDate");
            p.push_back(Ymd(DateTimePickerTHStart->date()));
            p.push_back(Ymd(DateTimePickerTHEnd->date()));
        }
        sql += " ORDER BY TrainingDate DESC, TrainingTime DESC OFFSET CAST(? AS bigint) LIMIT " +
               std::to_string(kTrainingPageSize);
        // The offset is the last placeholder in the text, so it is pushed after all the filter
        // values.
        p.push_back(std::to_string(PageOffset(page, kTrainingPageSize)));
        QueryTrainingHist.Close();
        QueryTrainingHist.SQL = sql;
        QueryTrainingHist.SetParams(p);
        QueryTrainingHist.Open();
        // The old rows are removed only after the query has opened, so a failed query leaves the
        // list as it was.
        ListTrainingHist->clear();
        for (QueryTrainingHist.First(); !QueryTrainingHist.Eof(); QueryTrainingHist.Next()) {
            std::vector<std::string> cells = TrainingCells(QueryTrainingHist, false);
            // Removes the training name, the second of the eleven cells, to match the ten-column
            // layout for a single training.
            if (!allTrainings_) cells.erase(cells.begin() + 1);
            QStringList row;
            for (auto& c : cells) row << Q(c);
            // The row gets an empty key, because no action on this tab works on a single run.
            AddRow(ListTrainingHist, row, QVariant());
        }
        // The pager is told last, so a page that failed to load is not reported as shown.
        thPager_->Shown(page);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Asks for the target file and returns its path, or an empty text when the user cancels; the
// callers then stop without running a query.
std::string TFormUserSetup::CsvFileName(const QString& caption) {
    (void)caption;
    // A file dialog can change the working directory of the whole process. It is remembered and
    // put back, so relative paths used elsewhere still point to the same place.
    const QString cwd = QDir::currentPath();
    const QString path = platform::GetSaveFileName(
        this, QString(), QString(), QStringLiteral("CSVファイル (*.csv)"), QStringLiteral("csv"));
    QDir::setCurrent(cwd);
    return S(path);
}

// Exports the runs of a date range asked for here, not the range on the tab, while the training
// chosen on the tab does apply. It reads all matching rows rather than one page.
void TFormUserSetup::BitBtnTrainingHistSaveCsvClick() {
    // Both ends start as today, and the dialog changes them in place.
    QDate start = platform::LocalNow().date(), end = start;
    if (!RunDateRangeDialog(this, QStringLiteral("トレーニング履歴"),
                            QStringLiteral("CSV出力する履歴の日付範囲"), start, end))
        return;
    const std::string path = CsvFileName(QString());
    if (path.empty()) return;
    try {
        paraCache_.clear();
        const int trainingId =
            ComboTraining->currentIndex() > 0 ? ComboTraining->currentData().toInt() : 0;
        std::string sql = kTrainingSelect;
        std::vector<std::optional<std::string>> p = {selectedUserId_};
        if (trainingId) {
            sql += " AND TrainingID = CAST(? AS integer)";
            p.push_back(std::to_string(trainingId));
        }
        sql += " AND " + DateRangeSql("TrainingDate") +
               " ORDER BY TrainingDate DESC, TrainingTime DESC";
        // The range follows the optional training in the text, so its two values are pushed after
        // the training's number.
        p.push_back(Ymd(start));
        p.push_back(Ymd(end));
        // Runs on Query1, so the dataset behind the page on screen is left alone.
        Query1.Close();
        Query1.SQL = sql;
        Query1.SetParams(p);
        Query1.Open();
        // Eleven headings for the eleven cells of TrainingCells. The training name stays in the
        // file even when one training is chosen, unlike in the list.
        std::vector<std::string> lines = {
            CsvLine({"日付", "トレーニング名", "種類１", "種類２", "難易度", "速度", "点数",
                     "消費時間(秒)", "問題数", "正解数", "不正解数"})};
        for (Query1.First(); !Query1.Eof(); Query1.Next())
            lines.push_back(CsvLine(TrainingCells(Query1, true)));
        Query1.Close();
        WriteCsv(path, lines);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Hands the person and the chosen training to the graph dialog, with 0 for all trainings. The
// tab's date filter is not passed on.
void TFormUserSetup::ButtonGraphTrainingHistClick() {
    TDlgTrainingGraph dlg(this);
    const int trainingId =
        ComboTraining->currentIndex() > 0 ? ComboTraining->currentData().toInt() : 0;
    dlg.SetupGraph(selectedUserId_, selectedFullName_, trainingId);
    dlg.exec();
}

// ---------------------------------------------------------------- written-test history

void TFormUserSetup::UpdateWriteTestButtons() {
    // Called on a change of selection and again after each load, since a refilled list has no
    // chosen row and the buttons must not stay enabled for a row that is gone.
    const bool sel = !ListWriteTestHist->selectedItems().isEmpty();
    ButtonWriteTestHistMod->setEnabled(sel);
    ButtonWriteTestHistRmv->setEnabled(sel);
}

// Counts the results for the chosen test, sets the columns and loads a page. wtpFirst goes to page
// one, for a new filter or a new result; wtpKeep stays where the user was, for a deletion.
void TFormUserSetup::CountWriteTestHist(int choice) {
    try {
        if (selectedUserId_.empty()) return;
        if (DataModuleDB->QueryWriteTest.IsEmpty()) return;
        // Read before Restart is called further down, because Restart gives the pager its new
        // position.
        const int before = whPager_->Page();
        const int testId =
            ComboWriteTest->currentIndex() > 0 ? ComboWriteTest->currentData().toInt() : 0;
        QueryWriteTestHist.Close();
        QueryWriteTestHist.SQL =
            "SELECT COUNT(*) AS Cnt" + KarteRowsFrom("tbl_WriteTestHistory") + kOfKarte;
        // The person's number is set first and the test's number pushed after it, matching the
        // order of the placeholders as the text grows.
        QueryWriteTestHist.SetParams({selectedUserId_});
        if (testId) {
            QueryWriteTestHist.SQL += " AND a.WriteTestID = CAST(? AS integer)";
            QueryWriteTestHist.Params.push_back(std::to_string(testId));
        }
        QueryWriteTestHist.Open();
        const long long count = QueryWriteTestHist.FieldByName("Cnt").AsInt64();
        QueryWriteTestHist.Close();
        // LoadWriteTestHistPage reads this to decide whether a row gets a test-name cell, so it
        // has to be set before the load and agree with the columns chosen below: five for all
        // tests, four for one.
        allTests_ = testId == 0;
        if (allTests_)
            SetColumns(ListWriteTestHist, {{"日付", 80, Qt::AlignLeft},
                                           {"筆記試験名", 120, Qt::AlignLeft},
                                           {"点数", 50, Qt::AlignHCenter},
                                           {"担当者", 120, Qt::AlignLeft},
                                           {"評価コメント", 240, Qt::AlignLeft}});
        else
            SetColumns(ListWriteTestHist, {{"日付", 80, Qt::AlignLeft},
                                           {"点数", 50, Qt::AlignHCenter},
                                           {"担当者", 120, Qt::AlignLeft},
                                           {"評価コメント", 240, Qt::AlignLeft}});
        // The page loaded is the one Restart returns and not the old number itself, because after
        // a deletion there may be fewer pages than before.
        LoadWriteTestHistPage(
            whPager_->Restart(count, kWriteTestPageSize, choice == wtpKeep ? before : 1));
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Fetches one page of results with the names of the trainer and the test. The dataset stays open
// after the list is filled: ButtonWriteTestHistModClick finds the chosen result in it.
void TFormUserSetup::LoadWriteTestHistPage(int page) {
    try {
        const int testId =
            ComboWriteTest->currentIndex() > 0 ? ComboWriteTest->currentData().toInt() : 0;
        // The trainer and the test are joined as outer joins, so a result whose trainer or test no
        // longer has a row is still listed. Joining the two name parts with || gives NULL as soon
        // as one of them is NULL.
        std::string sql =
            "SELECT a.WriteTestDate, a.WriteTestID, a.No, a.ResultMark, a.TrainerUserID, "
            "a.Comment, " +
            CodeNameSql("c.WriteTestName", "a.WriteTestID") + " AS WriteTestName, " +
            OtherPersonSql() + ", b.FamilyName || '　' || b.Name AS FullName" +
            KarteRowsFrom("tbl_WriteTestHistory") +
            " LEFT OUTER JOIN mst_User b ON a.TrainerUserID = b.UserID"
            " LEFT OUTER JOIN mst_WriteTest c ON a.WriteTestID = c.WriteTestID" +
            kOfKarte;
        std::vector<std::optional<std::string>> p = {selectedUserId_};
        if (testId) {
            sql += " AND a.WriteTestID = CAST(? AS integer)";
            p.push_back(std::to_string(testId));
        }
        sql += " ORDER BY a.WriteTestDate DESC OFFSET CAST(? AS bigint) LIMIT " +
               std::to_string(kWriteTestPageSize);
        p.push_back(std::to_string(PageOffset(page, kWriteTestPageSize)));
        QueryWriteTestHist.Close();
        QueryWriteTestHist.SQL = sql;
        QueryWriteTestHist.SetParams(p);
        QueryWriteTestHist.Open();
        ListWriteTestHist->clear();
        for (QueryWriteTestHist.First(); !QueryWriteTestHist.Eof(); QueryWriteTestHist.Next()) {
            const CQuery& q = QueryWriteTestHist;
            QString date = Q(ShownDate(q.FieldByName("WriteTestDate").AsString()));
            // A result that belongs to no known person is marked in its date cell, after a wide
            // space, so it is not taken for one of the karte's own.
            if (!q.FieldByName("OtherPerson").IsNull())
                date += QStringLiteral("　") + Q(q.FieldByName("OtherPerson").AsString());
            QStringList row{date};
            if (allTests_) row << Q(q.FieldByName("WriteTestName").AsString());
            // The comment may hold a marked record line with the sub-scores. It is split off, and
            // the remaining lines are put on one line for the cell. The 5 stands for the marker
            // and its four scores.
            row << Q(q.FieldByName("ResultMark").AsString())
                << Q(q.FieldByName("FullName").AsString())
                << Q(OneLineComment(
                       SplitMarkedComment(q.FieldByName("Comment").AsString(), kMmseMarker, 5)
                           .Lines));
            // The result's number is the row's whole key; editing, deleting and choosing the row
            // again go by it.
            AddRow(ListWriteTestHist, row, q.FieldByName("No").AsInteger());
        }
        // A date of any year is read whole: 1900/01/01 is not 2000's.
        CCommonFunc::FitColumn(ListWriteTestHist, 0);
        UpdateWriteTestButtons();
        whPager_->Shown(page);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

std::optional<std::string> TFormUserSetup::WriteTestCommentWithRecord(
    TDlgPaperTestResultSet& dlg, const StoredWriteTest* stored) {
    // Builds the comment to store from the memo text and the sub-scores, which share one database
    // field. Whether the user edited something decides between the dialog's content and the stored
    // one, so opening and confirming a result does not rewrite it.
    bool subScoresEdited = false;
    for (const QLineEdit* e : {dlg.EditResult1, dlg.EditResult2, dlg.EditResult3, dlg.EditResult4})
        subScoresEdited = subScoresEdited || platform::EditedByUser(e);
    const bool textEdited = platform::EditedByUser(dlg.MemoComment);
    // A stored result nobody changed keeps its comment as stored: its line breaks, its record
    // line or none, NULL.
    if (stored && !dlg.TestChosen && !subScoresEdited && !textEdited) return stored->Comment;
    // A new result has no stored comment and a stored one may be NULL; both are split as an empty
    // text.
    const MarkedComment was = SplitMarkedComment(
        stored ? stored->Comment.value_or(std::string()) : std::string(), kMmseMarker, 5);
    // The memo is read for a new result or an edited text. If just the sub-scores changed, the
    // lines come from the stored comment, so the text the user did not touch is not passed through
    // the dialog.
    std::vector<std::string> lines =
        !stored || textEdited ? MemoLines(S(dlg.MemoComment->toPlainText())) : was.Lines;
    // The sub-scores belong to the dementia test alone; another test's stored line is kept.
    if (dlg.ComboWriteTest->currentData().toInt() == 1)
        lines.push_back(platform::ToCommaText(
            {kMmseMarker, S(dlg.EditResult1->text()), S(dlg.EditResult2->text()),
             S(dlg.EditResult3->text()), S(dlg.EditResult4->text())}));
    else if (stored && !dlg.TestChosen && !was.RecordLine.empty())
        lines.push_back(was.RecordLine);
    // The record line, if there is one, was added last, so the free text stays in front of it. Two
    // lines of text with sub-scores 5, 4, 3 and 2 give three lines, the third holding the marker
    // and the four numbers.
    return JoinLinesCrLf(lines);
}

// Adds a result for the open person with the signed-in user as trainer. The dialog is opened with
// 1 for a new result; the edit handler opens it with 2.
void TFormUserSetup::ButtonWriteTestHistAddClick() {
    // Taken before the dialog and the refill, because the refill deletes the list's items.
    const QVariantList chosen = ChosenKey(ListWriteTestHist);
    TDlgPaperTestResultSet dlg(this, 1);
    // The tab's combo begins with the entry for all tests and the dialog's does not, so the index
    // is one lower there: entry 3 on the tab is entry 2 in the dialog. With all tests shown the
    // first test is offered, or none (-1) if there are no tests.
    const int idx = ComboWriteTest->currentIndex();
    dlg.ComboWriteTest->setCurrentIndex(idx > 0 ? idx - 1
                                                : (dlg.ComboWriteTest->count() > 0 ? 0 : -1));
    dlg.DateTimePicker->setDate(platform::LocalNow().date());
    dlg.EditResultMark->setText(QStringLiteral("0"));
    dlg.exec();
    if (dlg.Accepted != 1) return;
    try {
        const std::string date = Ymd(dlg.DateTimePicker->date());
        const std::string comment = WriteTestCommentWithRecord(dlg, nullptr).value_or("");
        const int testId = dlg.ComboWriteTest->currentData().toInt();
        // The next number is fetched inside the retried step and not before it, so a further try
        // after a key collision takes a new number instead of the same one again.
        RunWithKeyRetry(DataModuleDB->Database, [&] {
            const std::string no = gCommonFunc.GetNextWriteTestNo();
            gCommonFunc.InsertWriteTestHistory(selectedUserId_, date, no, std::to_string(testId),
                                               "0", S(dlg.EditResultMark->text()),
                                               DataModuleDB->UserID, comment);
        });
        // The list is reloaded only if it would show the new result: with all tests listed, or
        // with the very test just added. Otherwise the user's current page stays as it is.
        const int shown =
            ComboWriteTest->currentIndex() > 0 ? ComboWriteTest->currentData().toInt() : 0;
        if (shown == 0 || shown == testId) CountWriteTestHist(wtpFirst);
        // Goes back to the row chosen before the dialog, not to the new one; if that row is no
        // longer on the page, nothing is chosen.
        ChooseRow(ListWriteTestHist, chosen);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Edits the chosen result. Its values come from the dataset of the current page, are kept in
// stored, and are compared with the dialog afterwards, so a field the user left alone is written
// back as it was, NULL included.
void TFormUserSetup::ButtonWriteTestHistModClick() {
    QList<QTreeWidgetItem*> sel = ListWriteTestHist->selectedItems();
    if (sel.isEmpty()) return;
    const int no = sel.front()->data(0, Qt::UserRole).toInt();
    TDlgPaperTestResultSet dlg(this, 2);
    CQuery& q = QueryWriteTestHist;
    bool found = false;
    StoredWriteTest stored;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName("No").AsInteger() != no) continue;
        found = true;
        // Keeps NULL apart from an empty text, so saving does not turn one into the other.
        auto value = [&q](const char* name) -> std::optional<std::string> {
            if (q.FieldByName(name).IsNull()) return std::nullopt;
            return q.FieldByName(name).AsString();
        };
        // The values stand in the order of the fields of StoredWriteTest. The shown date is filled
        // in below, once the dialog has set its picker.
        stored = {value("WriteTestDate"), value("WriteTestID"), value("ResultMark"),
                  value("TrainerUserID"), value("Comment"),     QDate()};
        const int test = q.FieldByName("WriteTestID").AsInteger();
        // A test no longer offered is shown as stored.
        if (dlg.ComboWriteTest->findData(test) < 0)
            dlg.ComboWriteTest->addItem(Q(std::to_string(test)) + QStringLiteral("（登録値）"),
                                        test);
        SelectByData(dlg.ComboWriteTest, test);
        if (!q.FieldByName("OtherPerson").IsNull())
            dlg.ShowOtherPerson(Q(q.FieldByName("OtherPerson").AsString()));
        dlg.ShowStoredDate(stored.Date);
        // A stored date can be NULL or no real date, and the picker then shows something else.
        // Reading back what it shows lets the later comparison tell a change by the user from such
        // a substitute.
        stored.ShownDate = dlg.DateTimePicker->date();
        dlg.EditResultMark->setText(Q(q.FieldByName("ResultMark").AsString()));
        MarkedComment m = SplitMarkedComment(q.FieldByName("Comment").AsString(), kMmseMarker, 5);
        // Entry 0 of the record is the marker and entries 1 to 4 are the sub-scores. Without a
        // record line the four fields stay as the dialog set them.
        if (!m.Record.empty()) {
            dlg.EditResult1->setText(Q(m.Record[1]));
            dlg.EditResult2->setText(Q(m.Record[2]));
            dlg.EditResult3->setText(Q(m.Record[3]));
            dlg.EditResult4->setText(Q(m.Record[4]));
        }
        QStringList lines;
        for (auto& l : m.Lines) lines << Q(l);
        dlg.MemoComment->setPlainText(lines.join(QLatin1Char('\n')));
        break;
    }
    // If the number is not in the dataset there is nothing to fill in, and the dialog is not
    // opened.
    if (!found) return;
    dlg.exec();
    if (dlg.Accepted != 1) return;
    try {
        const std::optional<std::string> comment = WriteTestCommentWithRecord(dlg, &stored);
        // What nobody changed is stored again as it was; the trainer is who changed something.
        const bool dateSame = dlg.DateTimePicker->date() == stored.ShownDate;
        const bool markSame = !platform::EditedByUser(dlg.EditResultMark);
        // The result counts as unchanged only if the date, the score, the test and the finished
        // comment are all as stored. Changing just the score from 20 to 21 makes it false, and the
        // signed-in user becomes the trainer.
        const bool unchanged = dateSame && markSame && !dlg.TestChosen && comment == stored.Comment;
        // A date nobody touched is stored from the original text, not from the picker, so a NULL
        // or unreadable date survives an edit of another field.
        const std::optional<std::string> date =
            dateSame ? stored.Date : Ymd(dlg.DateTimePicker->date());
        // The test is taken from the combo only if the user chose one there; a preselected entry
        // alone does not count.
        const std::optional<std::string> test =
            dlg.TestChosen ? std::to_string(dlg.ComboWriteTest->currentData().toInt())
                           : stored.TestID;
        const std::optional<std::string> mark =
            markSame ? stored.Mark : S(dlg.EditResultMark->text());
        const std::optional<std::string> trainer =
            unchanged ? stored.Trainer : DataModuleDB->UserID;
        RunInTransaction(DataModuleDB->Database, [&] {
            Query1.Close();
            Query1.SQL =
                "UPDATE tbl_WriteTestHistory SET WriteTestDate = ?, WriteTestID = CAST(? AS "
                "integer), "
                "ResultMark = CAST(? AS integer), TrainerUserID = CAST(? AS integer), Comment = ? "
                "WHERE No = CAST(? AS integer)";
            // The values are in the order of the placeholders, the number for the WHERE last. A
            // field without a value is sent as NULL.
            Query1.SetParams({date, test, mark, trainer, comment, std::to_string(no)});
            // Anything but one updated row means the result is no longer there, for instance
            // deleted at another workstation. The exception leaves the transaction and the user is
            // told, instead of the edit being lost silently.
            if (Query1.ExecSQL() != 1)
                throw EDatabaseError("the result " + std::to_string(no) + " is gone");
        });
        // Reloads the page in view, so the changed result may move, as the list is sorted by date.
        // ChooseRow then looks for it by its number, with the empty person that written-test rows
        // carry.
        LoadWriteTestHistPage(whPager_->Page());
        ChooseRow(ListWriteTestHist, {no, QVariant()});
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Deletes the chosen result after a confirmation, then counts again, because the number of pages
// may have changed.
void TFormUserSetup::ButtonWriteTestHistRmvClick() {
    QList<QTreeWidgetItem*> sel = ListWriteTestHist->selectedItems();
    if (sel.isEmpty()) return;
    if (Msg().ShowMsg("Q013") != mrYes) return;
    const std::string no = std::to_string(sel.front()->data(0, Qt::UserRole).toInt());
    try {
        RunInTransaction(DataModuleDB->Database, [&] {
            Query1.Close();
            Query1.SQL = "DELETE FROM tbl_WriteTestHistory WHERE No = CAST(? AS integer)";
            Query1.SetParams({no});
            // The number of deleted rows is not looked at: if the result is already gone, the
            // recount shows the list without it.
            Query1.ExecSQL();
        });
        CountWriteTestHist(wtpKeep);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Exports the results of a date range asked for here, limited to the test chosen on the tab. The
// condition names the person alone, so the results of unknown persons that the list also shows are
// not in the file.
void TFormUserSetup::BitBtnWriteTestSaveCsvClick() {
    QDate start = platform::LocalNow().date(), end = start;
    if (!RunDateRangeDialog(this, QStringLiteral("筆記試験履歴"),
                            QStringLiteral("CSV出力する履歴の日付範囲"), start, end))
        return;
    const std::string path = CsvFileName(QString());
    if (path.empty()) return;
    try {
        const int testId =
            ComboWriteTest->currentIndex() > 0 ? ComboWriteTest->currentData().toInt() : 0;
        std::string sql =
            "SELECT a.WriteTestDate, a.WriteTestID, a.No, a.ResultMark, a.TrainerUserID, "
            "a.Comment, "
            "COALESCE(c.WriteTestName, a.WriteTestID || '（登録値）') AS WriteTestName, "
            "b.FamilyName || '　' || b.Name AS FullName FROM tbl_WriteTestHistory a "
            "LEFT OUTER JOIN mst_User b ON a.TrainerUserID = b.UserID "
            "LEFT OUTER JOIN mst_WriteTest c ON a.WriteTestID = c.WriteTestID "
            "WHERE a.UserID = CAST(? AS integer) AND " +
            DateRangeSql("a.WriteTestDate");
        // The person and the range always stand in the text, so their three values are set at
        // once; the optional test is added to the text and the parameters after them.
        std::vector<std::optional<std::string>> p = {selectedUserId_, Ymd(start), Ymd(end)};
        if (testId) {
            sql += " AND a.WriteTestID = CAST(? AS integer)";
            p.push_back(std::to_string(testId));
        }
        sql += " ORDER BY a.WriteTestDate DESC";
        Query1.Close();
        Query1.SQL = sql;
        Query1.SetParams(p);
        Query1.Open();
        std::vector<std::string> lines = {
            CsvLine({"試験日付", "試験名称", "結果点数", "指導担当者", "評価コメント"})};
        // The cells follow the five headings above. The comment keeps its separate lines here,
        // unlike in the list, and the record line with the sub-scores is left out.
        for (Query1.First(); !Query1.Eof(); Query1.Next())
            lines.push_back(
                CsvLine({SlashDate(Query1.FieldByName("WriteTestDate").AsString()),
                         Query1.FieldByName("WriteTestName").AsString(),
                         Query1.FieldByName("ResultMark").AsString(),
                         Query1.FieldByName("FullName").AsString(),
                         JoinLinesCrLf(SplitMarkedComment(Query1.FieldByName("Comment").AsString(),
                                                          kMmseMarker, 5)
                                           .Lines)}));
        Query1.Close();
        WriteCsv(path, lines);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// The dialog gets the person alone; neither the chosen test nor the current page is passed to it.
void TFormUserSetup::ButtonGraphWriteTestHistClick() {
    TDlgWriteTestGraph dlg(this);
    dlg.SetupWriteTestGraph(selectedUserId_, selectedFullName_);
    dlg.exec();
}

// ---------------------------------------------------------------- rehabilitation history

void TFormUserSetup::UpdateRehaButtons() {
    // Called on a change of selection and after each load, when the refilled list has no chosen
    // row.
    BitBtnRehaDetail->setEnabled(!ListRehabiliHist->selectedItems().isEmpty());
}

// Counts the guided sessions for the current filter and loads the first page. The conditions must
// stay the same as in LoadRehaHistPage, or the page count would not fit the rows.
void TFormUserSetup::CountRehaHist() {
    try {
        if (selectedUserId_.empty()) return;
        if (DataModuleDB->QueryTraining.IsEmpty()) return;
        QueryRehabiliHist.Close();
        QueryRehabiliHist.SQL =
            "SELECT COUNT(*) AS Cnt" + KarteRowsFrom("tbl_TrainingGroupHistory") + kOfKarte;
        QueryRehabiliHist.SetParams({selectedUserId_});
        // Text and parameters grow together, the person first and then the start and end of the
        // range.
        if (CheckBoxRHDate->isChecked()) {
            QueryRehabiliHist.SQL += " AND " + DateRangeSql("a.TrainingDate");
            QueryRehabiliHist.Params.push_back(Ymd(DateTimePickerRHStart->date()));
            QueryRehabiliHist.Params.push_back(Ymd(DateTimePickerRHEnd->date()));
        }
        QueryRehabiliHist.Open();
        const long long count = QueryRehabiliHist.FieldByName("Cnt").AsInt64();
        QueryRehabiliHist.Close();
        ListRehabiliHist->clear();
        rhPager_->Restart(count, kRehaPageSize);
        LoadRehaHistPage(1);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Fetches one page of guided sessions, latest first, and gives each row the session's number and
// its person, which BitBtnRehaDetailClick needs to open the right one.
void TFormUserSetup::LoadRehaHistPage(int page) {
    try {
        // The duration is split by whole-number division: 125 seconds give "2 分 5 秒". Completed IS
        // FALSE is true for a stored false alone, so a session with NULL there is not marked as
        // cut short.
        std::string sql =
            "SELECT a.TrainingDate, "
            "(a.TrainingSecond / 60) || ' 分 ' || (a.TrainingSecond % 60) || ' 秒' AS TrainingMin, "
            "b.FamilyName || '　' || b.Name AS TrainerFullName, a.UserID, a.GroupHistoryNo, "
            "a.Comment, CASE WHEN a.Completed IS FALSE THEN 1 ELSE 0 END AS CutShort, " +
            OtherPersonSql() + KarteRowsFrom("tbl_TrainingGroupHistory") +
            " LEFT OUTER JOIN mst_User b ON a.TrainerUserID = b.UserID" + kOfKarte;
        std::vector<std::optional<std::string>> p = {selectedUserId_};
        if (CheckBoxRHDate->isChecked()) {
            sql += " AND " + DateRangeSql("a.TrainingDate");
            p.push_back(Ymd(DateTimePickerRHStart->date()));
            p.push_back(Ymd(DateTimePickerRHEnd->date()));
        }
        sql +=
            " ORDER BY a.TrainingDate DESC, a.TrainingTime DESC OFFSET CAST(? AS bigint) LIMIT " +
            std::to_string(kRehaPageSize);
        p.push_back(std::to_string(PageOffset(page, kRehaPageSize)));
        QueryRehabiliHist.Close();
        QueryRehabiliHist.SQL = sql;
        QueryRehabiliHist.SetParams(p);
        QueryRehabiliHist.Open();
        ListRehabiliHist->clear();
        for (QueryRehabiliHist.First(); !QueryRehabiliHist.Eof(); QueryRehabiliHist.Next()) {
            const CQuery& q = QueryRehabiliHist;
            // The record line holds seven parts: the marker, then hour, minute and second of the
            // start, then the same three of the end. It is split off, so the comment column shows
            // just the free text.
            MarkedComment m =
                SplitMarkedComment(q.FieldByName("Comment").AsString(), kTeachTimeMarker, 7);
            // Both times stay blank if the comment has no such record. Otherwise parts 1 to 3 are
            // joined as the start and 4 to 6 as the end, so 09, 30 and 00 give "09:30:00".
            QString startT, stopT;
            if (!m.Record.empty()) {
                startT = Q(m.Record[1] + ":" + m.Record[2] + ":" + m.Record[3]);
                stopT = Q(m.Record[4] + ":" + m.Record[5] + ":" + m.Record[6]);
            }
            // Ended before 指導終了 (the client killed, the power cut): its stop is the last
            // moment the client stored.
            const QString mark = q.FieldByName("CutShort").AsInteger() == 1
                                     ? QStringLiteral("【途中で終了】")
                                     : QString();
            const std::string date = q.FieldByName("TrainingDate").AsString();
            QString shownDate = Q(ShownDate(date));
            if (!q.FieldByName("OtherPerson").IsNull())
                shownDate += QStringLiteral("　") + Q(q.FieldByName("OtherPerson").AsString());
            QTreeWidgetItem* row = AddRow(
                ListRehabiliHist,
                {shownDate, startT, stopT, Q(q.FieldByName("TrainingMin").AsString()),
                 Q(q.FieldByName("TrainerFullName").AsString()), mark + Q(OneLineComment(m.Lines))},
                q.FieldByName("GroupHistoryNo").AsInteger());
            // Stores the row's own person beside the number, as the number alone may fit sessions
            // of several people.
            row->setData(0, kRowPersonRole, Q(q.FieldByName("UserID").AsString()));
            // Set just for sessions of an unknown person; for the karte's own the role stays
            // empty, and the detail handler takes that as "no mark needed".
            if (!q.FieldByName("OtherPerson").IsNull())
                row->setData(0, kRowOtherPersonRole, Q(q.FieldByName("OtherPerson").AsString()));
            // A stored text that is not a proper date gets a tooltip about it; a missing date gets
            // none.
            if (!date.empty() && !IsStoredDate(date)) row->setToolTip(0, StoredDateTip(date));
        }
        UpdateRehaButtons();
        rhPager_->Shown(page);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Opens the chosen session and afterwards reloads the page, so changes stored while the dialog was
// open show in the list.
void TFormUserSetup::BitBtnRehaDetailClick() {
    QList<QTreeWidgetItem*> sel = ListRehabiliHist->selectedItems();
    if (sel.isEmpty()) return;
    // The reload below deletes the items that sel points to, so the key is copied first and sel is
    // not used after the reload.
    const QVariantList chosen = ChosenKey(ListRehabiliHist);
    {
        // The row's own person: an orphan session may share its number with the patient's.
        TDlgRehaHistDetail dlg(this);
        dlg.ShowGroupTraining(S(sel.front()->data(0, kRowPersonRole).toString()),
                              std::to_string(sel.front()->data(0, Qt::UserRole).toInt()));
        // Empty for the karte's own sessions; for others the dialog shows the same name as the
        // list.
        if (const QString other = sel.front()->data(0, kRowOtherPersonRole).toString();
            !other.isEmpty())
            dlg.ShowOtherPerson(other);
        dlg.exec();
    }
    // The page in view is loaded again without a new count, and the session is then chosen again
    // by its number and person.
    LoadRehaHistPage(rhPager_->Page());
    ChooseRow(ListRehabiliHist, chosen);
}

// Asks for a range of its own, independent of the tab's date filter, and passes the printing on to
// the main form.
void TFormUserSetup::BitBtnRehaHistPrintClick() {
    QDate start = platform::LocalNow().date(), end = start;
    if (!RunDateRangeDialog(this, QStringLiteral("認知症リハビリ履歴"),
                            QStringLiteral("印刷する履歴の日付範囲"), start, end))
        return;
    // The person is tested before the conversion, because std::stoi throws on an empty text.
    // Without a main form or an open person nothing is printed.
    if (mainForm_ && !selectedUserId_.empty())
        mainForm_->RequestRehaHistPrint(std::stoi(selectedUserId_), Ymd(start), Ymd(end));
}

}  // namespace manager
