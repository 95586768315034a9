#pragma once
// The first screen: login by fingerprint, by ID and password, or as a guest;
// every logout comes back here.
#include <QString>
#include <cstdint>

#include "client/_formbase.h"
#include "fingerprint/Fingrel.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace client {

class TFrameInputAlpha;
class TImage;
class TLabelButton;
class TPanel;

// Posted by the fingerprint listener to the login window.
constexpr unsigned WM_FINGER_SAMPLE = platform::WM_USER_BASE + 10;
constexpr unsigned WM_FINGER_IMAGE = platform::WM_USER_BASE + 11;
constexpr unsigned WM_FINGER_FEATURES = platform::WM_USER_BASE + 12;
constexpr unsigned WM_FINGER_FAILED = platform::WM_USER_BASE + 13;
constexpr unsigned WM_FINGER_ATTACHED = platform::WM_USER_BASE + 40;
constexpr unsigned WM_FINGER_DETACHED = platform::WM_USER_BASE + 41;

class TFormLogin : public TFormBase, public IFingrelListener {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget* owner);
    ~TFormLogin() override;

    void SetMode(bool fingerprint);
    void OpenMenu(const QString& name);
    void StartFingerCapture();
    void DrawFingerImage();
    void IdentifyFingerUser(const uint8_t* features, int length);
    void OnChildClosed() override;
    void WndProc(platform::WindowMessage& msg) override;

    // Event handlers.
    void TimerFingerTimer();
    void LabelButtonManualClick() { SetMode(false); }
    void LabelButtonCancelClick() { SetMode(true); }
    void LabelButtonGuestClick();
    // fromButton false: the login by UserID after a fingerprint match.
    void LabelButtonLoginClick(bool fromButton = true);
    void EditUserIDChange();
    void EditUserIDKeyPress();
    void EditPasswordKeyPress();
    void SpeedButtonEditClick(bool password);
    void FrameInputAlpha1BtnEnterClick();
    void FrameInputAlpha1LabelButton1Click();

    // Listener operations: they run on the library's threads and only post.
    void OnPlaceFinger() override {}
    void OnUiMessage4() override {}
    void OnImageReady() override;
    void OnUiMessage6(int32_t) override {}
    void OnSampleCaptured(int32_t quality, int32_t count) override;
    void OnEnrolResult(int32_t, const uint8_t*, int32_t) override {}
    void OnVerifyResult(int32_t r1, int32_t r2, int32_t r3, const uint8_t* features,
                        int32_t length) override;
    void OnDeviceAttached() override;
    void OnDeviceDetached() override;

    TPanel* PanelAuto;
    TPanel* ShapeAuto;
    QLabel* LabelFingerConnect;
    TLabelButton* LabelButtonManual;
    TLabelButton* LabelButtonGuest;
    TImage* ImageFinger;

    TPanel* PanelManual;
    QLineEdit* EditUserID;
    TLabelButton* SpeedButtonUserID;
    QLineEdit* EditPassword;
    TLabelButton* SpeedButtonPassword;
    TLabelButton* LabelButtonLogin;
    TLabelButton* LabelButtonCancel;

    TPanel* PanelKeyboard;
    QLabel* LabelEditComment;
    TFrameInputAlpha* FrameInputAlpha1;

    QTimer* TimerFinger;

    CFingrel Fingrel;
    int32_t FingerUserID = 0;
    bool EditingPassword = false;
    int32_t LoginResult = 0;

protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // In tablet mode, whether the tablet's file is gone or damaged: a failed
    // login then is no wrong password.
    bool TabletFileFault() const;

private:
    int DeviceCount();
    // Finger events act only while this screen is shown and nobody is logged in.
    bool AcceptsFinger() const;
};

}  // namespace client
