#pragma once
// Fingerprint enrolment: pick a patient (or, on the staff tab, one's own
// record), press Start and put the finger on the reader several times.
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "client/_formbase.h"
#include "fingerprint/Fingrel.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace client {

class TImage;
class TPanel;

class TFormFingerSetup : public TFormBase, public IFingrelListener {
    Q_OBJECT
public:
    // Posted by the listener to the screen.
    static constexpr unsigned WM_FINGER_SAMPLE = platform::WM_USER_BASE + 10;
    static constexpr unsigned WM_FINGER_IMAGE = platform::WM_USER_BASE + 11;
    static constexpr unsigned WM_FINGER_FAILED = platform::WM_USER_BASE + 13;
    static constexpr unsigned WM_FINGER_ATTACHED = platform::WM_USER_BASE + 40;
    static constexpr unsigned WM_FINGER_PROMPT = platform::WM_USER_BASE + 42;
    static constexpr unsigned WM_FINGER_ENROLLED = platform::WM_USER_BASE + 43;

    explicit TFormFingerSetup(QWidget* owner);
    ~TFormFingerSetup() override;

    void LoadUserList();
    void ClearImage();
    void StoreEnrolment(const uint8_t* templ, int32_t length);
    static QString QualityText(int32_t code);
    // The box that refuses a finger another person holds, naming them.
    static void ShowHeldFinger(QWidget* parent, const std::string& holder);

    // Event handlers.
    void PageControl1Change();
    void ListViewUserClick();
    void BitBtnStartClick();
    void FormResize() override;
    void WndProc(platform::WindowMessage& msg) override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QTreeWidget* ListViewUser;
    TImage* ImageFinger;
    QPushButton* BitBtnStart;
    TPanel* PanelMessage;
    QLabel* LabelDefFont;

    CFingrel Fingrel;
    int32_t OwnUserID = 0;

protected:
    void FormShow() override;

private:
    // IFingrelListener: each only posts to the screen.
    void OnPlaceFinger() override;
    void OnUiMessage4() override {}
    void OnImageReady() override;
    void OnUiMessage6(int32_t) override {}
    void OnSampleCaptured(int32_t quality, int32_t count) override;
    void OnEnrolResult(int32_t result, const uint8_t* templ, int32_t length) override;
    void OnVerifyResult(int32_t, int32_t, int32_t, const uint8_t*, int32_t) override {}
    void OnDeviceAttached() override;
    void OnDeviceDetached() override {}

    // The row's rule: a patient, or the operator's own staff record.
    bool RowAllowsEnrolment(QTreeWidgetItem* item) const;
    bool StartEnrolCapture();
    void SetCapturing(bool on);
    void EndCapture();
    void DrawSensorImage();

    // The person the capture was started for, fixed at Start.
    int32_t captureUserId_ = 0;
    bool captureIsStaff_ = false;
    bool waiting_ = false;    // Start pressed, no capture could start yet
    bool capturing_ = false;  // a capture runs: list and tabs are locked

    // Template copies travel as keys; whatever a closed screen never
    // handled is freed with it.
    std::mutex templatesMutex_;
    std::map<intptr_t, std::vector<uint8_t>> templates_;
    intptr_t nextTemplate_ = 1;
};

void RegisterFingerSetupScreen();

}  // namespace client
