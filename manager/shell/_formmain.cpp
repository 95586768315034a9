/*
 * Builds the manager's main window and runs login, screen changes, report requests and fingerprint
 * capture in it. Its first showing connects to the database, after which a timer loads the stored
 * fingerprints and starts the capture; a typed ID or a recognised finger then ends in
 * BitBtnLoginClick, which fills DataModuleDB and opens the welcome screen. Screens are swapped
 * through OpenChildForm, with hosted_ as the current one. Reader callbacks and print requests only
 * post messages, which WndProc carries out. Closing sets closed_, which keeps late timers and
 * queued results from starting new work.
 */
#include "manager/shell/_formmain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "manager/shell/Childforminfo.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/Editfilter.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_dlgpasschange.h"
#include "manager/shell/_dlgserveraddr.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "platform/TextLimit.h"

namespace manager {
namespace {

// The factory sits in a function-local static, built at the first call, so a registration made
// while other files' globals are being constructed still finds it ready. ReaderFactory works the
// same way.
ReportFormsFactory& ReportFactory() {
    static ReportFormsFactory f;
    return f;
}
FingerReaderFactory& ReaderFactory() {
    static FingerReaderFactory f;
    return f;
}

// No reader: nothing attached, no capture.
class CNoReader : public IFingerReader {
public:
    bool StartCapture(bool, IFingerEvents*, int) override { return false; }
    void StopCapture() override {}
    int GetDeviceCount() override { return 0; }
    void FetchImage() override {}
};

// Features travel from the reader's thread to the GUI thread as a copy that
// belongs to the message.
std::mutex g_featuresMutex;
// The posted message carries only the key. WndProc takes the entry out and erases it, so a copy
// lives from the reader's callback until its message is handled.
std::map<intptr_t, std::vector<unsigned char>> g_features;
// Counts up under the same mutex, so two captures waiting in the queue get different keys, such as
// 1 and 2, and neither replaces the other's bytes.
intptr_t g_nextFeatures = 1;

const uint32_t kActive = 0x00FF00;
const uint32_t kInactive = 0xE0E0E0;
const QColor kBlue(0, 128, 192);

// Without autoFillBackground a child widget does not paint its own Window colour and the parent's
// would show through.
void SetBackground(QWidget* w, const QColor& c) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& r) {
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setGeometry(r);
    return p;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& r) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    return l;
}

// An actor tab: a framed caption that switches as the button goes down. It takes the press in
// its own handler, so nothing in front of it can be mistaken for the tab's own handling.
class ActorTab : public QLabel {
public:
    ActorTab(const QString& text, QWidget* parent, std::function<void()> pressed)
        : QLabel(text, parent), pressed_(std::move(pressed)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The press is acted on here and then accepted, so it does not travel on to the panel
        // behind the tab.
        pressed_();
        e->accept();
    }

private:
    std::function<void()> pressed_;
};

}  // namespace

// The factory is read once, in the TFormMain constructor. A registration made after the window is
// built has no effect on that window; the same holds for RegisterFingerReader.
void RegisterReportForms(ReportFormsFactory factory) { ReportFactory() = std::move(factory); }

void RegisterFingerReader(FingerReaderFactory factory) { ReaderFactory() = std::move(factory); }

