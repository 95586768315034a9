#pragma once
// The reader object behind CFingrel: one capture at a time on a worker thread.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "fingerprint/IFingrel.h"
#include "fingerprint/LThread.h"
#include "fingerprint/sdk/FingerSdk.h"

namespace fingrel {

class CFingerMain : public IFingrel {
public:
    CFingerMain();
    virtual ~CFingerMain();  // slot 4

    bool StartCapture(bool enrol, IFingrelListener* listener, int32_t uiParam) override;
    void StopCapture() override;
    FingrelBitmap* GetImageBitmap(void* ignored, int32_t* width, int32_t* height) override;
    int32_t GetDeviceCount() override;

    // Ends the object for its owner: a capture thread gets at most
    // `milliseconds` to end. One that does not (a reader stuck in the system)
    // is left to the end of the process together with the object it uses, so
    // closing a window never hangs on the reader. True when it was deleted.
    static bool Dispose(CFingerMain* self, int32_t milliseconds);

private:
    void InitSdk();
    void TermSdk();
    static bool UiLinkCallback(const FT_UI_MESSAGE* message, void* object);
    static uint8_t* ImageBufferCallback(int32_t unused, void* object);
    static int32_t AuxCallback(int32_t unused, void* object);
    static void PnpCallback(const FT_PNP_EVENT* event, void* object);
    static uint32_t EnrollThread(void* object);
    static uint32_t VerifyThread(void* object);

    std::atomic<IFingrelListener*> listener_{nullptr};
    LThread worker_;
    std::atomic<bool> cancel_{false};
    FT_HANDLE context_ = nullptr;
    uint8_t deviceRecord_[176] = {};
    FT_UI_LINK link_{};
    uint8_t* features_ = nullptr;
    int32_t featuresLength_ = 0;
    bool connected_ = false;
    int32_t imageRows_ = 0;
    int32_t imageColumns_ = 0;
    uint8_t* image_ = nullptr;
    std::atomic<int32_t> sampleCount_{0};
    // Held while a listener is called and while StopCapture clears it, so no
    // listener call is under way once StopCapture has begun.
    std::mutex listenerMutex_;
    bool sdkInitialised_ = false;
};

}  // namespace fingrel
