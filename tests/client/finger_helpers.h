#pragma once
// Shared by the fingerprint tests of the client: a temp folder, event
// pumping while the library's threads work, and one capture with the
// simulated reader.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "fingerprint/Fingrel.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"

namespace fingerhelp {

// Pumps the GUI thread's events until pred holds (bounded).
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Collects the one result of a capture.
class OneResult : public IFingrelListener {
public:
    void OnPlaceFinger() override {}
    void OnUiMessage4() override {}
    void OnImageReady() override {}
    void OnUiMessage6(int32_t) override {}
    void OnSampleCaptured(int32_t, int32_t) override {}
    void OnEnrolResult(int32_t r, const uint8_t* t, int32_t n) override { Set(r, t, n); }
    void OnVerifyResult(int32_t a, int32_t b, int32_t c, const uint8_t* f, int32_t n) override {
        Set(a | b | c, f, n);
    }
    void OnDeviceAttached() override {}
    void OnDeviceDetached() override {}

    bool Wait() {
        return PumpUntil([&] { return done.load(); });
    }
    std::atomic<bool> done{false};
    int32_t result = -1;
    std::vector<uint8_t> data;

private:
    void Set(int32_t r, const uint8_t* p, int32_t n) {
        {
            std::lock_guard lock(m);
            result = r;
            data.assign(p, p + (p && n > 0 ? n : 0));
        }
        done = true;
    }
    std::mutex m;
};

// Enrols (enrol true) or verifies one finger with the attached reader.
inline std::vector<uint8_t> Capture(bool enrol, int finger) {
    OneResult l;
    CFingrel reader;  // goes before its listener
    if (!reader.Impl->StartCapture(enrol, &l, enrol ? 1000 : 100)) return {};
    for (int i = 0; i < (enrol ? FT_ENROLMENT_SAMPLES : 1); ++i)
        fingersdk::sim::PresentFinger(finger);
    if (!l.Wait() || l.result != 0) return {};
    return l.data;
}

}  // namespace fingerhelp
