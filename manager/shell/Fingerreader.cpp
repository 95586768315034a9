// The fingerprint library's reader behind the main window's reader seam.
#include <atomic>

#include "fingerprint/Fingrel.h"
#include "manager/shell/_formmain.h"

namespace manager {
namespace {

// Adapts the library's callback interface to the window's. The listener base is private, so
// outside code sees only the reader's methods, while StartCapture can still hand itself to the
// library.
class CFingrelReader : public IFingerReader, private IFingrelListener {
public:
    bool StartCapture(bool enrol, IFingerEvents* listener, int uiParam) override {
        // Without a library implementation nothing starts and the earlier listener stays
        // registered.
        if (!reader_.Impl) return false;
        // Stored before the capture starts, because a library thread may call back before
        // StartCapture returns.
        events_ = listener;
        return reader_.Impl->StartCapture(enrol, this, uiParam);
    }
    void StopCapture() override {
        if (reader_.Impl) reader_.Impl->StopCapture();
    }
    int GetDeviceCount() override { return reader_.Impl ? reader_.Impl->GetDeviceCount() : 0; }
    void FetchImage() override {
        if (!reader_.Impl) return;
        int32_t w = 0, h = 0;
        // The bitmap belongs to the caller, so it is deleted here at once.
        delete reader_.Impl->GetImageBitmap(nullptr, &w, &h);  // the login panel shows no image
    }

private:
    // The library's threads: forward only; the window posts.
    void OnPlaceFinger() override {}
    void OnUiMessage4() override {}
    void OnImageReady() override {
        // Loaded once into a local, so the null test and the call use the same pointer even if
        // StartCapture stores another in between.
        if (auto* e = events_.load()) e->OnImageReady();
    }
    void OnUiMessage6(int32_t) override {}
    void OnSampleCaptured(int32_t quality, int32_t count) override {
        if (auto* e = events_.load()) e->OnSampleCaptured(quality, count);
    }
    void OnEnrolResult(int32_t, const uint8_t*, int32_t) override {}
    void OnVerifyResult(int32_t r1, int32_t r2, int32_t r3, const uint8_t* features,
                        int32_t length) override {
        if (auto* e = events_.load()) e->OnVerifyResult(r1, r2, r3, features, length);
    }
    void OnDeviceAttached() override {
        if (auto* e = events_.load()) e->OnDeviceAttached();
    }
    void OnDeviceDetached() override {
        if (auto* e = events_.load()) e->OnDeviceDetached();
    }

    // Atomic because the window's side writes it while the library's threads read it.
    std::atomic<IFingerEvents*> events_{nullptr};
    CFingrel reader_;  // last member: destroyed (capture ended) first
};

}  // namespace

std::unique_ptr<IFingerReader> MakeDefaultFingerReader() {
    return std::make_unique<CFingrelReader>();
}

}  // namespace manager
