#pragma once
// The manager's main window: the login panel, then the staff member's
// functions and one hosted screen at a time.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "manager/shell/_formbase.h"
#include "platform/WindowMessage.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace manager {

class CQuery;

// Services of the main window to the hosted screens.
class IMainForm {
public:
    virtual ~IMainForm() = default;
    virtual void RequestKartePrint(int userId) = 0;
    virtual void RequestProgressPrint(int userId, const std::string& countDate,
                                      const std::string& staffName, int period,
                                      const std::string& comment, bool showLevel) = 0;
    virtual void RequestRehaHistPrint(int userId, const std::string& fromDate,
                                      const std::string& toDate) = 0;
    virtual void CloseReportDialogs() = 0;
    virtual void SetTitle(const std::string& title) = 0;
};

constexpr unsigned WM_FINGER_SAMPLE = platform::WM_USER_BASE + 10;
constexpr unsigned WM_FINGER_IMAGE = platform::WM_USER_BASE + 11;
constexpr unsigned WM_FINGER_FEATURES = platform::WM_USER_BASE + 12;
constexpr unsigned WM_FINGER_FAILED = platform::WM_USER_BASE + 13;
constexpr unsigned WM_KARTE_PRINT = platform::WM_USER_BASE + 14;
constexpr unsigned WM_REHAHIST_PRINT = platform::WM_USER_BASE + 15;
constexpr unsigned WM_CLOSE_REPORTS = platform::WM_USER_BASE + 16;
constexpr unsigned WM_PROGRESS_PRINT = platform::WM_USER_BASE + 17;
constexpr unsigned WM_FINGER_ATTACHED = platform::WM_USER_BASE + 30;
constexpr unsigned WM_FINGER_DETACHED = platform::WM_USER_BASE + 31;

// The report forms the main window creates once and keeps (karte,
// rehabilitation history, progress report, written-test report).
class IReportForms {
public:
    virtual ~IReportForms() = default;
    virtual void PrintKarte(const std::string& userId) = 0;
    virtual void PrintRehaHist(const std::string& userId, const std::string& fromDate,
                               const std::string& toDate) = 0;
    virtual void PrintProgress(const std::string& userId, const std::string& countDate,
                               const std::string& staffName, int period, const std::string& comment,
                               bool showLevel) = 0;
    virtual void CloseKartePreview() = 0;
    virtual void CloseRehaHistPreview() = 0;
    virtual void CloseProgressPreview() = 0;
    virtual void CloseWriteTestPreview() = 0;
};
using ReportFormsFactory = std::function<std::unique_ptr<IReportForms>(QWidget* owner)>;
void RegisterReportForms(ReportFormsFactory factory);

// What the reader tells the window; called on the library's threads, so the
// window only posts messages from here.
class IFingerEvents {
public:
    virtual ~IFingerEvents() = default;
    virtual void OnImageReady() = 0;
    virtual void OnSampleCaptured(int quality, int count) = 0;
    virtual void OnVerifyResult(int r1, int r2, int r3, const void* features, int length) = 0;
    virtual void OnDeviceAttached() = 0;
    virtual void OnDeviceDetached() = 0;
};

// The fingerprint reader as the main window uses it.
class IFingerReader {
public:
    virtual ~IFingerReader() = default;
    virtual bool StartCapture(bool enrol, IFingerEvents* listener, int uiParam) = 0;
    virtual void StopCapture() = 0;
    virtual int GetDeviceCount() = 0;
    virtual void FetchImage() = 0;  // the sensor image, fetched and released
};
using FingerReaderFactory = std::function<std::unique_ptr<IFingerReader>()>;
void RegisterFingerReader(FingerReaderFactory factory);  // empty = the default reader
// The fingerprint library's reader when it is linked, else none.
std::unique_ptr<IFingerReader> MakeDefaultFingerReader();

