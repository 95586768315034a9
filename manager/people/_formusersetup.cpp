/*
 * Maintains the people in mst_User with one form in three modes: patients, staff, and a karte that
 * shows a patient read-only with history tabs. SetMode fills the choices, shows the widgets of the
 * mode and opens the list; ChangeState then moves between the list (1), a new record (2) and a
 * stored one (3). selectedUserId_ names the open record, and validation takes an empty one for a
 * new person. OpenRecord notes NULLs, the stored birth date and the stored flags, so the update
 * can write back what nobody edited. Saves and deletions run in a transaction and return to the
 * list, which is read again.
 */
#include "manager/people/_formusersetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <stdexcept>

#include "manager/people/Keyretry.h"
#include "manager/people/Peoplehooks.h"
#include "manager/people/Peopleui.h"
#include "manager/people/_dlgfingersetup.h"
#include "manager/people/_dlginstitution.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Editfilter.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_formmain.h"
#include "platform/FileLayer.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

namespace {
// The letters and digits of the login panels' keyboards.
}  // namespace

// Builds the widgets of all modes once. The form is not ready for use until SetMode has been
// called, which fills the combos and decides what is visible.
TFormUserSetup::TFormUserSetup(QWidget* owner, IMainForm* mainForm)
    : TFormBase(owner), mainForm_(mainForm) {
    setObjectName("FormUserSetup");
    resize(DesignWidth, DesignHeight);
    CDatabase* db = DataModuleDB ? &DataModuleDB->Database : nullptr;
    // The queries are members without a database of their own. With no data module they get null
    // here.
    for (CQuery* q :
         {&QueryUser, &QueryTrainingHist, &QueryWriteTestHist, &QueryRehabiliHist, &Query1})
        q->Database = db;
    BuildList();
    PanelDetail = Make<QWidget>(this, "PanelDetail", 0, 0, DesignWidth, DesignHeight);
    Page = Make<QTabWidget>(PanelDetail, "Page", 2, 2, DesignWidth - 4, 378);
    // The five sheets are created here, but only the first goes into Page now. ApplyMode adds the
    // other four when the form becomes a karte.
    TabSheetInfo = new QWidget;
    TabSheetInfo->setObjectName("TabSheetInfo");
    TabSheetTraining = new QWidget;
    TabSheetTraining->setObjectName("TabSheetTraining");
    PanelTraining = Make<QWidget>(TabSheetTraining, "PanelTraining", 0, 0, DesignWidth - 10, 348);
    TabSheetTrainingHist = new QWidget;
    TabSheetTrainingHist->setObjectName("TabSheetTrainingHist");
    TabSheetWriteTestHist = new QWidget;
    TabSheetWriteTestHist->setObjectName("TabSheetWriteTestHist");
    TabSheetRehaHist = new QWidget;
    TabSheetRehaHist->setObjectName("TabSheetRehaHist");
    Page->addTab(TabSheetInfo, QStringLiteral("ユーザー情報"));
    BitBtnBack = Button(PanelDetail, "BitBtnBack", QStringLiteral("戻る"), 532, 386);
    BuildInfoTab();
    BuildTrainingHistTab();
    BuildWriteTestHistTab();
    BuildRehaHistTab();
    PanelDetail->hide();

    // Connected after the info tab was added, because the first addTab already changes the current
    // page and would call PageChange on a half-built form.
    connect(Page, &QTabWidget::currentChanged, this, [this] { PageChange(); });
    connect(BitBtnBack, &QPushButton::clicked, this, [this] { BitBtnBackClick(); });
    // The factory may give no dialog, so BitBtnProgressPrintClick tests the pointer before use.
    progressConf_.reset(CreateProgressPrintConf(this));
}

// Both objects go while the widgets they were created over still exist. trainingDetail_ is also a
// child of PanelTraining; deleting a child takes it out of its parent, so Qt does not delete it a
// second time.
TFormUserSetup::~TFormUserSetup() {
    progressConf_.reset();
    delete trainingDetail_;
    trainingDetail_ = nullptr;
}

// Report dialogs belong to the person shown here, so they close with the form, just as they do in
// BitBtnBackClick.
void TFormUserSetup::closeEvent(QCloseEvent* e) {
    if (mainForm_) mainForm_->CloseReportDialogs();
    TFormBase::closeEvent(e);
}

void TFormUserSetup::BuildList() {
    PanelSelect = Make<QWidget>(this, "PanelSelect", 0, 0, DesignWidth, DesignHeight);
    Label(PanelSelect, QStringLiteral("対象施設"), 12, 12);
    ComboListInstitution = Make<QComboBox>(PanelSelect, "ComboListInstitution", 76, 8, 220, 24);
    ComboListInstitution->setMaxVisibleItems(30);
    TabUserSelect = Make<QTabBar>(PanelSelect, "TabUserSelect", 8, 40, 622, 26);
    // The position of a tab is what LoadList passes to BuildKanaRowFilter: 0 is all people, 1 to
    // 10 are the kana rows and 11 is the rest. Changing the order here would change what each tab
    // finds.
    for (const char* t : {"全", "あ行", "か行", "さ行", "た行", "な行", "は行", "ま行", "や行",
                          "ら行", "わ行", "他"})
        TabUserSelect->addTab(QString::fromUtf8(t));
    TabUserSelect->setExpanding(false);
    ListUser = Make<QTreeWidget>(PanelSelect, "ListUser", 8, 66, 622, 300);
    SetupReportList(ListUser);
    BitBtnUserAdd = Button(PanelSelect, "BitBtnUserAdd", QStringLiteral("新規"), 432, 378);
    BitBtnUserSelect = Button(PanelSelect, "BitBtnUserSelect", QStringLiteral("編集"), 532, 378);

    connect(BitBtnUserAdd, &QPushButton::clicked, this, [this] { ChangeState(2); });
    connect(BitBtnUserSelect, &QPushButton::clicked, this, [this] { ListUserDblClick(); });
    connect(ListUser, &QTreeWidget::itemDoubleClicked, this, [this] { ListUserDblClick(); });
    connect(ListUser, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSelectButton(); });
    // Qt emits activated only for a choice made by the user, so filling the combo in
    // FillInstitutionChoices does not read the list. SetMode does that once, at its end.
    connect(ComboListInstitution, &QComboBox::activated, this, [this] { ChangeState(1); });
    // Connected after the tabs are added, so adding them does not start a query.
    connect(TabUserSelect, &QTabBar::currentChanged, this, [this] { ChangeState(1); });
}