// Actions come first because the buttons built below copy their captions. The constructor makes no
// database connection and starts no timer; that waits for FormShow.
TFormMain::TFormMain(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormMain");
    setWindowTitle(QStringLiteral("「想環錬法」ソルヴァーネ管理ツール V1.4.0"));
    setFixedSize(792, 566);
    SetBackground(this, QColor(240, 240, 240));
    const QString gothic = QStringLiteral("ＭＳ Ｐゴシック");

    // Actions, whose captions the buttons show.
    auto makeAction = [this](const char* name, const QString& text, std::function<void()> fn) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        // An action made with a null function is left unconnected, so triggering it does nothing.
        // ActionTestResult is the one made this way, and its button is hidden below.
        if (fn) connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
        return a;
    };
    ActionExit = makeAction("ActionExit", QStringLiteral("終了"), [this] { ActionExitExecute(); });
    ActionLogout =
        makeAction("ActionLogout", QStringLiteral("ログアウト"), [this] { ActionLogoutExecute(); });
    ActionPassChange = makeAction("ActionPassChange", QStringLiteral("ﾊﾟｽﾜｰﾄﾞ変更"),
                                  [this] { ActionPassChangeExecute(); });
    ActionTrainingSetup = makeAction("ActionTrainingSetup", QStringLiteral("トレーニング管理"),
                                     [this] { OpenChildForm(cfkTraining, nullptr); });
    ActionAdminSetup = makeAction("ActionAdminSetup", QStringLiteral("管理者登録"),
                                  [this] { OpenChildForm(cfkAdminSetup, this); });
    ActionUserSetup = makeAction("ActionUserSetup", QStringLiteral("ユーザー登録"),
                                 [this] { OpenChildForm(cfkUserSetup, this); });
    ActionHomeSetup = makeAction("ActionHomeSetup", QStringLiteral("施設登録"),
                                 [this] { OpenChildForm(cfkHomeSetup, nullptr); });
    ActionReadingTextSetup = makeAction("ActionReadingTextSetup", QStringLiteral("音読文章登録"),
                                        [this] { OpenChildForm(cfkReadingText, nullptr); });
    ActionOption = makeAction("ActionOption", QStringLiteral("環境設定"),
                              [this] { OpenChildForm(cfkOption, nullptr); });
    ActionExchange = makeAction("ActionExchange", QStringLiteral("データ移行"),
                                [this] { OpenChildForm(cfkExchange, nullptr); });
    ActionTablet = makeAction("ActionTablet", QStringLiteral("タブレット取込"),
                              [this] { OpenChildForm(cfkTablet, nullptr); });
    ActionKarte = makeAction("ActionKarte", QStringLiteral("カルテ"),
                             [this] { OpenChildForm(cfkKarte, this); });
    ActionTestResult = makeAction("ActionTestResult", QStringLiteral("筆記試験結果入力"), nullptr);

    // Top bar: the actor tabs and the setting, logout and exit buttons.
    PanelFunction = MakePanel(this, "PanelFunction", QRect(0, 0, 792, 30));
    SetBackground(PanelFunction, QColor(240, 240, 240));
    auto makeTab = [&](const char* name, const QString& text, int left, int tag) {
        // The tag is captured by value, as makeTab's parameter is gone by the time the tab is
        // pressed. 0 selects the administrator's side and 1 the trainer's in
        // PanelActorBtnMouseDown.
        QLabel* t = new ActorTab(text, PanelFunction, [this, tag] { PanelActorBtnMouseDown(tag); });
        t->setObjectName(name);
        t->setGeometry(QRect(left, 3, 120, 25));
        t->setAlignment(Qt::AlignCenter);
        t->setFrameShape(QFrame::Panel);
        t->setFrameShadow(QFrame::Raised);
        t->setProperty("Tag", tag);
        SetBackground(t, platform::FromTColor(kInactive));
        return t;
    };
    PanelAdminBtn = makeTab("PanelAdminBtn", QStringLiteral("管理者機能"), 1, 0);
    PanelTrainerBtn = makeTab("PanelTrainerBtn", QStringLiteral("トレーナー機能"), 122, 1);
    BitBtnSetting = new QPushButton(QStringLiteral("設定"), PanelFunction);
    BitBtnSetting->setObjectName("BitBtnSetting");
    BitBtnSetting->setGeometry(620, 3, 84, 25);
    connect(BitBtnSetting, &QPushButton::clicked, this, [this] { BitBtnSettingClick(); });
    BitBtnVersion = new QPushButton(QStringLiteral("バージョン"), PanelFunction);
    BitBtnVersion->setObjectName("BitBtnVersion");
    BitBtnVersion->setGeometry(534, 3, 84, 25);
    connect(BitBtnVersion, &QPushButton::clicked, this, [this] { BitBtnVersionClick(); });
    BitBtnLogout = new QPushButton(ActionLogout->text(), PanelFunction);
    BitBtnLogout->setObjectName("BitBtnLogout");
    // The same rectangle as BitBtnSetting. Created later, this button is stacked above it, so
    // showing the logout button covers the setting button and hiding it in ShowLoggedOut uncovers
    // it again.
    BitBtnLogout->setGeometry(620, 3, 84, 25);
    connect(BitBtnLogout, &QPushButton::clicked, ActionLogout, &QAction::trigger);
    BitBtnExit = new QPushButton(ActionExit->text(), PanelFunction);
    BitBtnExit->setObjectName("BitBtnExit");
    BitBtnExit->setGeometry(706, 3, 84, 25);
    connect(BitBtnExit, &QPushButton::clicked, ActionExit, &QAction::trigger);

    PanelTitle = MakePanel(this, "PanelTitle", QRect(0, 30, 792, 30));
    SetBackground(PanelTitle, QColor(0, 0, 128));
    LabelTitle = MakeLabel(PanelTitle, "LabelTitle", QString(), QRect(0, 0, 792, 30));
    LabelTitle->setAlignment(Qt::AlignCenter);
    LabelTitle->setFont(platform::MakeFont(gothic, -16, true));
    SetTextColor(LabelTitle, Qt::white);

    // What the two 30-pixel bars and the 22-pixel status bar leave free: 566 - 60 - 22 = 484 high.
    // PanelEntrance and PanelApp both take it, and one of them is shown at a time.
    const QRect body(0, 60, 792, 566 - 60 - 22);

    // Login panel.
    PanelEntrance = MakePanel(this, "PanelEntrance", body);
    SetBackground(PanelEntrance, QColor(240, 255, 255));
    auto* frame = MakePanel(PanelEntrance, "PanelLoginFrame", QRect(236, 110, 320, 190));
    frame->setFrameShape(QFrame::Box);
    MakeLabel(frame, "LabelUserID", QStringLiteral("ログインID"), QRect(24, 30, 80, 22));
    EditUserID = new QLineEdit(frame);
    EditUserID->setObjectName("EditUserID");
    EditUserID->setGeometry(110, 28, 180, 24);
    // Letters and digits only, as the screens store them, and as long as any ID stored (an
    // older installation's included) may be.
    platform::LimitTextField(EditUserID,
                             platform::LoginTextLimit(QStringLiteral("ログインID"), 32767));
    CLetterDigitFilter::Install(EditUserID);
    MakeLabel(frame, "LabelPassword", QStringLiteral("パスワード"), QRect(24, 66, 80, 22));
    EditPassword = new QLineEdit(frame);
    EditPassword->setObjectName("EditPassword");
    EditPassword->setGeometry(110, 64, 180, 24);
    platform::LimitTextField(EditPassword, platform::LoginTextLimit(QStringLiteral("パスワード")));
    EditPassword->setEchoMode(QLineEdit::Password);
    CLetterDigitFilter::Install(EditPassword);
    BitBtnLogin = new QPushButton(QStringLiteral("ログイン"), frame);
    BitBtnLogin->setObjectName("BitBtnLogin");
    BitBtnLogin->setGeometry(110, 104, 180, 30);
    // Disabled until UpdateLoginButton finds a usable connection and both fields filled.
    BitBtnLogin->setEnabled(false);
    BitBtnLogin->setDefault(true);
    connect(BitBtnLogin, &QPushButton::clicked, this, [this] { BitBtnLoginClick(true); });
    connect(EditUserID, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
    connect(EditPassword, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
    // Enter goes through the button's click() and not straight to the login, because click() does
    // nothing on a disabled button. Enter with an empty ID is therefore ignored.
    connect(EditPassword, &QLineEdit::returnPressed, BitBtnLogin, &QPushButton::click);
    auto* note = MakeLabel(frame, "LabelNote",
                           QStringLiteral("認証機器により、ログインすることもできます。"),
                           QRect(10, 150, 300, 20));
    note->setAlignment(Qt::AlignCenter);
    SetTextColor(note, Qt::red);
    LabelFingerConnect =
        MakeLabel(PanelEntrance, "LabelFingerConnect",
                  QStringLiteral("指紋認証機器が接続されています。"), QRect(236, 310, 320, 20));
    LabelFingerConnect->setAlignment(Qt::AlignCenter);
    LabelFingerConnect->hide();
    LabelICCardConnect =
        MakeLabel(PanelEntrance, "LabelICCardConnect",
                  QStringLiteral("ICカードリーダーが接続されています。"), QRect(236, 332, 320, 20));
    LabelICCardConnect->hide();
    ImageFinger = MakeLabel(PanelEntrance, "ImageFinger", QString(), QRect(600, 110, 120, 150));
    ImageFinger->hide();

    // After a login: the navigation column and the hosted screen.
    PanelApp = MakePanel(this, "PanelApp", body);
    PanelLeft = MakePanel(PanelApp, "PanelLeft", QRect(0, 0, 120, body.height()));
    SetBackground(PanelLeft, QColor(0, 0, 128));
    PanelLogin = MakePanel(PanelLeft, "PanelLogin", QRect(0, 0, 120, 150));
    SetBackground(PanelLogin, kBlue);
    auto* loginTitle = MakeLabel(PanelLogin, "LabelLoginTitle", QStringLiteral("ﾛｸﾞｲﾝﾕｰｻﾞｰ"),
                                 QRect(0, 4, 120, 20));
    loginTitle->setAlignment(Qt::AlignCenter);
    SetTextColor(loginTitle, Qt::white);
    PanelUserName = MakeLabel(PanelLogin, "PanelUserName", QString(), QRect(4, 28, 112, 24));
    PanelUserName->setAlignment(Qt::AlignCenter);
    PanelUserName->setFrameShape(QFrame::Panel);
    PanelUserName->setFrameShadow(QFrame::Sunken);
    SetBackground(PanelUserName, Qt::white);
    CheckBoxAdmin = new QCheckBox(QStringLiteral("管理者権限"), PanelLogin);
    CheckBoxAdmin->setObjectName("CheckBoxAdmin");
    CheckBoxAdmin->setGeometry(8, 58, 108, 20);
    CheckBoxTrainer = new QCheckBox(QStringLiteral("トレーナー権限"), PanelLogin);
    CheckBoxTrainer->setObjectName("CheckBoxTrainer");
    CheckBoxTrainer->setGeometry(8, 80, 108, 20);
    for (QCheckBox* c : {CheckBoxAdmin, CheckBoxTrainer}) {
        c->setAttribute(Qt::WA_TransparentForMouseEvents);  // read-only
        c->setFocusPolicy(Qt::NoFocus);
        SetTextColor(c, Qt::white);
    }
    BitBtnPassChange = new QPushButton(ActionPassChange->text(), PanelLogin);
    BitBtnPassChange->setObjectName("BitBtnPassChange");
    BitBtnPassChange->setGeometry(8, 110, 104, 28);
    connect(BitBtnPassChange, &QPushButton::clicked, ActionPassChange, &QAction::trigger);

    // 484 - 152 leaves 332 pixels for a function panel. The eight administrator buttons start at
    // 30 and step by 36, so the last one runs from 282 to 314 and still fits; a ninth would start
    // at 318 and be cut off.
    const QRect funcRect(0, 152, 120, body.height() - 152);
    PanelFuncAdmin = MakePanel(PanelLeft, "PanelFuncAdmin", funcRect);
    SetBackground(PanelFuncAdmin, kBlue);
    auto* adminTitle = MakeLabel(PanelFuncAdmin, "PanelAdminTitle", QStringLiteral("管理者機能"),
                                 QRect(0, 4, 120, 20));
    adminTitle->setAlignment(Qt::AlignCenter);
    SetTextColor(adminTitle, Qt::white);
    int top = 30;
    for (auto [a, n] : std::initializer_list<std::pair<QAction*, const char*>>{
             {ActionTrainingSetup, "ButtonTrainingSetup"},
             {ActionAdminSetup, "ButtonAdminSetup"},
             {ActionUserSetup, "ButtonUserSetup"},
             {ActionHomeSetup, "ButtonHomeSetup"},
             {ActionReadingTextSetup, "ButtonReadingTextSetup"},
             {ActionOption, "ButtonOption"},
             {ActionExchange, "ButtonExchange"},
             {ActionTablet, "ButtonTablet"}}) {
        AddFunctionButton(PanelFuncAdmin, a, n, top);
        top += 36;
    }
    // Takes the same place as PanelFuncAdmin, so whoever shows one of the two has to hide the
    // other.
    PanelFuncTrainer = MakePanel(PanelLeft, "PanelFuncTrainer", funcRect);
    SetBackground(PanelFuncTrainer, kBlue);
    auto* trainerTitle = MakeLabel(PanelFuncTrainer, "PanelTrainerTitle",
                                   QStringLiteral("ﾄﾚｰﾅｰ機能"), QRect(0, 4, 120, 20));
    trainerTitle->setAlignment(Qt::AlignCenter);
    SetTextColor(trainerTitle, Qt::white);
    AddFunctionButton(PanelFuncTrainer, ActionKarte, "ButtonKarte", 30);
    AddFunctionButton(PanelFuncTrainer, ActionTestResult, "ButtonTestResult", 66)->hide();

    // 672 by 484, a little more than the 638 by 420 for which TFormBase sizes a screen.
    PanelMain = MakePanel(PanelApp, "PanelMain", QRect(120, 0, 792 - 120, body.height()));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setGeometry(0, 566 - 22, 792, 22);
    StatusBar1->setSizeGripEnabled(false);
    auto* s1 = new QLabel(StatusBar1);
    s1->setFixedWidth(500);
    auto* s2 = new QLabel(StatusBar1);
    s2->setFixedWidth(100);
    StatusBar1->addWidget(s1);
    StatusBar1->addWidget(s2);

    TimerFinger = new QTimer(this);
    TimerFinger->setObjectName("TimerFinger");
    // One start gives one reload. Starting it again while it is pending only moves the time on.
    TimerFinger->setSingleShot(true);
    connect(TimerFinger, &QTimer::timeout, this, [this] { TimerFingerTimer(); });
    TimerReaderLook = new QTimer(this);
    TimerReaderLook->setObjectName("TimerReaderLook");
    TimerReaderLook->setInterval(1000);
    connect(TimerReaderLook, &QTimer::timeout, this, [this] {
        // Looks at the device count once a second while the login panel is in use, so the label is
        // right even when no attach or detach event arrives. The timer starts in FormShow, when
        // reader_ has long been set.
        if (!LoggedIn() && !closed_) LabelFingerConnect->setVisible(reader_->GetDeviceCount() != 0);
    });

    // A registered factory takes precedence over the default reader. If the chosen one returns
    // null, CNoReader steps in, so the rest of the class calls reader_ without a null check.
    // reports_ has no such substitute and may stay null, so it is tested before use.
    reader_ = ReaderFactory() ? ReaderFactory()() : MakeDefaultFingerReader();
    if (!reader_) reader_ = std::make_unique<CNoReader>();
    if (ReportFactory()) reports_ = ReportFactory()(this);

    ShowLoggedOut();
}

// A window destroyed without having been closed still gets its cleanup through FormClose; after a
// normal close that call returns at once. Destroying a std::thread that is still joinable would
// end the process, hence the join. The hosted screen is deleted here, while the members of this
// class still exist, and not later with the child widgets.
TFormMain::~TFormMain() {
    FormClose();
    if (fingerReload_.joinable()) fingerReload_.join();
    delete hosted_.data();
}

QPushButton* TFormMain::AddFunctionButton(QFrame* panel, QAction* action, const char* name,
                                          int top) {
    auto* b = new QPushButton(action->text(), panel);
    b->setObjectName(name);
    b->setGeometry(6, top, 108, 32);
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

void TFormMain::showEvent(QShowEvent* event) {
    TFormBase::showEvent(event);
    // Qt sends a show event each time the window is shown again, but the connection and the timers
    // are to be set up once.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Runs for each way of closing the window. The question before leaving is asked in
    // ActionExitExecute, not here.
    FormClose();
    event->accept();
}

// Changes only what is visible. The login data, the hosted screen and the capture are left to the
// caller, as ActionLogoutExecute does.
void TFormMain::ShowLoggedOut() {
    LabelTitle->setText(QStringLiteral("ログイン"));
    PanelEntrance->show();
    PanelApp->hide();
    PanelAdminBtn->hide();
    PanelTrainerBtn->hide();
    BitBtnLogout->hide();
    BitBtnSetting->show();
}

void TFormMain::FormShow() {
    ShowLoggedOut();
    // Built without a database when there is no data module. BitBtnLoginClick makes the query
    // itself if it is still missing.
    if (!QueryLogin)
        QueryLogin = std::make_unique<CQuery>(DataModuleDB ? &DataModuleDB->Database : nullptr);
    LabelFingerConnect->setVisible(reader_->GetDeviceCount() != 0);
    TimerReaderLook->start();
    ConnectAndArm();
}

// Opens both connections and sets the login panel to match the outcome. Success starts the timer
// that loads the fingerprints and then the capture; failure shows why and locks the fields,
// leaving the setting button as the way to try again. Used at the first showing and after the
// server name has been changed.
void TFormMain::ConnectAndArm() {
    bool ok = DataModuleDB && DataModuleDB->ConnectPq();
    if (ok) {
        try {
            DataModuleDB->Database.Open();
        } catch (const EDatabaseError&) {
            // The second connection may be the one a full server refuses.
            DataModuleDB->LastServerFault = DataModuleDB->Database.ConnectFault();
            ok = false;
        }
    }
    if (ok) {
        TimerFinger->start(FingerReloadDelayMs);
        EditUserID->setEnabled(true);
        EditPassword->setEnabled(true);
        // Has to follow the enabling of EditUserID, because UpdateLoginButton takes that field's
        // state as the sign of a usable connection.
        UpdateLoginButton();
    } else {
        // A server that is not the installation's, or that shuts this machine out, is said as
        // such; an absent one gets the catalogue's own message.
        const platform::ServerFault fault =
            DataModuleDB ? DataModuleDB->LastServerFault : platform::ServerFault::None;
        // Other faults, and a missing data module with its None, fall through to E087.
        if (fault == platform::ServerFault::Foreign || fault == platform::ServerFault::NoCa ||
            fault == platform::ServerFault::Refused || fault == platform::ServerFault::Full ||
            fault == platform::ServerFault::NotTaking)
            Msg().ShowMsg(platform::ServerFaultText(fault, CDBMain::Instance()->GetServerName()));
        else
            Msg().ShowMsg("E087");
        EditUserID->setEnabled(false);
        EditPassword->setEnabled(false);
        BitBtnLogin->setEnabled(false);
    }
}

// Closes the two connections in the reverse of the order in which ConnectAndArm opens them.
void TFormMain::DisconnectDatabase() {
    if (!DataModuleDB) return;
    DataModuleDB->Database.Close();
    DataModuleDB->DisconnectPq();
}

void TFormMain::BitBtnVersionClick() {
    std::string id;
    try {
        // The identifier comes from the database, so it is asked for only while connected. If that
        // fails, the empty id selects the text saying it cannot be shown, and the version box
        // opens all the same.
        if (DataModuleDB && DataModuleDB->Database.Connected()) id = DataModuleDB->InstallationID();
    } catch (...) {
        id.clear();
    }
    const QString text =
        windowTitle() + QStringLiteral("\n\nこのシステムの識別子: ") +
        (id.empty() ? QStringLiteral("（データベースに接続していないため表示できません）")
                    : QString::fromStdString(id)) +
        QStringLiteral("\n（タブレットのファイルは、作ったシステムにだけ取り込めます）");
    platform::ShowMessageBox(this, text, QStringLiteral("バージョン情報"),
                             platform::MsgIcon::Information, platform::MsgButtons::Ok);
}

void TFormMain::BitBtnSettingClick() {
    try {
        TDlgServerAddr dlg(this);
        // The stored name whole, so that an unedited OK writes back what was there.
        dlg.EditIPAddr->setText(QString::fromStdString(CDBMain::Instance()->GetServerName()));
        dlg.exec();
        if (dlg.Accepted) {
            // A fingerprint load still waiting on the timer must not fire between the disconnect
            // and the new connection. ConnectAndArm starts the timer again if it succeeds.
            TimerFinger->stop();
            DisconnectDatabase();
            const bool written =
                CDBMain::Instance()->SetServerName(dlg.EditIPAddr->text().toStdString());
            ConnectAndArm();
            // Reported only after ConnectAndArm, so that even with an unwritten setting the
            // connection is back and the login fields show its real state.
            if (!written) throw std::runtime_error("the server setting was not written");
            // The field is enabled only after a successful connection, and a disabled one cannot
            // take the focus.
            if (EditUserID->isEnabled()) EditUserID->setFocus();
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Creates the new screen first and gives up the old one only when that has worked. A null form or
// a newly reported failure leaves hosted_, the title and screenKind_ as they were. The replaced
// screen is deleted on the spot, so this must not be called from a handler that goes on using that
// screen.
void TFormMain::OpenChildForm(int kind, IMainForm* mainForm) {
    const int failures = ReportedFailures();
    TFormBase* form = CreateChildForm(PanelMain, kind, mainForm);
    if (form && ReportedFailures() != failures) {
        // It reported a failure while loading (a lost server, say): a screen
        // with some of its lists empty is never shown; the old one stays.
        delete form;
        form = nullptr;
    }
    if (form) {
        screenKind_ = kind;
        // The new screen is docked and shown before the old one closes.
        form->setParent(PanelMain);
        form->setGeometry(PanelMain->rect());
        form->show();
        LabelTitle->setText(form->Caption());
        TFormBase* old = hosted_;
        // hosted_ points to the new screen before the old one is closed, so code run by that close
        // already finds the new one.
        hosted_ = form;
        if (old) {
            old->close();
            delete old;
        }
    }
    RefreshActorButtons();
}

// A tab is visible only to a user holding its right. While screenKind_ is 1, the value CloseHosted
// sets, the logout button and the left column stay hidden; other kinds show them.
void TFormMain::RefreshActorButtons() {
    const bool admin = DataModuleDB && DataModuleDB->AdminFlg;
    const bool trainer = DataModuleDB && DataModuleDB->TrainerFlg;
    PanelAdminBtn->setVisible(admin);
    PanelTrainerBtn->setVisible(trainer);
    BitBtnLogout->setVisible(screenKind_ != 1);
    PanelLeft->setVisible(screenKind_ != 1);
}

// Marks the pressed tab, swaps the function panels and opens that side's first screen: the karte
// for tag 1, the training screen for other tags. RefreshActorButtons decides which tabs can be
// pressed at all.
void TFormMain::PanelActorBtnMouseDown(int tag) {
    if (tag == 1) {
        SetBackground(PanelAdminBtn, platform::FromTColor(kInactive));
        SetBackground(PanelTrainerBtn, platform::FromTColor(kActive));
        PanelFuncAdmin->hide();
        PanelFuncTrainer->show();
        OpenChildForm(cfkKarte, this);
    } else {
        SetBackground(PanelAdminBtn, platform::FromTColor(kActive));
        SetBackground(PanelTrainerBtn, platform::FromTColor(kInactive));
        PanelFuncAdmin->show();
        PanelFuncTrainer->hide();
        OpenChildForm(cfkTraining, nullptr);
    }
}

void TFormMain::ActionExitExecute() {
    // Nobody is asked while logged out, as the login test comes first and skips the message.
    if (LoggedIn() && Msg().ShowMsg("Q001") != mrYes) return;
    close();
}

void TFormMain::CloseHosted() {
    if (TFormBase* old = hosted_) {
        // Cleared before the close, so nothing run by it can reach the outgoing screen through
        // hosted_.
        hosted_ = nullptr;
        old->close();
        delete old;
    }
    screenKind_ = 1;
}

void TFormMain::ActionLogoutExecute() {
    if (Msg().ShowMsg("Q002") != mrYes) return;
    try {
        // The login is cleared first, because StartFingerCapture and the reader poll do nothing
        // while someone counts as logged in.
        if (DataModuleDB) DataModuleDB->ClearLogin();
        ShowLoggedOut();
        // Clearing the fields fires textChanged, and UpdateLoginButton then disables the login
        // button.
        EditUserID->clear();
        EditPassword->clear();
        EditUserID->setFocus();
        CloseHosted();
        // Set before the timer starts, so TimerFingerTimer takes the background path and the
        // logout does not wait for the server.
        quietFingerReload_ = true;
        TimerFinger->start(FingerReloadDelayMs);
        LabelFingerConnect->setVisible(reader_->GetDeviceCount() != 0);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TFormMain::ActionPassChangeExecute() {
    TDlgPassChange dlg(this);
    dlg.exec();
}

// Ends background work in an order that lets nothing restart. closed_ goes up first, so a queued
// reload result finds it set; the timer stops before the join, so no new thread is started after
// it. The previews are closed while reports_ still exists. A second call, as from the destructor,
// returns at once.
void TFormMain::FormClose() {
    if (closed_) return;
    closed_ = true;
    TimerFinger->stop();
    // At most the connection's own bound (a server that does not answer).
    if (fingerReload_.joinable()) fingerReload_.join();
    TimerReaderLook->stop();
    reader_->StopCapture();
    if (reports_) {
        reports_->CloseKartePreview();
        reports_->CloseProgressPreview();
        reports_->CloseRehaHistPreview();
        reports_->CloseWriteTestPreview();
        reports_.reset();
    }
}

// ---- report requests -------------------------------------------------------

void TFormMain::RequestKartePrint(int userId) {
    platform::PostMessageTo(this, WM_KARTE_PRINT, userId, 0);
}

void TFormMain::RequestProgressPrint(int userId, const std::string& countDate,
                                     const std::string& staffName, int period,
                                     const std::string& comment, bool showLevel) {
    // A message carries two integers, here the user and the period. The other values wait in
    // members until WndProc handles WM_PROGRESS_PRINT, so they describe one request at a time.
    countDate_ = countDate;
    staffName_ = staffName;
    comment_ = comment;
    showLevel_ = showLevel;
    platform::PostMessageTo(this, WM_PROGRESS_PRINT, userId, period);
}

void TFormMain::RequestRehaHistPrint(int userId, const std::string& fromDate,
                                     const std::string& toDate) {
    // The dates wait in members, as for the progress report; only the user travels in the message.
    fromDate_ = fromDate;
    toDate_ = toDate;
    platform::PostMessageTo(this, WM_REHAHIST_PRINT, userId, 0);
}

void TFormMain::CloseReportDialogs() { platform::PostMessageTo(this, WM_CLOSE_REPORTS, 0, 0); }

void TFormMain::SetTitle(const std::string& title) {
    LabelTitle->setText(QString::fromStdString(title));
}

// ---- fingerprint events (reader threads: post only) -------------------------

void TFormMain::OnImageReady() { platform::PostMessageTo(this, WM_FINGER_IMAGE); }

void TFormMain::OnSampleCaptured(int quality, int count) {
    platform::PostMessageTo(this, WM_FINGER_SAMPLE, quality, count);
}

// A nonzero code, a null pointer or a length of 0 or less counts as a failed reading, and WndProc
// answers it with a new capture. Otherwise the bytes are copied before returning, so the reader's
// buffer is not needed later.
void TFormMain::OnVerifyResult(int r1, int r2, int r3, const void* features, int length) {
    if (r1 != 0 || r2 != 0 || r3 != 0 || !features || length <= 0) {
        platform::PostMessageTo(this, WM_FINGER_FAILED);
        return;
    }
    const auto* p = static_cast<const unsigned char*>(features);
    intptr_t key;
    {
        // The lock covers the key and the map entry and is released before posting, so the entry
        // is in place by the time its message can be handled.
        std::lock_guard lock(g_featuresMutex);
        key = g_nextFeatures++;
        g_features.emplace(key, std::vector<unsigned char>(p, p + length));
    }
    platform::PostMessageTo(this, WM_FINGER_FEATURES, key, length);
}

void TFormMain::OnDeviceAttached() { platform::PostMessageTo(this, WM_FINGER_ATTACHED); }
void TFormMain::OnDeviceDetached() { platform::PostMessageTo(this, WM_FINGER_DETACHED); }

void TFormMain::WndProc(platform::WindowMessage& msg) {
    auto reportError = [] { ShowErrorFor(std::current_exception()); };
    switch (msg.id) {
        case WM_FINGER_IMAGE:
            ShowFingerImage();
            break;
        case WM_FINGER_FEATURES: {
            std::vector<unsigned char> features;
            {
                // The lock is held only to take the entry out; the identification, which may query
                // the database and open a screen, runs without it. An unknown key leaves features
                // empty, and IdentifyFingerUser then simply starts the capture again.
                std::lock_guard lock(g_featuresMutex);
                auto it = g_features.find(msg.wParam);
                if (it != g_features.end()) {
                    features = std::move(it->second);
                    g_features.erase(it);
                }
            }
            IdentifyFingerUser(features);
            break;
        }
        case WM_FINGER_FAILED:
            StartFingerCapture();
            break;
        case WM_FINGER_ATTACHED:
            StartFingerCapture();
            // Comes after StartFingerCapture, which sets the label from the device count. The
            // event itself says a reader is there, so the label is shown whatever the count was.
            LabelFingerConnect->show();
            break;
        case WM_FINGER_DETACHED:
            LabelFingerConnect->hide();
            break;
        case WM_KARTE_PRINT:
            // Without a report module the request is dropped. Exceptions are caught here because
            // they must not leave a message handler and reach Qt's event loop.
            if (reports_) try {
                    reports_->PrintKarte(std::to_string(msg.wParam));
                } catch (...) {
                    reportError();
                }
            break;
        case WM_REHAHIST_PRINT:
            if (reports_) try {
                    reports_->PrintRehaHist(std::to_string(msg.wParam), fromDate_, toDate_);
                } catch (...) {
                    reportError();
                }
            break;
        case WM_PROGRESS_PRINT:
            if (reports_) try {
                    reports_->PrintProgress(std::to_string(msg.wParam), countDate_, staffName_,
                                            static_cast<int>(msg.lParam), comment_, showLevel_);
                } catch (...) {
                    reportError();
                }
            break;
        case WM_CLOSE_REPORTS:
            // Only previews are closed here; reports_ stays usable for the next request. It is
            // freed in FormClose.
            if (reports_) {
                reports_->CloseKartePreview();
                reports_->CloseRehaHistPreview();
                reports_->CloseProgressPreview();
            }
            break;
        default:
            break;  // WM_FINGER_SAMPLE and the rest have no effect
    }
}

// ---- login -------------------------------------------------------------------

void TFormMain::UpdateLoginButton() {
    BitBtnLogin->setEnabled(EditUserID->isEnabled() && !EditUserID->text().isEmpty() &&
                            !EditPassword->text().isEmpty());
}

// Loads the fingerprints, then starts the capture. After a logout this goes through the background
// thread; after a connect LoadFingerprints is called right here, and the capture starts when it
// returns.
void TFormMain::TimerFingerTimer() {
    TimerFinger->stop();
    if (DataModuleDB && quietFingerReload_) {
        // After a logout the reload is part of the logout, which always
        // works: a server away is told by the next action that needs it.
        quietFingerReload_ = false;
        StartQuietFingerReload();
        return;
    }
    if (DataModuleDB) DataModuleDB->LoadFingerprints();
    quietFingerReload_ = false;
    StartFingerCapture();
}

// Lets one reload thread run at a time. The thread stays joinable until its result is taken on the
// GUI thread, and requests in between only set fingerReloadAgain_. Three requests during one slow
// read therefore lead to one further read, not three.
void TFormMain::StartQuietFingerReload() {
    if (closed_) return;
    if (fingerReload_.joinable()) {
        fingerReloadAgain_ = true;
        return;
    }
    // The thread works on a connection of its own, so it never shares DataModuleDB's with the GUI.
    // The settings are copied here, before the thread starts.
    auto db = std::make_shared<CDatabase>();
    DataModuleDB->CopySettingsTo(*db);
    fingerReload_ = std::thread([this, db] {
        // Stays without a value when the read fails, which keeps the present templates. A
        // successful read with no rows is a value, an empty list, and does replace them.
        auto read = std::make_shared<std::optional<std::vector<TDataModuleDB::StoredFinger>>>();
        try {
            db->Open();
            *read = TDataModuleDB::ReadFingerprints(*db);
        } catch (...) {
            // The templates stay as they were.
        }
        // An exception leaving a thread's function would end the process, so one from Close is
        // swallowed as well.
        try {
            db->Close();
        } catch (...) {
        }
        // The window joins this thread before it goes, so it is there to take the rows.
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                // Runs on the GUI thread, when the worker has nothing left but to return, so the
                // wait is short. The join has to come before EndQuietFingerReload, which could not
                // start another thread while this one is joinable. If FormClose has joined
                // already, the test skips it.
                if (fingerReload_.joinable()) fingerReload_.join();
                if (*read) TDataModuleDB::UseFingerprints(**read);
                EndQuietFingerReload();
            },
            Qt::QueuedConnection);
    });
}

void TFormMain::EndQuietFingerReload() {
    if (closed_) return;
    // A request that came during the read gets its own reload first. The capture waits for the
    // last one, so a finger is compared with the newest templates.
    if (fingerReloadAgain_) {
        fingerReloadAgain_ = false;
        StartQuietFingerReload();
        return;
    }
    StartFingerCapture();
}

void TFormMain::StartFingerCapture() {
    // A capture that would log someone in runs only while nobody is.
    if (LoggedIn() || closed_) return;
    // The reader calls back through this object's On... methods. The result is not looked at: if
    // the capture does not start, as with CNoReader, login by ID still works.
    reader_->StartCapture(false, this, 100);
    // A reader attached before the capture listened raised its event to nobody.
    LabelFingerConnect->setVisible(reader_->GetDeviceCount() != 0);
}

void TFormMain::ShowFingerImage() { reader_->FetchImage(); }

void TFormMain::IdentifyFingerUser(const std::vector<unsigned char>& features) {
    // An event still queued when someone logged in by ID is dropped.
    if (LoggedIn()) return;
    char name[80] = {};
    // Identify writes the match into name as text, and that text is read as the user's number:
    // "42" sets fingerUserId_ to 42. No match, or empty features, goes back to capturing.
    if (!features.empty() && CDBMain::Instance()->Identify(features, name)) {
        // atoi reads up to a terminator, so the last byte is set to one in case the text fills the
        // buffer.
        name[79] = '\0';
        fingerUserId_ = std::atoi(name);
        BitBtnLoginClick(false);
    } else {
        StartFingerCapture();
    }
}

// Logs in by the typed ID and password when bySender is true, or by fingerUserId_ when it is
// false, where the recognised finger stands in for the password. Either way the row must be an
// undeleted administrator or trainer. Success fills DataModuleDB, switches the panels and opens
// the welcome screen; a failed finger login shows no wrong-password message and resumes the
// capture.
void TFormMain::BitBtnLoginClick(bool bySender) {
    if (!DataModuleDB) return;
    TDataModuleDB& dm = *DataModuleDB;
    if (!QueryLogin) QueryLogin = std::make_unique<CQuery>(&dm.Database);
    CQuery& q = *QueryLogin;
    bool found = false;
    bool serverFailed = false;
    bool hashUnusable = false;
    std::string storedPasswd;
    try {
        // A successful login returns with the query still open, so it is closed before its SQL
        // changes.
        q.Close();
        const char* base =
            "SELECT UserID, LoginID, Passwd, FamilyName, Name, AdminFlg, TrainerFlg FROM mst_User "
            "WHERE (AdminFlg = true OR TrainerFlg = true) AND Deleted = false AND ";
        if (bySender) {
            // The ID goes in as a parameter and never becomes part of the SQL text.
            q.SQL = std::string(base) + "LoginID = ?";
            q.SetParams({EditUserID->text().toStdString()});
        } else {
            // Parameters are passed as strings, so the number is cast back for the comparison with
            // UserID.
            q.SQL = std::string(base) + "UserID = CAST(? AS integer)";
            q.SetParams({std::to_string(fingerUserId_)});
        }
        q.Open();
        if (!q.IsEmpty()) {
            storedPasswd = q.FieldByName("Passwd").AsString();
            if (!bySender) {
                found = true;
            } else {
                const std::string stored = storedPasswd;
                const auto check =
                    platform::VerifyPassword(EditPassword->text().toStdString(), stored);
                // Whatever is not a mismatch lets the user in, MatchLegacy included.
                found = check != platform::PasswordCheck::Mismatch;
                // Tells a wrong password from a stored hash that cannot be checked here at all,
                // since both come back as a mismatch.
                hashUnusable = !found && platform::IsPasswordHash(stored) &&
                               !platform::IsUsablePasswordHash(stored);
                if (check == platform::PasswordCheck::MatchLegacy) {
                    // an older installation's plain value: store its hash now
                    const std::string hashed =
                        platform::HashPassword(EditPassword->text().toStdString());
                    CQuery up(&dm.Database);
                    up.SQL = "UPDATE mst_User SET Passwd = ? WHERE UserID = CAST(? AS integer)";
                    up.SetParams({hashed, q.FieldByName("UserID").AsString()});
                    up.ExecSQL();
                    // Keeps dm.Passwd, set further down, equal to what the row now holds.
                    storedPasswd = hashed;
                }
            }
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
        // The exception may come after found was set, for instance from the UPDATE of an old
        // password, so it is taken back.
        found = false;
        serverFailed = true;
    }

    if (found) {
        // The fields are read from the open row, so the query must not be closed before this block
        // is done.
        dm.UserID = std::to_string(q.FieldByName("UserID").AsInteger());
        dm.LoginID = q.FieldByName("LoginID").AsString();
        dm.Passwd = storedPasswd;
        dm.FullName =
            q.FieldByName("FamilyName").AsString() + " " + q.FieldByName("Name").AsString();
        dm.AdminFlg = q.FieldByName("AdminFlg").AsBoolean();
        dm.TrainerFlg = q.FieldByName("TrainerFlg").AsBoolean();

        CheckBoxAdmin->setChecked(dm.AdminFlg);
        CheckBoxTrainer->setChecked(dm.TrainerFlg);
        // The panel's design leaves 112 px: a longer name is cut with an ellipsis and shown
        // whole in its tooltip (and whole on the welcome screen).
        const QString fullName = QString::fromStdString(dm.FullName);
        PanelUserName->setText(PanelUserName->fontMetrics().elidedText(
            fullName, Qt::ElideRight, PanelUserName->contentsRect().width() - 4));
        PanelUserName->setToolTip(fullName);

        PanelAdminBtn->setVisible(dm.AdminFlg);
        PanelFuncAdmin->setVisible(dm.AdminFlg);
        PanelTrainerBtn->setVisible(dm.TrainerFlg);
        // A user with both rights starts on the administrator's side. The query returns only rows
        // with at least one right, so a user without the administrator's has the trainer's.
        PanelFuncTrainer->setVisible(!dm.AdminFlg);
        BitBtnLogout->setVisible(true);
        if (dm.AdminFlg) {
            SetBackground(PanelTrainerBtn, platform::FromTColor(kInactive));
            // Beside the administrator tab. The position is set again at each login because a
            // trainer without that tab has this one moved to 1, at the left edge.
            PanelTrainerBtn->move(122, PanelTrainerBtn->y());
            SetBackground(PanelAdminBtn, platform::FromTColor(kActive));
        } else {
            SetBackground(PanelTrainerBtn, platform::FromTColor(kActive));
            PanelTrainerBtn->move(1, PanelTrainerBtn->y());
            SetBackground(PanelAdminBtn, platform::FromTColor(kInactive));
        }
        PanelEntrance->hide();
        PanelApp->show();
        // From here on a finger laid on the reader must not log in someone else.
        reader_->StopCapture();
        OpenChildForm(cfkWelcome, nullptr);
        // Null if the welcome screen could not be loaded and no other was open.
        if (hosted_) hosted_->SetUserName(dm.FullName);
        return;
    }

    // A login the server could not answer is not a wrong password, nor is a stored hash this
    // installation cannot check (another installation's, or made at a higher cost).
    if (bySender && hashUnusable)
        platform::ShowMessageBox(
            this,
            QStringLiteral("このアカウントのパスワードは、このシステムでは確かめられない形で"
                           "保存されています。\n別の管理者にパスワードを設定し直してもらってくだ"
                           "さい。"),
            QStringLiteral("エラー"));
    else if (bySender && !serverFailed)
        Msg().ShowMsg("E003");
    q.Close();
    // A finger attempt has used up its reading, so a new capture is started. A typed attempt
    // leaves the reader as it is.
    if (!bySender) StartFingerCapture();
}

}  // namespace manager
