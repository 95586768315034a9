#pragma once
// Enrolment of one person's fingerprint from the user screen: start a
// capture, put the finger on the reader a few times, or delete the stored one.
#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "fingerprint/Fingrel.h"
#include "platform/WindowMessage.h"

class QLabel;
class QPushButton;

namespace manager {

class TDlgFingerSetup : public QDialog, public IFingrelListener, public platform::MessageTarget {
    Q_OBJECT
public:
    // The main window's numbers for these two; the others are the dialog's own.
    static constexpr unsigned WM_FINGER_SAMPLE = platform::WM_USER_BASE + 10;
    static constexpr unsigned WM_FINGER_IMAGE = platform::WM_USER_BASE + 11;
    static constexpr unsigned WM_FINGER_PROMPT = platform::WM_USER_BASE + 60;
    static constexpr unsigned WM_FINGER_ENROLLED = platform::WM_USER_BASE + 61;
    static constexpr unsigned WM_FINGER_ATTACHED = platform::WM_USER_BASE + 62;
    static constexpr unsigned WM_FINGER_DETACHED = platform::WM_USER_BASE + 63;

    explicit TDlgFingerSetup(QWidget* owner);
    ~TDlgFingerSetup() override;

    int UserID = 0;  // set by the caller before the dialog is shown

    QLabel* ImageFinger;
    QLabel* PanelMessage;
    QPushButton* BitBtnStart;
    QPushButton* BitBtnDelete;
    QPushButton* BitBtnClose;

    CFingrel Fingrel;

    static QString QualityName(int code);

    void FormShow();
    void BitBtnStartClick();
    void BitBtnDeleteClick();
    void BitBtnCloseClick();
    void FormClose();
    void WndProc(platform::WindowMessage& msg) override;

    // The picture ImageFinger shows, at its own size.
    const QImage& Canvas() const { return canvas_; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    // IFingrelListener: the library's threads; each only posts.
    void OnPlaceFinger() override;
    void OnUiMessage4() override {}
    void OnImageReady() override;
    void OnUiMessage6(int32_t) override {}
    void OnSampleCaptured(int32_t quality, int32_t count) override;
    void OnEnrolResult(int32_t result, const uint8_t* templ, int32_t length) override;
    void OnVerifyResult(int32_t, int32_t, int32_t, const uint8_t*, int32_t) override {}
    void OnDeviceAttached() override;
    void OnDeviceDetached() override;

    void StartEnrolCapture();
    void StoreEnrolment(int32_t result, const std::vector<uint8_t>& templ);
    void DrawSensorImage();
    void FillCanvasGrey();
    void ShowCanvas();
    int DeviceCount();

    // The person this dialog was opened for, fixed when it is shown.
    int openedFor_ = 0;

    QImage canvas_;

    // Template copies travel as keys; copies of results never handled are
    // freed with the dialog.
    std::mutex templatesMutex_;
    struct EnrolRecord {
        int32_t result;
        std::vector<uint8_t> templ;
    };
    std::map<intptr_t, EnrolRecord> templates_;
    intptr_t nextTemplate_ = 1;
};

}  // namespace manager