// Several widgets lie on the same spot, such as ComboSex and EditSex or ComboInstitution and
// EditInstitution: one to choose with, one to read in the karte. ApplyMode must show just one of
// each pair, and a new field of this kind needs an entry there too.
void TFormUserSetup::BuildInfoTab() {
    QWidget* t = TabSheetInfo;
    GroupBoxLogin = Make<QGroupBox>(t, "GroupBoxLogin", 4, 2, 430, 104);
    GroupBoxLogin->setTitle(QStringLiteral("ログイン情報"));
    Label(GroupBoxLogin, QStringLiteral("ログインID"), 10, 24);
    EditLoginID = Make<QLineEdit>(GroupBoxLogin, "EditLoginID", 96, 20, 140, 22);
    platform::LimitTextField(EditLoginID, platform::LoginTextLimit(QStringLiteral("ログインID")));
    CLetterDigitFilter::Install(EditLoginID);
    Label(GroupBoxLogin, QStringLiteral("パスワード"), 10, 50);
    EditPasswd = Make<QLineEdit>(GroupBoxLogin, "EditPasswd", 96, 46, 140, 22);
    Label(GroupBoxLogin, QStringLiteral("パスワード確認"), 10, 76);
    EditPasswdConfirm = Make<QLineEdit>(GroupBoxLogin, "EditPasswdConfirm", 96, 72, 140, 22);
    for (QLineEdit* e : {EditPasswd, EditPasswdConfirm}) {
        // What the login panels let a person type, however it arrives, so a password set here
        // can be typed there.
        platform::LimitTextField(
            e, platform::LoginTextLimit(e == EditPasswd ? QStringLiteral("パスワード")
                                                        : QStringLiteral("確認パスワード")));
        // With an input method the user could compose kana here, which the login panels do not
        // offer.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setEchoMode(QLineEdit::Password);
        e->setPlaceholderText(QString());
    }
    LabelFinger = Make<QLabel>(GroupBoxLogin, "LabelFinger", 250, 22, 90, 18);
    LabelFinger->setText(QStringLiteral("指紋未登録"));
    ButtonFingerPrint =
        Button(GroupBoxLogin, "ButtonFingerPrint", QStringLiteral("指紋情報登録"), 336, 18, 86, 24);
    LabelFingerInsMsg1 = Make<QLabel>(GroupBoxLogin, "LabelFingerInsMsg1", 250, 46, 176, 16);
    LabelFingerInsMsg1->setText(QStringLiteral("指紋情報登録は新規登録"));
    LabelFingerInsMsg2 = Make<QLabel>(GroupBoxLogin, "LabelFingerInsMsg2", 250, 62, 176, 16);
    LabelFingerInsMsg2->setText(QStringLiteral("完了後に有効になります。"));

    GroupBoxAuth = Make<QGroupBox>(t, "GroupBoxAuth", 440, 2, 186, 104);
    GroupBoxAuth->setTitle(QStringLiteral("権限情報"));
    CheckAdmin = Make<QCheckBox>(GroupBoxAuth, "CheckAdmin", 12, 26, 160, 22);
    CheckAdmin->setText(QStringLiteral("管理者権限"));
    CheckTrainer = Make<QCheckBox>(GroupBoxAuth, "CheckTrainer", 12, 56, 160, 22);
    CheckTrainer->setText(QStringLiteral("トレーナー権限"));

    GroupBoxBasic = Make<QGroupBox>(t, "GroupBoxBasic", 4, 108, 622, 208);
    GroupBoxBasic->setTitle(QStringLiteral("基本情報"));
    QWidget* g = GroupBoxBasic;
    Label(g, QStringLiteral("氏名カナ"), 10, 25);
    EditKana1 = Make<QLineEdit>(g, "EditKana1", 96, 20, 130, 22);
    EditKana2 = Make<QLineEdit>(g, "EditKana2", 232, 20, 130, 22);
    Label(g, QStringLiteral("氏名"), 10, 53);
    EditName1 = Make<QLineEdit>(g, "EditName1", 96, 48, 130, 22);
    EditName2 = Make<QLineEdit>(g, "EditName2", 232, 48, 130, 22);
    for (QLineEdit* e : {EditKana1, EditKana2})
        platform::LimitTextField(e, {.Max = 20, .Name = QStringLiteral("氏名カナ")});
    for (QLineEdit* e : {EditName1, EditName2})
        platform::LimitTextField(e, {.Max = 20, .Name = QStringLiteral("氏名")});
    LabelInstitution = Make<QLabel>(g, "LabelInstitution", 10, 85, 80, 18);
    LabelInstitution->setText(QStringLiteral("所属施設"));
    ComboInstitution = Make<QComboBox>(g, "ComboInstitution", 96, 80, 266, 22);
    ComboInstitution->setMaxVisibleItems(30);
    EditInstitution = Make<QLineEdit>(g, "EditInstitution", 96, 80, 266, 22);
    ListInstitution = Make<QListWidget>(g, "ListInstitution", 96, 120, 200, 80);
    MarkEditedList(ListInstitution);
    StyleListSelection(ListInstitution);
    ButtonInstitution = Button(g, "ButtonInstitution", QStringLiteral("設定"), 302, 120, 60, 24);
    LabelSex = Make<QLabel>(g, "LabelSex", 10, 117, 80, 18);
    LabelSex->setText(QStringLiteral("性別"));
    ComboSex = Make<QComboBox>(g, "ComboSex", 96, 112, 100, 22);
    EditSex = Make<QLineEdit>(g, "EditSex", 96, 112, 100, 22);
    LabelBirthday = Make<QLabel>(g, "LabelBirthday", 10, 141, 80, 18);
    LabelBirthday->setText(QStringLiteral("生年月日"));
    BirthdayUnits = Make<QWidget>(g, "BirthdayUnits", 96, 136, 240, 24);
    EditYear = Make<QLineEdit>(BirthdayUnits, "EditYear", 0, 0, 50, 22);
    Label(BirthdayUnits, QStringLiteral("年"), 54, 4);
    EditMonth = Make<QLineEdit>(BirthdayUnits, "EditMonth", 74, 0, 30, 22);
    Label(BirthdayUnits, QStringLiteral("月"), 108, 4);
    EditDay = Make<QLineEdit>(BirthdayUnits, "EditDay", 128, 0, 30, 22);
    Label(BirthdayUnits, QStringLiteral("日"), 162, 4);
    for (auto [e, most] : {std::pair{EditYear, 4}, {EditMonth, 2}, {EditDay, 2}})
        platform::LimitTextField(
            e, {.Max = most, .Allowed = QStringLiteral("0-9"), .Name = QStringLiteral("生年月日")});
    LabelSchool = Make<QLabel>(g, "LabelSchool", 10, 165, 80, 18);
    LabelSchool->setText(QStringLiteral("最終学歴"));
    ComboSchool = Make<QComboBox>(g, "ComboSchool", 96, 160, 160, 22);
    EditSchool = Make<QLineEdit>(g, "EditSchool", 96, 160, 160, 22);
    LabelHand = Make<QLabel>(g, "LabelHand", 10, 189, 80, 18);
    LabelHand->setText(QStringLiteral("利き手"));
    ComboHand = Make<QComboBox>(g, "ComboHand", 96, 184, 100, 22);
    EditHand = Make<QLineEdit>(g, "EditHand", 96, 184, 100, 22);
    // These four only display names in the karte. The codes that a save writes come from the
    // combos.
    for (QLineEdit* e : {EditSex, EditSchool, EditHand, EditInstitution}) SetReadOnly(e, true);
    ImagePhoto = Make<QLabel>(g, "ImagePhoto", 420, 16, 130, 150);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->setScaledContents(false);
    ImagePhoto->hide();
    ButtonPhotoAdd = Button(g, "ButtonPhotoAdd", QStringLiteral("写真設定"), 420, 172, 64, 24);
    ButtonPhotoRmv = Button(g, "ButtonPhotoRmv", QStringLiteral("写真削除"), 490, 172, 64, 24);

    // Two buttons with the same caption share this place. OpenNewRecord shows the one that
    // inserts, OpenRecord the one that updates.
    BitBtnUserIns = Button(t, "BitBtnUserIns", QStringLiteral("登録"), 436, 320);
    BitBtnUserUpd = Button(t, "BitBtnUserUpd", QStringLiteral("登録"), 436, 320);
    BitBtnUserDel = Button(t, "BitBtnUserDel", QStringLiteral("削除"), 532, 320);
    // Left of 登録, which the karte shows too: a button over it would take its presses.
    BitBtnKartePrint = Button(t, "BitBtnKartePrint", QStringLiteral("カルテ印刷"), 200, 320, 110);
    BitBtnProgressPrint =
        Button(t, "BitBtnProgressPrint", QStringLiteral("経過報告印刷"), 316, 320, 110);

    // Padded as the user's own change, and only what the user typed: a loaded value stays as
    // it is stored.
    for (QLineEdit* e : {EditMonth, EditDay})
        connect(e, &QLineEdit::editingFinished, this, [e] {
            if (!platform::EditedByUser(e)) return;
            // A typed 3 becomes 003, whose last two characters are 03; 12 becomes 0012 and stays
            // 12. A field the user emptied turns into 00, which CheckBirthday refuses.
            const QString padded = QStringLiteral("00%1").arg(e->text()).right(2);
            if (padded == e->text()) return;
            // Replacing the selection works like typing and keeps the field marked as modified,
            // while setText would reset that mark in QLineEdit.
            e->selectAll();
            e->insert(padded);
        });
    connect(CheckTrainer, &QCheckBox::toggled, this, [this] { CheckTrainerClick(); });
    connect(ButtonInstitution, &QPushButton::clicked, this, [this] { ButtonInstitutionClick(); });
    connect(ButtonFingerPrint, &QPushButton::clicked, this, [this] { ButtonFingerPrintClick(); });
    connect(ButtonPhotoAdd, &QPushButton::clicked, this, [this] { ButtonPhotoAddClick(); });
    connect(ButtonPhotoRmv, &QPushButton::clicked, this, [this] { ButtonPhotoRmvClick(); });
    connect(BitBtnUserIns, &QPushButton::clicked, this, [this] { BitBtnUserInsClick(); });
    connect(BitBtnUserUpd, &QPushButton::clicked, this, [this] { BitBtnUserUpdClick(); });
    connect(BitBtnUserDel, &QPushButton::clicked, this, [this] { BitBtnUserDelClick(); });
    connect(BitBtnKartePrint, &QPushButton::clicked, this, [this] { BitBtnKartePrintClick(); });
    connect(BitBtnProgressPrint, &QPushButton::clicked, this,
            [this] { BitBtnProgressPrintClick(); });
}