class TFormMain : public TFormBase,
                  public IMainForm,
                  public IFingerEvents,
                  public platform::MessageTarget {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    // IMainForm
    void RequestKartePrint(int userId) override;
    void RequestProgressPrint(int userId, const std::string& countDate,
                              const std::string& staffName, int period, const std::string& comment,
                              bool showLevel) override;
    void RequestRehaHistPrint(int userId, const std::string& fromDate,
                              const std::string& toDate) override;
    void CloseReportDialogs() override;
    void SetTitle(const std::string& title) override;

    // IFingerEvents
    void OnImageReady() override;
    void OnSampleCaptured(int quality, int count) override;
    void OnVerifyResult(int r1, int r2, int r3, const void* features, int length) override;
    void OnDeviceAttached() override;
    void OnDeviceDetached() override;

    void WndProc(platform::WindowMessage& msg) override;

    void FormShow();
    void OpenChildForm(int kind, IMainForm* mainForm);
    void RefreshActorButtons();
    void ConnectAndArm();
    void DisconnectDatabase();
    void BitBtnSettingClick();
    // The version box: the program's version and this installation's identity.
    void BitBtnVersionClick();
    void PanelActorBtnMouseDown(int tag);
    void ActionExitExecute();
    void ActionLogoutExecute();
    void ActionPassChangeExecute();

    // Login
    void BitBtnLoginClick(bool bySender);
    void UpdateLoginButton();
    void TimerFingerTimer();
    void StartFingerCapture();
    // The reload after a logout is under way on its own thread.
    bool FingerReloadRunning() const { return fingerReload_.joinable(); }
    void ShowFingerImage();
    void IdentifyFingerUser(const std::vector<unsigned char>& features);

    bool LoggedIn() const { return screenKind_ != 1; }
    int ScreenKind() const { return screenKind_; }
    TFormBase* HostedScreen() const { return hosted_; }
    IFingerReader* Reader() const { return reader_.get(); }
    IReportForms* Reports() const { return reports_.get(); }

    // Components
    QFrame* PanelFunction;
    QLabel* PanelAdminBtn;
    QLabel* PanelTrainerBtn;
    QPushButton* BitBtnSetting;
    QPushButton* BitBtnVersion;
    QPushButton* BitBtnLogout;
    QPushButton* BitBtnExit;
    QFrame* PanelTitle;
    QLabel* LabelTitle;
    QFrame* PanelEntrance;
    QLineEdit* EditUserID;
    QLineEdit* EditPassword;
    QPushButton* BitBtnLogin;
    QLabel* LabelFingerConnect;
    QLabel* LabelICCardConnect;
    QLabel* ImageFinger;
    QFrame* PanelApp;
    QFrame* PanelLeft;
    QFrame* PanelLogin;
    QLabel* PanelUserName;
    QCheckBox* CheckBoxAdmin;
    QCheckBox* CheckBoxTrainer;
    QPushButton* BitBtnPassChange;
    QFrame* PanelFuncAdmin;
    QFrame* PanelFuncTrainer;
    QFrame* PanelMain;
    QStatusBar* StatusBar1;
    QTimer* TimerFinger;
    // How long after the login panel shows the reader's templates are read again. A test that
    // drives the reload itself sets it long, so a busy machine cannot fire it first.
    static inline int FingerReloadDelayMs = 10;
    // Looks at the reader while nobody is logged in: its plug events come only while a capture
    // listens, and none does while the server is away.
    QTimer* TimerReaderLook;

    QAction* ActionExit;
    QAction* ActionLogout;
    QAction* ActionPassChange;
    QAction* ActionTrainingSetup;
    QAction* ActionAdminSetup;
    QAction* ActionUserSetup;
    QAction* ActionHomeSetup;
    QAction* ActionReadingTextSetup;
    QAction* ActionOption;
    QAction* ActionExchange;
    QAction* ActionTablet;
    QAction* ActionKarte;
    QAction* ActionTestResult;

    std::unique_ptr<CQuery> QueryLogin;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* AddFunctionButton(QFrame* panel, QAction* action, const char* name, int top);
    void ShowLoggedOut();
    void CloseHosted();
    void FormClose();
    void StartQuietFingerReload();
    void EndQuietFingerReload();

    int screenKind_ = 1;
    QPointer<TFormBase> hosted_;
    int fingerUserId_ = 0;
    bool shownOnce_ = false;
    bool closed_ = false;
    bool quietFingerReload_ = false;  // the next template reload follows a logout
    // That reload reads on a connection of its own, off the window's thread: a silent server
    // holds it, not the window. Another logout meanwhile reads again after it.
    std::thread fingerReload_;
    bool fingerReloadAgain_ = false;
    std::unique_ptr<IFingerReader> reader_;
    std::unique_ptr<IReportForms> reports_;

    // Copies of the texts of the last report requests.
    std::string countDate_, staffName_, comment_, fromDate_, toDate_;
    bool showLevel_ = false;
};

}  // namespace manager
