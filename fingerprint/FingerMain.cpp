/*
 * Captures a fingerprint on a worker thread and reports progress and the result to a listener.
 * StartCapture connects the first listed reader, sets up the callbacks and buffers, and starts
 * EnrollThread or VerifyThread; the FT_ library then calls back with this object as context. The
 * worker fills image_ and features_, so they are freed only after it has been joined. Listener
 * calls are made under listenerMutex_, and cancel_ asks a running capture to end. StopCapture
 * undoes a start and also serves as the cleanup for one that failed halfway.
 */
#include "fingerprint/FingerMain.h"

#include <cstring>
#include <new>

namespace fingrel {
namespace {

// How long stopping a capture waits for its thread at most.
constexpr int32_t kStopWaitMs = 500;

// Copies the bytes because the record is a plain byte array, which gives no promise of alignment
// for a 32-bit read.
int32_t ReadI32(const uint8_t* record, size_t offset) {
    int32_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

}  // namespace

CFingerMain::CFingerMain() {
    InitSdk();
    FT_setupPlugAndPlayMonitor(&CFingerMain::PnpCallback, this);
}

CFingerMain::~CFingerMain() {
    // Undo the registration first: no reader event may reach a listener
    // whose window is going away with this object.
    FT_setupPlugAndPlayMonitor(nullptr, this);
    StopCapture();
    TermSdk();
}

// Unlike the destructor, this can give up: on a time-out the object stays allocated, because the
// thread still uses its buffers and context. Clearing the listener under the lock first waits for
// a call under way and prevents later ones.
bool CFingerMain::Dispose(CFingerMain* self, int32_t milliseconds) {
    if (!self) return true;
    FT_setupPlugAndPlayMonitor(nullptr, self);
    {
        std::lock_guard lock(self->listenerMutex_);
        self->listener_ = nullptr;
    }
    if (self->worker_.IsRunning()) {
        self->cancel_ = true;
        if (!self->worker_.Wait(milliseconds)) return false;
    }
    delete self;
    return true;
}

void CFingerMain::InitSdk() {
    context_ = nullptr;
    sdkInitialised_ = FT_init() == FT_OK;
    // A failure leaves context_ null, which StartCapture takes as a reason to refuse.
    if (sdkInitialised_ && FT_createContext(&context_) != FT_OK) context_ = nullptr;
}

void CFingerMain::TermSdk() {
    // The context belongs to the initialised library, so it is closed before FT_terminate.
    // Resetting both members makes a second call harmless.
    if (context_) FT_closeContext(context_);
    context_ = nullptr;
    if (sdkInitialised_) FT_terminate();
    sdkInitialised_ = false;
}

bool CFingerMain::StartCapture(bool enrol, IFingrelListener* listener, int32_t uiParam) {
    StopCapture();
    {
        std::lock_guard lock(listenerMutex_);
        // Set before the reader is looked for, so a listener whose start fails for want of a
        // reader can still hear that one was attached. Failures after the connection go through
        // StopCapture, which clears it again.
        listener_ = listener;
    }
    if (worker_.IsRunning()) return false;  // the last capture is stuck in the reader
    if (!context_ || GetDeviceCount() == 0) return false;
    if (FT_getDeviceList(1, reinterpret_cast<FT_DEVICE_RECORD*>(deviceRecord_)) != FT_OK)
        return false;
    if (FT_connectDevice(context_, static_cast<uint32_t>(ReadI32(deviceRecord_, 8)),
                         static_cast<uint32_t>(ReadI32(deviceRecord_, 12)), 0) != FT_OK)
        return false;
    // Recorded at once, so that StopCapture disconnects the reader if a later step fails.
    connected_ = true;

    link_ = FT_UI_LINK{};
    link_.messageCallback = &CFingerMain::UiLinkCallback;
    link_.imageBufferCallback = &CFingerMain::ImageBufferCallback;
    link_.auxCallback = &CFingerMain::AuxCallback;
    link_.imageRows = ReadI32(deviceRecord_, 160);
    link_.imageColumns = ReadI32(deviceRecord_, 164);
    link_.sensorKind = deviceRecord_[168];
    link_.reserved256 = 256;
    link_.uiParam = uiParam;
    link_.reserved0 = 0;
    int32_t unused = 0;
    if (FT_setupUIlink(context_, &link_, this) != FT_OK ||
        FT_getFeaturesLen(enrol ? FT_REGISTRATION_FEATURES : FT_VERIFICATION_FEATURES, 0,
                          &featuresLength_, &unused) != FT_OK ||
        featuresLength_ <= 0 || link_.imageRows <= 0 || link_.imageColumns <= 0) {
        StopCapture();
        return false;
    }

    imageRows_ = link_.imageRows;
    imageColumns_ = link_.imageColumns;
    // One byte per pixel, zeroed, so a bitmap requested before the first image comes out black.
    image_ = new (std::nothrow) uint8_t[static_cast<size_t>(imageRows_) * imageColumns_]();
    features_ = new (std::nothrow) uint8_t[static_cast<size_t>(featuresLength_)]();
    if (!image_ || !features_) {
        StopCapture();
        return false;
    }
    // Reset before the thread exists; otherwise a leftover request could end the new capture at
    // once.
    cancel_ = false;
    if (!worker_.Start(enrol ? &CFingerMain::EnrollThread : &CFingerMain::VerifyThread, this)) {
        StopCapture();
        return false;
    }
    return true;
}

// May be called repeatedly, also when nothing runs. A listener must not call it from inside a
// callback: the callback holds listenerMutex_, which is not recursive.
void CFingerMain::StopCapture() {
    {
        std::lock_guard lock(listenerMutex_);
        listener_ = nullptr;
    }
    // IsRunning stays true after the routine has returned, until Wait joins the thread, so a
    // finished capture passes through here too. After a time-out cancel_ stays set, and a later
    // call can complete the cleanup.
    if (worker_.IsRunning()) {
        cancel_ = true;
        // A capture answers within a poll of the reader; one that does not
        // keeps its buffers and its connection, and says nothing more.
        if (!worker_.Wait(kStopWaitMs)) return;
    }
    if (connected_) {
        FT_disconnectDevice(context_);
        connected_ = false;
    }
    delete[] image_;
    image_ = nullptr;
    delete[] features_;
    features_ = nullptr;
    cancel_ = false;
}

int32_t CFingerMain::GetDeviceCount() {
    int32_t count = 0;
    if (FT_getNumDevices(&count) != FT_OK) return 0;
    return count;
}

FingrelBitmap* CFingerMain::GetImageBitmap(void*, int32_t* width, int32_t* height) {
    if (!image_) return nullptr;
    const int32_t h = imageRows_;
    // Rounding down to a multiple of 4 makes each 24-bit row a multiple of 4 bytes, so no padding
    // is needed: 258 columns become 256, or 768 bytes a row.
    const int32_t w = imageColumns_ / 4 * 4;
    if (h <= 0 || w <= 0) return nullptr;
    auto* bmp = new (std::nothrow) FingrelBitmap;
    if (!bmp) return nullptr;
    bmp->header.width = w;
    bmp->header.height = h;
    bmp->header.sizeImage = static_cast<uint32_t>(h) * w * 3;
    bmp->bits.resize(bmp->header.sizeImage);
    uint8_t* out = bmp->bits.data();
    // Row r of the bitmap (bottom first) is byte r of every column line.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            // The sensor image is stored column by column: with h = 300, column 2, row 5 is byte
            // 605. The grey value is repeated for blue, green and red.
            const uint8_t v = image_[static_cast<size_t>(c) * h + r];
            *out++ = v;
            *out++ = v;
            *out++ = v;
        }
    if (width) *width = w;
    if (height) *height = h;
    return bmp;
}

bool CFingerMain::UiLinkCallback(const FT_UI_MESSAGE* message, void* object) {
    auto* self = static_cast<CFingerMain*>(object);
    // Tested before the lock and without needing a listener, so a cancelled capture gets its false
    // even after the listener was cleared.
    if (self->cancel_) return false;
    std::lock_guard lock(self->listenerMutex_);
    IFingrelListener* l = self->listener_;
    if (!l) return true;
    switch (message->code) {
        case 0:
            l->OnPlaceFinger();
            break;
        case 4:
            l->OnUiMessage4();
            break;
        case 5:
            l->OnImageReady();
            break;
        case 6:
            l->OnUiMessage6(message->argument);
            break;
        case 7:
            // Counts from 1 in each capture, since the thread routines reset sampleCount_.
            l->OnSampleCaptured(message->argument, ++self->sampleCount_);
            break;
        default:
            break;
    }
    return true;
}

// Hands out the buffer that GetImageBitmap later reads.
uint8_t* CFingerMain::ImageBufferCallback(int32_t, void* object) {
    return static_cast<CFingerMain*>(object)->image_;
}

int32_t CFingerMain::AuxCallback(int32_t, void*) { return 0; }

void CFingerMain::PnpCallback(const FT_PNP_EVENT* event, void* object) {
    auto* self = static_cast<CFingerMain*>(object);
    std::lock_guard lock(self->listenerMutex_);
    IFingrelListener* l = self->listener_;
    if (!l) return;
    if (event->event == FT_PNP_ATTACHED)
        l->OnDeviceAttached();
    else if (event->event == FT_PNP_REMOVED)
        l->OnDeviceDetached();
}

uint32_t CFingerMain::EnrollThread(void* object) {
    auto* self = static_cast<CFingerMain*>(object);
    self->sampleCount_ = 0;
    FT_flushFpImages(self->context_);
    uint8_t result = 0;
    FT_register(self->context_, FT_REGISTRATION_FEATURES, self->featuresLength_, self->features_, 0,
                &result);
    std::lock_guard lock(self->listenerMutex_);
    // Checked under the lock, so a cancelled capture reports no result and the listener cannot be
    // cleared during the call. The cast restores the sign of the byte: 0xFF arrives as -1.
    if (IFingrelListener* l = self->listener_; l && !self->cancel_)
        l->OnEnrolResult(static_cast<int8_t>(result), self->features_, self->featuresLength_);
    return 0;
}

uint32_t CFingerMain::VerifyThread(void* object) {
    auto* self = static_cast<CFingerMain*>(object);
    FT_flushFpImages(self->context_);
    self->sampleCount_ = 0;
    uint8_t a = 0, b = 0, c = 0;
    FT_acquireFeatures(self->context_, FT_VERIFICATION_FEATURES, self->featuresLength_,
                       self->features_, &a, &b, &c);
    std::lock_guard lock(self->listenerMutex_);
    // The third output byte is passed first, ahead of the other two.
    if (IFingrelListener* l = self->listener_; l && !self->cancel_)
        l->OnVerifyResult(static_cast<int8_t>(c), static_cast<int8_t>(a), static_cast<int8_t>(b),
                          self->features_, self->featuresLength_);
    return 0;
}

}  // namespace fingrel