// mode_ is set first because every later step reads it. The steps build on each other: the combos
// are filled, ApplyMode lays out the form, and the list comes last, as it filters by the combo and
// by the mode.
void TFormUserSetup::SetMode(int mode) {
    mode_ = mode;
    try {
        // list columns
        CCommonFunc::SetUserListColumns(ListUser);
        // Columns 6 and 7 exist for staff only and match the two extra cells that LoadList adds to
        // a staff row.
        if (mode_ == usmStaff) {
            ListUser->setColumnCount(8);
            ListUser->headerItem()->setText(6, QStringLiteral("管理者"));
            ListUser->headerItem()->setText(7, QStringLiteral("トレーナー"));
            ListUser->setColumnWidth(6, 50);
            ListUser->setColumnWidth(7, 65);
        }
        // One entry for each column, eight being the staff layout; shorter lists use the first
        // ones. A ninth column would need an entry here, as the loop runs to columnCount.
        const Qt::Alignment aligns[] = {Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter,
                                        Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignLeft,
                                        Qt::AlignHCenter, Qt::AlignHCenter};
        for (int i = 0; i < ListUser->columnCount(); ++i) {
            ListUser->headerItem()->setTextAlignment(i, aligns[i] | Qt::AlignVCenter);
            ListUser->headerItem()->setData(i, Qt::UserRole, static_cast<int>(aligns[i]));
        }
        FillInstitutionChoices();

        ComboSex->clear();
        ComboHand->clear();
        ComboSchool->clear();
        // The name is shown and the code travels as item data. A lookup query that is not open
        // leaves its combo empty.
        auto fill = [](QComboBox* c, CQuery& q) {
            if (!q.Active()) return;
            for (q.First(); !q.Eof(); q.Next())
                c->addItem(Q(q.FieldByName("Name").AsString()), q.FieldByName("Code").AsInteger());
        };
        fill(ComboSex, DataModuleDB->QuerySex);
        fill(ComboHand, DataModuleDB->QueryDominantHand);
        fill(ComboSchool, DataModuleDB->QuerySchoolEducation);

        ComboTraining->clear();
        // This entry takes position 0, the one OpenRecord selects, so a newly opened karte begins
        // with all trainings. The tests below follow the same pattern.
        ComboTraining->addItem(QStringLiteral("すべてのトレーニング"), 0);
        DataModuleDB->OpenTrainings();
        for (CQuery& q = DataModuleDB->QueryTraining; !q.Eof(); q.Next())
            ComboTraining->addItem(Q(q.FieldByName("TrainingName").AsString()),
                                   q.FieldByName("TrainingID").AsInteger());
        // The query is shared through DataModuleDB, so its cursor goes back from the end to the
        // first row.
        DataModuleDB->QueryTraining.First();
        ComboWriteTest->clear();
        ComboWriteTest->addItem(QStringLiteral("すべての試験"), 0);
        DataModuleDB->OpenWriteTests();
        for (CQuery& q = DataModuleDB->QueryWriteTest; !q.Eof(); q.Next())
            ComboWriteTest->addItem(Q(q.FieldByName("WriteTestName").AsString()),
                                    q.FieldByName("WriteTestID").AsInteger());
        DataModuleDB->QueryWriteTest.First();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    // Stands outside the try: after a failed lookup has been shown, the form is still laid out and
    // the list still read.
    ApplyMode();
    PrepareHistoryTabs();
    ChangeState(1);
}

// Fills the filter above the list and the form's combo with the same institutions in the same
// order. When the entry for all institutions leads the filter, its positions are one higher than
// the form's, which OpenNewRecord corrects. allInstitutionsEntry_ tells LoadList whether position
// 0 is that entry or an institution.
void TFormUserSetup::FillInstitutionChoices() {
    ComboListInstitution->clear();
    ComboInstitution->clear();
    // The karte offers only the institutions linked to the person logged in; the other modes offer
    // what OpenInstitutions reads.
    if (mode_ == usmKarte) {
        Query1.Close();
        // A link to an institution no row names is offered under the stored number, so the
        // patients stored with it can be chosen.
        Query1.SQL = "SELECT b.InstitutionID, " + CodeNameSql("a.Name", "b.InstitutionID") +
                     " AS Name FROM mst_TrainerInstitution b LEFT OUTER JOIN mst_Institution a "
                     "ON a.InstitutionID = b.InstitutionID WHERE b.TrainerUserID = CAST(? AS "
                     "integer) ORDER BY a.Name, b.InstitutionID";
        // The statement casts its parameter to integer, and an empty text cannot be cast, so 0
        // stands in when there is no user id.
        Query1.SetParams({DataModuleDB->UserID.empty() ? std::string("0") : DataModuleDB->UserID});
        Query1.Open();
        // With one link the entry for all would repeat the only institution and is left out:
        // position 0 is then that institution. With three links position 0 is all and 1 to 3 are
        // the institutions.
        allInstitutionsEntry_ = Query1.RecordCount() > 1;
        if (allInstitutionsEntry_)
            ComboListInstitution->addItem(QStringLiteral("すべての施設"), -1);
        for (Query1.First(); !Query1.Eof(); Query1.Next()) {
            const QString name = Q(Query1.FieldByName("Name").AsString());
            const int id = Query1.FieldByName("InstitutionID").AsInteger();
            ComboListInstitution->addItem(name, id);
            ComboInstitution->addItem(name, id);
        }
        Query1.Close();
    } else {
        allInstitutionsEntry_ = true;
        ComboListInstitution->addItem(QStringLiteral("すべての施設"), -1);
        DataModuleDB->OpenInstitutions();
        for (CQuery& q = DataModuleDB->QueryInstitution; !q.Eof(); q.Next()) {
            const QString name = Q(q.FieldByName("Name").AsString());
            const int id = q.FieldByName("InstitutionID").AsInteger();
            ComboListInstitution->addItem(name, id);
            ComboInstitution->addItem(name, id);
        }
    }
    // Without entries the index is -1, which LoadList reports as an error in karte mode.
    ComboListInstitution->setCurrentIndex(ComboListInstitution->count() > 0 ? 0 : -1);
}

// Shows what the mode needs and hides the rest. School and hand are chosen for patients, read in
// the karte and absent for staff; the institution is one choice for a patient, a read-only text in
// the karte and a list for staff. It also resets the tabs, so it can run again after a change of
// mode.
void TFormUserSetup::ApplyMode() {
    const bool users = mode_ == usmUsers, staff = mode_ == usmStaff, karte = mode_ == usmKarte;
    BitBtnUserAdd->setVisible(!karte);
    BitBtnUserSelect->setText(karte ? QStringLiteral("選択") : QStringLiteral("編集"));
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonPhotoAdd, ButtonPhotoRmv,
                                                      LabelFingerInsMsg1, LabelFingerInsMsg2})
        w->setVisible(!karte);
    ButtonFingerPrint->setVisible(true);
    // Off in each mode until OpenRecord has a stored person, since a fingerprint is kept under a
    // user id and a new record has none yet.
    ButtonFingerPrint->setEnabled(false);
    for (QLineEdit* e : {EditName1, EditName2, EditKana1, EditKana2, EditYear, EditMonth, EditDay,
                         EditLoginID, EditPasswd, EditPasswdConfirm})
        SetReadOnly(e, karte);
    ComboSex->setVisible(!karte);
    EditSex->setVisible(karte);
    LabelSchool->setVisible(!staff);
    LabelHand->setVisible(!staff);
    ComboSchool->setVisible(users);
    ComboHand->setVisible(users);
    EditSchool->setVisible(karte);
    EditHand->setVisible(karte);
    ComboInstitution->setVisible(users);
    EditInstitution->setVisible(karte);
    ListInstitution->setVisible(staff);
    ButtonInstitution->setVisible(staff);
    GroupBoxAuth->setVisible(staff);
    BitBtnKartePrint->setVisible(karte);
    BitBtnProgressPrint->setVisible(karte);
    ImagePhoto->hide();
    // Sex and birth date move up by 40 to leave room for the institution list. The positions are
    // absolute, so a second call moves nothing further.
    if (staff) {
        // the institution row moves below the birth date
        LabelInstitution->move(LabelInstitution->x(), 125);
        LabelSex->move(LabelSex->x(), 77);
        ComboSex->move(ComboSex->x(), 72);
        EditSex->move(EditSex->x(), 72);
        LabelBirthday->move(LabelBirthday->x(), 101);
        BirthdayUnits->move(BirthdayUnits->x(), 96);
    }
    while (Page->count() > 1) Page->removeTab(1);
    // The loop above took out every tab but the first. removeTab does not delete the page, so the
    // same sheets can be added again here.
    if (karte) {
        Page->addTab(TabSheetTraining, QStringLiteral("指導内容"));
        Page->addTab(TabSheetTrainingHist, QStringLiteral("トレーニング履歴"));
        Page->addTab(TabSheetWriteTestHist, QStringLiteral("筆記試験履歴"));
        Page->addTab(TabSheetRehaHist, QStringLiteral("認知症リハビリ履歴"));
    }
    Page->setCurrentIndex(0);
    // An invalid colour gives a tab back its normal text colour and so removes what HighlightTab
    // set.
    for (int i = 0; i < Page->count(); ++i) Page->tabBar()->setTabTextColor(i, QColor());
}

void TFormUserSetup::HighlightTab(int index) {
    for (int i = 0; i < Page->count(); ++i)
        Page->tabBar()->setTabTextColor(i, i == index ? QColor(0, 0, 200) : QColor(Qt::black));
}

// Only the karte has more than one tab, so the other modes need no highlight.
void TFormUserSetup::PageChange() {
    if (mode_ == usmKarte) HighlightTab(Page->currentIndex());
}

// state_ changes only after the step has succeeded. A refusal returns before that line and an
// exception skips it, so state_ keeps the old value. Errors are shown here and do not reach the
// caller.
void TFormUserSetup::ChangeState(int state) {
    try {
        if (state == 1)
            LoadList();
        else if (state == 2) {
            if (mode_ == usmKarte) return;  // karte mode makes no new record
            Query1.Close();
            // Staff are people with at least one of the two flags, patients those with both flags
            // false. The list makes the same division, so each limit counts the people of its own
            // screen.
            Query1.SQL = mode_ == usmStaff
                             ? "SELECT COUNT(*) AS Cnt FROM mst_User WHERE Deleted = false AND "
                               "(AdminFlg = true OR TrainerFlg = true)"
                             : "SELECT COUNT(*) AS Cnt FROM mst_User WHERE Deleted = false AND "
                               "AdminFlg = false AND TrainerFlg = false";
            Query1.Params.clear();
            Query1.Open();
            const int count = Query1.FieldByName("Cnt").AsInteger();
            Query1.Close();
            // The limits stop a new record before the form opens: with 99 staff members the
            // hundredth can be added, with 100 E089 is shown. Patients are refused at 1000 with
            // E090.
            if (mode_ == usmStaff && count >= 100) {
                Msg().ShowMsg("E089");
                return;
            }
            if (mode_ == usmUsers && count >= 1000) {
                Msg().ShowMsg("E090");
                return;
            }
            OpenNewRecord();
        } else if (state == 3) {
            OpenRecord();
        }
        state_ = state;
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Gives the update an empty optional, stored as NULL, when the column was NULL and nobody touched
// the field. Otherwise it is the text as it stands, without trimming. For a new record AskedFor is
// true, so the result is then always a text.
std::optional<std::string> TFormUserSetup::Kept(const QLineEdit* e) const {
    if (!AskedFor(e) && loadedNull_.count(e)) return std::nullopt;
    return S(e->text());
}

// Tells whether the rules of ValidateUser apply to a field: to each one of a new record, but only
// to edited ones of a stored record. An old value that breaks a rule therefore does not block
// saving another field.
bool TFormUserSetup::AskedFor(const QLineEdit* e) const {
    return selectedUserId_.empty() || platform::EditedByUser(e);
}

// Builds one statement from the shared select, the mode, the institution filter and the kana tab.
// Conditions and parameters are appended side by side, the institution first and the kana row
// after it, and must stay in the same order. Emptying selectedUserId_ ends the open record, so
// what follows starts without one.
void TFormUserSetup::LoadList() {
    selectedUserId_.clear();
    selectedFullName_.clear();
    if (mode_ == usmKarte && mainForm_) mainForm_->SetTitle("カルテ");
    UserListSql s = CCommonFunc::BuildUserListSql();
    // Two columns are added to the shared select: a mark for people with a stored fingerprint and
    // the joined names of a trainer's institutions. Both are subqueries so that each person stays
    // one row; a plain join would list a trainer with two institutions twice.
    std::string sql =
        s.Select +
        ", CASE WHEN EXISTS (SELECT 1 FROM mst_FingerPrint fp WHERE fp.UserID = a.UserID) "
        "THEN '○' ELSE '' END AS FingerMark, "
        "(SELECT string_agg(" +
        CodeNameSql("ti.Name", "tl.InstitutionID") +
        ", ', ' ORDER BY ti.Name) FROM mst_TrainerInstitution tl "
        "LEFT OUTER JOIN mst_Institution ti ON ti.InstitutionID = tl.InstitutionID "
        "WHERE tl.TrainerUserID = a.UserID) AS TrainerInstitutions" +
        s.FromWhere;
    std::vector<std::optional<std::string>> params;
    sql += mode_ == usmStaff ? " AND (a.AdminFlg = true OR a.TrainerFlg = true)"
                             : " AND a.AdminFlg = false AND a.TrainerFlg = false";
    const int idx = ComboListInstitution->currentIndex();
    // Stops before the item lookup below, where an index of -1 would find no institution id.
    if (mode_ == usmKarte && !allInstitutionsEntry_ && idx < 0)
        throw std::runtime_error("the staff member has no institution");
    // With the entry for all in the list, position 0 means no filter and 1 is the first
    // institution. Without it a karte user has one institution at position 0, which has to filter
    // as well.
    if ((idx > 0 && allInstitutionsEntry_) || (mode_ == usmKarte && !allInstitutionsEntry_)) {
        const std::string id = std::to_string(ComboListInstitution->itemData(idx).toInt());
        // The link table decides for staff, since a trainer can belong to several institutions; a
        // patient carries a single one in mst_User.
        if (mode_ == usmStaff)
            sql +=
                " AND a.UserID IN (SELECT TrainerUserID FROM mst_TrainerInstitution "
                "WHERE InstitutionID = CAST(? AS integer))";
        else if (mode_ == usmKarte)
            // A patient of an institution no row names belongs to no staff member's list:
            // every karte lists them, with the stored code in the institution column.
            sql += " AND (a.InstitutionID = CAST(? AS integer) OR b.InstitutionID IS NULL)";
        else
            sql += " AND a.InstitutionID = CAST(? AS integer)";
        params.push_back(id);
    }
    SqlCondition kana = CCommonFunc::BuildKanaRowFilter("a", TabUserSelect->currentIndex());
    sql += kana.Sql;
    for (auto& p : kana.Params) params.push_back(p);
    sql += s.Order;
    QueryUser.Close();
    QueryUser.SQL = sql;
    QueryUser.SetParams(params);
    QueryUser.Open();
    // Reached only when the query has opened, so after a failed read the old rows are still
    // listed.
    ListUser->clear();
    for (QueryUser.First(); !QueryUser.Eof(); QueryUser.Next()) {
        // The order is that of the list's columns. The third cell is left empty for the age, which
        // ShowAge fills in from the birth date, and staff rows get two more cells.
        QStringList cells{
            Q(QueryUser.FieldByName("FullName").AsString()),
            Q(QueryUser.FieldByName("SexName").AsString()),
            QString(),
            Q(QueryUser.FieldByName("LoginID").AsString()),
            Q(QueryUser.FieldByName("FingerMark").AsString()),
            Q(mode_ == usmStaff ? QueryUser.FieldByName("TrainerInstitutions").AsString()
                                : QueryUser.FieldByName("InstitutionName").AsString())};
        if (mode_ == usmStaff)
            cells << Q(QueryUser.FieldByName("AdminFlgName").AsString())
                  << Q(QueryUser.FieldByName("TrainerFlgName").AsString());
        QTreeWidgetItem* item =
            AddRow(ListUser, cells, QueryUser.FieldByName("UserID").AsInteger());
        CCommonFunc::ShowAge(item, 2, QueryUser.FieldByName("Birthday").AsString());
    }
    CCommonFunc::FitColumn(ListUser, 2);
    UpdateSelectButton();
    // The panels are swapped last. When an exception ends the method earlier, the user stays on
    // the panel shown before.
    PanelSelect->show();
    PanelDetail->hide();
}

void TFormUserSetup::UpdateSelectButton() {
    BitBtnUserSelect->setEnabled(!ListUser->selectedItems().isEmpty());
}

void TFormUserSetup::ListUserDblClick() {
    // The list, not the query: a failed open of a record leaves the query empty.
    if (ListUser->topLevelItemCount() > 0 && !ListUser->selectedItems().isEmpty()) ChangeState(3);
}

// Empties the form for a person who has no row yet. The empty selectedUserId_ matters most: it
// makes AskedFor true for each field and has ValidateUser treat the person as new.
void TFormUserSetup::OpenNewRecord() {
    selectedUserId_.clear();
    selectedFullName_.clear();
    BitBtnUserIns->show();
    BitBtnUserUpd->hide();
    BitBtnUserDel->hide();
    ButtonFingerPrint->setEnabled(false);
    for (QLineEdit* e : {EditName1, EditName2, EditKana1, EditKana2, EditSex, EditSchool, EditHand,
                         EditInstitution, EditYear, EditMonth, EditDay})
        e->clear();
    for (QComboBox* c : {ComboSex, ComboSchool, ComboHand, ComboInstitution})
        c->setCurrentIndex(-1);
    // A record opened before may have been the admin one, for which OpenRecord disables these
    // fields, the delete button and the administrator box. All of them are enabled again here.
    for (QLineEdit* e : {EditLoginID, EditPasswd, EditPasswdConfirm}) {
        e->setEnabled(true);
        e->clear();
    }
    BitBtnUserDel->setEnabled(true);
    CheckAdmin->setEnabled(true);
    CheckAdmin->setChecked(false);
    CheckTrainer->setChecked(false);
    photo_.clear();
    LabelFinger->setText(QStringLiteral("指紋未登録"));
    if (mode_ == usmUsers) {
        // The institution chosen above the list is preset for a new patient. Filter position 2
        // becomes position 1 in the form, because the filter begins with the entry for all;
        // position 0 gives -1, no choice. If there is only one institution, it is taken in either
        // case.
        int filter = ComboListInstitution->currentIndex() - 1;
        if (ComboInstitution->count() == 1) filter = 0;
        ComboInstitution->setCurrentIndex(filter >= 0 && filter < ComboInstitution->count() ? filter
                                                                                            : -1);
    }
    ListInstitution->clear();
    // toggled is emitted only when the box changes. If it was off already, this direct call is
    // what hides the institution list.
    if (mode_ == usmStaff) CheckTrainerClick();
    ImagePhoto->hide();
    Page->setCurrentIndex(0);
    PanelSelect->hide();
    PanelDetail->show();
    photoChanged_ = false;
    // Comes after the clearing and the presets, so that these values do not count as the user's
    // changes.
    MarkFieldsAsShown(TabSheetInfo);
    // What is typed next goes into the form's first field, not nowhere.
    FocusFirstField(TabSheetInfo);
}

// Reads the person again by the id in the selected row and fills the form. Whatever the fields
// cannot show exactly is noted beside them for the update. The panels change near the end, so when
// reading the person fails, ChangeState reports it with the list still on the screen.
void TFormUserSetup::OpenRecord() {
    QList<QTreeWidgetItem*> sel = ListUser->selectedItems();
    if (sel.isEmpty()) return;
    selectedUserId_ = std::to_string(sel.front()->data(0, Qt::UserRole).toInt());
    UserListSql s = CCommonFunc::BuildUserListSql();
    QueryUser.Close();
    QueryUser.SQL = s.Select + s.FromWhere + " AND a.UserID = CAST(? AS integer)";
    QueryUser.SetParams({selectedUserId_});
    QueryUser.Open();
    // Another client may have removed the person since the list was read. The throw keeps an empty
    // form from being opened under this id.
    if (QueryUser.IsEmpty())
        throw EDatabaseError("the person " + selectedUserId_ + " is no longer listed");
    BitBtnUserIns->hide();
    BitBtnUserUpd->show();
    BitBtnUserDel->show();
    ButtonFingerPrint->setEnabled(mode_ != usmKarte);

    auto f = [this](const char* name) { return Q(QueryUser.FieldByName(name).AsString()); };
    EditName1->setText(f("FamilyName"));
    EditName2->setText(f("Name"));
    EditKana1->setText(f("FamilyNameKana"));
    EditKana2->setText(f("NameKana"));
    SelectStored(ComboSex, QueryUser.FieldByName("Sex"), LabelSex->text());
    SelectStored(ComboInstitution, QueryUser.FieldByName("InstitutionID"),
                 LabelInstitution->text());
    // The staff form has neither school nor hand and the karte shows them as text, so only the
    // patient form needs these combos set.
    if (mode_ == usmUsers) {
        SelectStored(ComboSchool, QueryUser.FieldByName("SchoolEducation"), LabelSchool->text());
        SelectStored(ComboHand, QueryUser.FieldByName("DominantHand"), LabelHand->text());
    }
    EditSex->setText(f("SexName"));
    EditSchool->setText(f("SchoolEducationName"));
    EditHand->setText(f("DominantHandName"));
    EditInstitution->setText(f("InstitutionName"));
    const QString b = f("Birthday");
    // The three fields show the characters by position: 19500203 becomes 1950, 02 and 03. The
    // stored text is kept whole beside them, or as no value for NULL, because one of another
    // length could not be put together again from the fields.
    storedBirthday_.reset();
    if (!QueryUser.FieldByName("Birthday").IsNull())
        storedBirthday_ = QueryUser.FieldByName("Birthday").AsString();
    EditYear->setText(b.mid(0, 4));
    EditMonth->setText(b.mid(4, 2));
    EditDay->setText(b.mid(6, 2));
    EditLoginID->setText(f("LoginID"));
    // Only the columns that the update writes through Kept are noted. The set is emptied first, as
    // it still holds the fields of the person opened before.
    loadedNull_.clear();
    for (auto [e, column] : {std::pair{EditLoginID, "LoginID"},
                             {EditKana1, "FamilyNameKana"},
                             {EditKana2, "NameKana"}})
        if (QueryUser.FieldByName(column).IsNull()) loadedNull_.insert(e);
    // The stored password is a hash and is never shown: blank means unchanged.
    EditPasswd->clear();
    EditPasswdConfirm->clear();
    CheckAdmin->setChecked(QueryUser.FieldByName("AdminFlg").AsBoolean());
    CheckTrainer->setChecked(QueryUser.FieldByName("TrainerFlg").AsBoolean());
    // A check box cannot tell NULL from false, since both leave it off. These two keep the
    // difference, so that the update can write NULL back.
    for (auto [flag, name] :
         {std::pair{&loadedAdmin_, "AdminFlg"}, {&loadedTrainer_, "TrainerFlg"}})
        *flag = QueryUser.FieldByName(name).IsNull()
                    ? std::nullopt
                    : std::optional<bool>(QueryUser.FieldByName(name).AsBoolean());
    selectedFullName_ = QueryUser.FieldByName("FullName").AsString();

    // The picture is held as hex text. photoChanged_ starts false for each record and makes the
    // update leave the stored picture alone.
    photo_ = DataModuleDB->GetPhotoFile(selectedUserId_);
    photoChanged_ = false;
    if (mode_ == usmStaff) CheckTrainerClick();
    ListInstitution->clear();
    // Only trainers have links. For anyone else the list stays empty as cleared above.
    if (CheckTrainer->isChecked()) {
        // A link to an institution no row names is listed under the stored number, so an
        // unedited save, which writes the links again from this list, keeps it.
        Query1.Close();
        Query1.SQL = "SELECT b.InstitutionID, " + CodeNameSql("a.Name", "b.InstitutionID") +
                     " AS Name FROM mst_TrainerInstitution b LEFT OUTER JOIN mst_Institution a "
                     "ON a.InstitutionID = b.InstitutionID WHERE b.TrainerUserID = CAST(? AS "
                     "integer) ORDER BY a.Name, b.InstitutionID";
        Query1.SetParams({selectedUserId_});
        Query1.Open();
        for (Query1.First(); !Query1.Eof(); Query1.Next()) {
            auto* item =
                new QListWidgetItem(Q(Query1.FieldByName("Name").AsString()), ListInstitution);
            item->setData(Qt::UserRole, Query1.FieldByName("InstitutionID").AsInteger());
        }
        Query1.Close();
    }
    try {
        CCommonFunc::ShowPhoto(ImagePhoto, photo_);
    } catch (const std::runtime_error&) {
        ImagePhoto->hide();  // a stored picture that does not decode is not shown
    }
    LabelFinger->setText(gCommonFunc.HasFingerPrint(selectedUserId_)
                             ? QStringLiteral("指紋登録済み")
                             : QStringLiteral("指紋未登録"));
    // The record with the login ID admin cannot be deleted or renamed, nor lose its administrator
    // box, so one administrator is left. Its password can be changed only when admin is the one
    // logged in. The comparison is exact: a login ID of Admin is an ordinary record.
    const bool adminRecord = EditLoginID->text() == QLatin1String("admin");
    BitBtnUserDel->setEnabled(!adminRecord);
    EditLoginID->setEnabled(!adminRecord);
    CheckAdmin->setEnabled(!adminRecord);
    const bool pwEditable = !adminRecord || DataModuleDB->LoginID == "admin";
    EditPasswd->setEnabled(pwEditable);
    EditPasswdConfirm->setEnabled(pwEditable);

    // The detail panel belongs to one person and is replaced with each record. Outside the karte
    // the pointer stays null, which the other methods test for.
    delete trainingDetail_;
    trainingDetail_ = nullptr;
    if (mode_ == usmKarte) {
        trainingDetail_ = CreateTrainingDetail(PanelTraining, selectedUserId_);
        if (trainingDetail_) {
            trainingDetail_->setParent(PanelTraining);
            trainingDetail_->setGeometry(PanelTraining->rect());
            trainingDetail_->show();
        }
    }
    Page->setCurrentIndex(0);
    // Only once the record is read: a read that failed leaves the list and its title.
    if (mode_ == usmKarte && mainForm_) mainForm_->SetTitle(selectedFullName_ + " さんのカルテ");
    PanelSelect->hide();
    PanelDetail->show();
    // Has to follow the filling above, or the loaded values would count as the user's changes.
    MarkFieldsAsShown(TabSheetInfo);
    // Each history goes back to its first choice and is counted for the new person.
    // setCurrentIndex emits no change when position 0 is already current, so the counting is
    // called directly.
    if (mode_ == usmKarte) {
        if (ComboTraining->count() > 0) {
            ComboTraining->setCurrentIndex(0);
            ComboTrainingChange();
        }
        if (ComboWriteTest->count() > 0) {
            ComboWriteTest->setCurrentIndex(0);
            CountWriteTestHist(wtpFirst);
        }
        CountRehaHist();
        HighlightTab(0);
    }
    Page->setCurrentWidget(TabSheetInfo);
}

// Returns 1 for a date that exists between the years 1900 and 2100, otherwise 0. It takes the
// three texts as typed, so an empty or unreadable part gives 0 and not an exception. A year such
// as 195 is refused by its length.
int TFormUserSetup::CheckBirthday(const std::string& year, const std::string& month,
                                  const std::string& day) {
    if (year.size() < 4 || month.empty() || day.empty()) return 0;
    auto num = [](const std::string& t, int& v) {
        // Nine digits fit in an int, and ten might not, so stoi cannot overflow here. Empty texts
        // were turned away above, where stoi would throw.
        if (t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) return false;
        v = std::stoi(t);
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!num(year, y) || !num(month, m) || !num(day, d)) return 0;
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    int len = 31;
    if (m == 4 || m == 6 || m == 9 || m == 11) len = 30;
    // 2024 divides by 4 and not by 100, so February has 29 days. 1900 divides by 100 but not by
    // 400 and has 28; 2000 divides by 400 and has 29.
    if (m == 2) len = ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 29 : 28;
    return d <= len ? 1 : 0;
}

// Gathers the failed rules and shows them together, after a last check of the login ID against the
// database. Insert, update and delete all pass through here first. That check uses QueryUser and
// closes it, so the row read by OpenRecord is no longer available afterwards; whatever a save
// needs from it must have been copied before.
bool TFormUserSetup::ValidateUser() {
    // Before anything else: the clients read through an SJIS connection.
    if (!Msg().CheckCp932(
            {{"ログインID", S(EditLoginID->text())},
             {"パスワード", S(EditPasswd->text())},
             {"氏名カナ", S(EditKana1->text()) + S(EditKana2->text())},
             {"氏名", S(EditName1->text()) + S(EditName2->text())},
             {"生年月日", S(EditYear->text()) + S(EditMonth->text()) + S(EditDay->text())}}))
        return false;
    std::vector<std::string> failed;
    const bool staff = mode_ == usmStaff;
    // Also decides about the password. A new staff member must have one (E031), a new patient may
    // be stored without, and a stored person keeps the old one when both fields are blank.
    const bool newRecord = selectedUserId_.empty();
    if (AskedFor(EditKana1) && EditKana1->text().isEmpty()) failed.push_back("E021");
    if (AskedFor(EditKana2) && EditKana2->text().isEmpty()) failed.push_back("E022");
    if (AskedFor(EditName1) && TrimmedText(EditName1->text()).isEmpty()) failed.push_back("E023");
    if (AskedFor(EditName2) && TrimmedText(EditName2->text()).isEmpty()) failed.push_back("E024");
    // Combos carry no mark for an edit, so a missing choice fails for a stored person too. The
    // update writes the code from ComboSex each time.
    if (ComboSex->currentIndex() < 0) failed.push_back("E025");
    // A stored birth date nobody edited is kept as it is stored, whatever it holds.
    const bool birthdayAsStored = !newRecord && BirthdayAsStored();
    if (!birthdayAsStored &&
        CheckBirthday(S(EditYear->text()), S(EditMonth->text()), S(EditDay->text())) != 1)
        failed.push_back("E026");
    if (mode_ == usmUsers && ComboSchool->currentIndex() < 0) failed.push_back("E027");
    if (mode_ == usmUsers && ComboHand->currentIndex() < 0) failed.push_back("E028");
    // A staff member needs institutions only as a trainer, and then at least one in the list; an
    // administrator who is no trainer passes without. In the other modes the combo must have a
    // choice.
    if (staff ? (CheckTrainer->isChecked() && ListInstitution->count() == 0)
              : ComboInstitution->currentIndex() < 0)
        failed.push_back("E029");
    if (AskedFor(EditLoginID) && EditLoginID->text().isEmpty()) failed.push_back("E030");
    // A stored record keeps its password when both edits stay blank.
    if (staff && newRecord && EditPasswd->text().isEmpty())
        failed.push_back("E031");
    else if (EditPasswd->text() != EditPasswdConfirm->text())
        failed.push_back("E032");
    // With neither flag the person would count as a patient and no longer appear in the staff
    // list.
    if (staff && !CheckAdmin->isChecked() && !CheckTrainer->isChecked()) failed.push_back("E033");
    // Checked again here: only what a login panel's keyboard can type is ever a password.
    if (!platform::IsLoginText(EditPasswd->text()) ||
        !platform::IsLoginText(EditPasswdConfirm->text()))
        failed.push_back("「パスワード」は半角の英字と数字で入力してください。");
    // An ID stored by an older installation stays as it is until someone edits it.
    if (platform::EditedByUser(EditLoginID) && !platform::IsLoginText(EditLoginID->text()))
        failed.push_back("「ログインID」は半角の英字と数字で入力してください。");
    // Turns false when the lookup itself fails, so that an ID nobody could compare is not saved.
    bool ok = true;
    // A login ID kept NULL is nobody's: nothing to compare.
    if (!Kept(EditLoginID)) return Msg().ShowValidation(failed);
    try {
        QueryUser.Close();
        // The statement does not look at Deleted, so the login ID of a person marked deleted stays
        // taken. For a stored person the own row is left out; otherwise keeping one's ID would
        // give E034.
        QueryUser.SQL = newRecord ? "SELECT COUNT(*) AS Cnt FROM mst_User WHERE LoginID = ?"
                                  : "SELECT COUNT(*) AS Cnt FROM mst_User WHERE LoginID = ? AND "
                                    "UserID <> CAST(? AS integer)";
        if (newRecord)
            QueryUser.SetParams({S(EditLoginID->text())});
        else
            QueryUser.SetParams({S(EditLoginID->text()), selectedUserId_});
        QueryUser.Open();
        if (QueryUser.FieldByName("Cnt").AsInteger() > 0) failed.push_back("E034");
        QueryUser.Close();
    } catch (...) {
        ShowErrorFor(std::current_exception());
        ok = false;
    }
    // ShowValidation stands first, so the failed rules are shown even when the lookup had an error
    // and ok is false.
    return Msg().ShowValidation(failed) && ok;
}

// Year, month and day make up one column. An edit in any of the three means that the whole date is
// checked and written anew.
bool TFormUserSetup::BirthdayAsStored() const {
    return !platform::EditedByUser(EditYear) && !platform::EditedByUser(EditMonth) &&
           !platform::EditedByUser(EditDay);
}

// Gives the eight characters that OpenRecord takes apart by position, 1950, 02 and 03 becoming
// 19500203. This depends on month and day having two digits, which the padding in BuildInfoTab
// gives to typed values.
std::string TFormUserSetup::BirthdayText() const {
    return S(EditYear->text()) + S(EditMonth->text()) + S(EditDay->text());
}

// Writes one row for each entry of ListInstitution. It starts no transaction itself: both callers
// run it inside theirs, so a person and the links are stored together or not at all. The update
// removes the old links first.
void TFormUserSetup::InsertTrainerLinks(const std::string& userId) {
    for (int i = 0; i < ListInstitution->count(); ++i) {
        Query1.Close();
        Query1.SQL =
            "INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (CAST(? AS "
            "integer), "
            "CAST(? AS integer))";
        Query1.SetParams(
            {userId, std::to_string(ListInstitution->item(i)->data(Qt::UserRole).toInt())});
        Query1.ExecSQL();
    }
}

// Validation and the question to the user come before the transaction, so none is held open while
// a message is on the screen.
void TFormUserSetup::BitBtnUserInsClick() {
    if (!ValidateUser()) return;
    if (AskToStore(this, "Q011") != mrYes) return;
    try {
        const bool users = mode_ == usmUsers;
        // For staff the institution, school and hand are stored as 0, since the form does not
        // offer them. The flags of a patient are false whatever the hidden boxes hold.
        const std::string inst = users ? std::to_string(ComboValue(ComboInstitution)) : "0";
        const std::string school = users ? std::to_string(ComboValue(ComboSchool)) : "0";
        const std::string hand = users ? std::to_string(ComboValue(ComboHand)) : "0";
        const std::string admin = !users && CheckAdmin->isChecked() ? "true" : "false";
        const std::string trainer = !users && CheckTrainer->isChecked() ? "true" : "false";
        // hashed once, outside the retried transaction
        const std::string pw = EditPasswd->text().isEmpty()
                                   ? std::string()
                                   : platform::HashPassword(S(EditPasswd->text()));
        std::string newId;
        // The id is fetched inside the block that can be repeated. If another client stores the
        // same id first, the next run fetches a new one, and the trainer links use it as well.
        RunWithKeyRetry(DataModuleDB->Database, [&] {
            newId = gCommonFunc.GetNextUserID();
            gCommonFunc.InsertUser(newId, S(EditLoginID->text()), pw, inst, S(EditKana1->text()),
                                   S(EditKana2->text()), S(EditName1->text()), S(EditName2->text()),
                                   BirthdayText(), std::to_string(ComboValue(ComboSex)), school,
                                   admin, trainer, hand, "2", photo_);
            if (mode_ == usmStaff && CheckTrainer->isChecked()) InsertTrainerLinks(newId);
        });
        selectedUserId_ = newId;
        Msg().ShowMsg("I011");
        ChangeState(1);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Puts the UPDATE together in pieces: the columns written each time, then those that apply only to
// some saves, then the condition. Each piece pushes its parameters at the same moment, so texts
// and values stay in step.
void TFormUserSetup::BitBtnUserUpdClick() {
    if (!ValidateUser()) return;
    if (AskToStore(this, "Q012") != mrYes) return;
    try {
        const bool users = mode_ == usmUsers;
        const std::string pw = EditPasswd->text().isEmpty()
                                   ? std::string()
                                   : platform::HashPassword(S(EditPasswd->text()));
        RunInTransaction(DataModuleDB->Database, [&] {
            Query1.Close();
            std::string sql =
                "UPDATE mst_User SET LoginID = ?, "
                "FamilyNameKana = ?, "
                "NameKana = ?, FamilyName = ?, Name = ?, Birthday = ?, Sex = CAST(? AS integer), "
                "AdminFlg = CAST(? AS boolean), TrainerFlg = CAST(? AS boolean)";
            // A flag nobody changed stays as stored (NULL too); a patient has none to change.
            auto flag = [users](const QCheckBox* box,
                                const std::optional<bool>& loaded) -> std::optional<std::string> {
                // A flag loaded as NULL with the box off counts as unchanged and goes back as
                // NULL; with the box on it becomes true. A loaded true with the box off becomes
                // false. A patient's flags go back as loaded, as the hidden boxes are not asked.
                const bool now = !users && box->isChecked();
                if (users || now == loaded.value_or(false)) {
                    if (!loaded) return std::nullopt;
                    return *loaded ? "true" : "false";
                }
                return now ? "true" : "false";
            };
            // Same order as the question marks in the statement above. The login ID, the kana
            // names, the birth date and the two flags can be NULL here when they were loaded so
            // and left alone.
            std::vector<std::optional<std::string>> p = {
                Kept(EditLoginID),
                Kept(EditKana1),
                Kept(EditKana2),
                S(EditName1->text()),
                S(EditName2->text()),
                BirthdayAsStored() ? storedBirthday_ : BirthdayText(),
                std::to_string(ComboValue(ComboSex)),
                flag(CheckAdmin, loadedAdmin_),
                flag(CheckTrainer, loadedTrainer_)};
            // The stored picture stays as it is until one is chosen or removed.
            if (photoChanged_) {
                sql += ", PhotoFile = ?";
                p.push_back(photo_);
            }
            // No text means that the password fields were left blank. The column then stays out of
            // the statement and the old hash remains.
            if (!pw.empty()) {
                sql += ", Passwd = ?";
                p.push_back(pw);
            }
            // The karte shows the institution read-only: the patient stays where
            // the record says. A new staff member belongs to institution 0; a stored one
            // keeps what is stored, as no field of the staff screen shows it.
            if (users) {
                sql += ", InstitutionID = CAST(? AS integer)";
                p.push_back(std::to_string(ComboValue(ComboInstitution)));
            }
            if (users) {
                sql += ", SchoolEducation = CAST(? AS integer), DominantHand = CAST(? AS integer)";
                p.push_back(std::to_string(ComboValue(ComboSchool)));
                p.push_back(std::to_string(ComboValue(ComboHand)));
            }
            // The id belongs to the last question mark, so anything added to the statement must go
            // above these lines.
            sql += " WHERE UserID = CAST(? AS integer)";
            p.push_back(selectedUserId_);
            Query1.SQL = sql;
            Query1.SetParams(p);
            // No row changed means that the person was deleted meanwhile. The throw rolls the
            // transaction back before the links are touched, and the form stays open with the
            // entries.
            if (Query1.ExecSQL() != 1)
                throw EDatabaseError("the person " + selectedUserId_ + " is gone");
            // The links are replaced as a whole: all old ones go, then the list is written. If the
            // trainer box was switched off, none are written and the deletion is the result.
            if (mode_ == usmStaff) {
                Query1.Close();
                Query1.SQL =
                    "DELETE FROM mst_TrainerInstitution WHERE TrainerUserID = CAST(? AS integer)";
                Query1.SetParams({selectedUserId_});
                Query1.ExecSQL();
                if (CheckTrainer->isChecked()) InsertTrainerLinks(selectedUserId_);
            }
        });
        Msg().ShowMsg("I011");
        ChangeState(1);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Deletes the rows of a person without history and otherwise only sets the Deleted flag, so that
// history rows keep the person they name. Either way the list is read again afterwards.
void TFormUserSetup::BitBtnUserDelClick() {
    if (!ValidateUser()) return;
    if (Msg().ShowMsg("Q013") != mrYes) return;
    try {
        // The kind of deletion is decided inside the transaction, under a lock
        // of the person's row, so a history row a client writes meanwhile is
        // not orphaned by a physical deletion.
        RunInTransaction(DataModuleDB->Database, [&] {
            Query1.Close();
            Query1.SQL = "SELECT UserID FROM mst_User WHERE UserID = CAST(? AS integer) FOR UPDATE";
            Query1.SetParams({selectedUserId_});
            Query1.Open();
            // A staff member named as the trainer of a row is history too: a
            // reused id would otherwise appear as that row's trainer.
            bool hasHistory = false;
            const struct {
                const char* table;
                bool trainerToo;
            } histories[] = {{"tbl_TrainingHistory", false},
                             {"tbl_TrainingGroupHistory", true},
                             {"tbl_WriteTestHistory", true}};
            // Stops at the first table with a row, since one is enough to decide. Where trainerToo
            // is set the statement has a second question mark, and the same id is pushed once more
            // for it.
            for (const auto& h : histories) {
                if (hasHistory) break;
                Query1.Close();
                Query1.SQL = std::string("SELECT COUNT(*) AS Cnt FROM ") + h.table +
                             " WHERE UserID = CAST(? AS integer)";
                Query1.SetParams({selectedUserId_});
                if (h.trainerToo) {
                    Query1.SQL += " OR TrainerUserID = CAST(? AS integer)";
                    Query1.Params.push_back(selectedUserId_);
                }
                Query1.Open();
                hasHistory = Query1.FieldByName("Cnt").AsInteger() > 0;
            }
            Query1.Close();
            if (hasHistory) {
                Query1.SQL = "UPDATE mst_User SET Deleted = true WHERE UserID = CAST(? AS integer)";
                Query1.SetParams({selectedUserId_});
                Query1.ExecSQL();
                // Leaves the block only, not the method. The transaction ends normally, and the
                // message and the return to the list follow as after a physical deletion.
                return;
            }
            // The inner select finds the training groups in which this person is a patient. All
            // rows of those groups are deleted, so where a group has other rows, they go with it.
            Query1.SQL =
                "DELETE FROM mst_Patient WHERE TrainingGroupID IN (SELECT TrainingGroupID FROM "
                "mst_Patient "
                "WHERE PatientUserID = CAST(? AS integer))";
            Query1.SetParams({selectedUserId_});
            Query1.ExecSQL();
            if (mode_ == usmStaff) {
                Query1.Close();
                Query1.SQL =
                    "DELETE FROM mst_TrainerInstitution WHERE TrainerUserID = CAST(? AS integer)";
                Query1.SetParams({selectedUserId_});
                Query1.ExecSQL();
            }
            // The next new person may get this id again; it must not inherit
            // this person's finger or trainer message.
            for (const char* table : {"mst_UserStatus", "mst_FingerPrint", "mst_User"}) {
                // mst_User is last in the table list, so the rows that carry the person's id are
                // gone before the person is.
                Query1.Close();
                Query1.SQL =
                    std::string("DELETE FROM ") + table + " WHERE UserID = CAST(? AS integer)";
                Query1.SetParams({selectedUserId_});
                Query1.ExecSQL();
            }
        });
        Msg().ShowMsg("I011");
        ChangeState(1);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TFormUserSetup::BitBtnBackClick() {
    // The 指導内容 tab's menu is stored by its own 登録, so it is asked about too.
    const bool menuEdited = trainingDetail_ && FieldsChanged(trainingDetail_);
    // The photo is no input field and the menu lies on another tab, so the check of TabSheetInfo
    // would miss both; they are passed in as a second condition.
    if (!AskToLeave(TabSheetInfo, photoChanged_ || menuEdited)) return;
    if (mainForm_) mainForm_->CloseReportDialogs();
    ChangeState(1);
}

// stoi has a number to read here: selectedUserId_ was made from an int when the record was opened,
// and the empty case is tested first.
void TFormUserSetup::BitBtnKartePrintClick() {
    if (mainForm_ && !selectedUserId_.empty())
        mainForm_->RequestKartePrint(std::stoi(selectedUserId_));
}

// Lets the user set the options and hands them to the main form, which does the printing.
// Cancelling the dialog ends it without a request.
void TFormUserSetup::BitBtnProgressPrintClick() {
    if (!progressConf_ || !mainForm_ || selectedUserId_.empty()) return;
    ProgressOptions o;
    if (!progressConf_->Run(o)) return;
    char date[16];
    // The date goes out as eight digits with leading zeros, so 3 February 2024 becomes 20240203.
    // With the closing zero that takes 9 of the 16 characters.
    std::snprintf(date, sizeof date, "%04d%02d%02d", o.CountDate.year(), o.CountDate.month(),
                  o.CountDate.day());
    // Only 1 and 2 are passed on as they are; any other value becomes 0.
    const int period = o.Period == 1 || o.Period == 2 ? o.Period : 0;
    mainForm_->RequestProgressPrint(std::stoi(selectedUserId_), date, S(o.StaffName), period,
                                    S(o.Comment), o.ShowLevel);
}

// Only trainers are linked to institutions, so the list and its button follow the box. Hiding does
// not empty the list: ticking the box again brings the entries back, and the saves skip them while
// it is off.
void TFormUserSetup::CheckTrainerClick() {
    if (mode_ != usmStaff) return;
    ListInstitution->setVisible(CheckTrainer->isChecked());
    ButtonInstitution->setVisible(CheckTrainer->isChecked());
}

// The dialog works on copies of the entries, so cancelling leaves the form as it was. Accepting
// replaces the list on the form only; the database gets the links with the next save.
void TFormUserSetup::ButtonInstitutionClick() {
    TDlgInstitution dlg(this);
    for (int i = 0; i < ListInstitution->count(); ++i) {
        auto* item =
            new QListWidgetItem(ListInstitution->item(i)->text(), dlg.ListBoxInstitutionAdd);
        item->setData(Qt::UserRole, ListInstitution->item(i)->data(Qt::UserRole));
    }
    dlg.UpdateInstitutionButtons();
    dlg.exec();
    // Tested after exec has returned, while the dialog still exists, since its list is read below.
    if (!dlg.Accepted) return;
    ListInstitution->clear();
    for (int i = 0; i < dlg.ListBoxInstitutionAdd->count(); ++i) {
        auto* item =
            new QListWidgetItem(dlg.ListBoxInstitutionAdd->item(i)->text(), ListInstitution);
        item->setData(Qt::UserRole, dlg.ListBoxInstitutionAdd->item(i)->data(Qt::UserRole));
    }
}

// Works only for a stored person, whose id the dialog needs. The label is then read again from the
// database, whichever way the dialog was closed.
void TFormUserSetup::ButtonFingerPrintClick() {
    if (selectedUserId_.empty()) return;
    {
        TDlgFingerSetup dlg(this);
        dlg.UserID = std::stoi(selectedUserId_);
        dlg.exec();
    }
    try {
        LabelFinger->setText(gCommonFunc.HasFingerPrint(selectedUserId_)
                                 ? QStringLiteral("指紋登録済み")
                                 : QStringLiteral("指紋未登録"));
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// A picture has to pass three steps before it counts: the file is read, it is one whole JPEG, and
// it can be displayed. Until then photo_ and photoChanged_ keep their values. The database gets
// the picture when the person is saved.
void TFormUserSetup::ButtonPhotoAddClick() {
    const QString cwd = QDir::currentPath();
    const QString path =
        platform::GetOpenFileName(this, QString(), QString(), QStringLiteral("JPEG (*.jpg)"));
    // A file dialog can change the current directory of the whole program, on which relative paths
    // depend. It is put back before the test for a cancelled choice, so that case is covered too.
    QDir::setCurrent(cwd);
    if (path.isEmpty()) return;
    std::string read;
    int err = 0;
    // Through the file layer: a named pipe chosen as the photo never holds the window.
    if (!platform::ReadWholeFile(QFile::encodeName(path).toStdString(), platform::FileKind::Image,
                                 read, &err)) {
        platform::ShowMessageBox(this,
                                 QString::fromStdString(platform::FileNotReadText(
                                     QDir::toNativeSeparators(path).toStdString(), err)),
                                 QStringLiteral("エラー"), platform::MsgIcon::Error);
        return;
    }
    const QByteArray bytes(read.data(), static_cast<qsizetype>(read.size()));
    // What an export could not carry is not taken: a GIF named .jpg, or bytes after the picture.
    if (!CCommonFunc::IsWholeJpeg(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
        platform::ShowMessageBox(
            this,
            QStringLiteral(
                "JPEG 画像として読み込めません。\n「%1」はひとつの JPEG 画像ではありません"
                "（別の形式の画像か、画像の後に余分なデータがあります）。")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("エラー"), platform::MsgIcon::Error);
        return;
    }
    // Hex text takes two characters for each byte, so a picture of 100 KB is held as 200 KB.
    const std::string hex =
        TDataModuleDB::BinToHex(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<size_t>(bytes.size()));
    try {
        // Displaying the picture is also the last test, because one that cannot be decoded throws
        // here.
        CCommonFunc::ShowPhoto(ImagePhoto, hex);
    } catch (const std::runtime_error&) {
        // not a JPEG picture: the photo stays as it was
        platform::ShowMessageBox(this, QStringLiteral("JPEG 画像として読み込めません。"),
                                 QStringLiteral("エラー"), platform::MsgIcon::Error);
        try {
            // photo_ still holds the earlier picture, so it can be shown again. If that fails too,
            // no picture is shown.
            CCommonFunc::ShowPhoto(ImagePhoto, photo_);
        } catch (...) {
            ImagePhoto->hide();
        }
        return;
    }
    // Set only now that every step has passed. The update looks at photoChanged_ to decide whether
    // to write the picture, and BitBtnBackClick uses it to ask before leaving.
    photo_ = hex;
    photoChanged_ = true;
}

// Takes the picture off the form; the stored one goes with the next save. photoChanged_ has to be
// set, or the update would leave the old picture in place.
void TFormUserSetup::ButtonPhotoRmvClick() {
    if (Msg().ShowMsg("Q021") == mrNo) return;
    ImagePhoto->hide();
    photo_.clear();
    photoChanged_ = true;
}

}  // namespace manager
