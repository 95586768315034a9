// Capture calls over the active reader driver. UI-link messages are sent on
// the thread that runs FT_register / FT_acquireFeatures; plug-and-play events
// are delivered on the monitor's own thread.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/ReaderDriver.h"
#include "fingerprint/sdk/SimReader.h"

// Implements the C capture interface: it counts initialisations, keeps contexts, lists and
// connects one reader, and turns finger pictures into templates or features. A caller goes through
// FT_init, FT_createContext, FT_connectDevice and FT_setupUIlink before FT_register or
// FT_acquireFeatures, which refuse to run without a connection and a link. Those two calls pull
// samples from the driver in short waits, pass pictures and progress to the link's callbacks, and
// stop when a message callback answers false. The context carries the driver's capture number
// between calls, so fingers put down since the connection or a flush can still count. Reader
// events take a separate path, from the driver through a queue to the monitor's thread.
static_assert(sizeof(FT_DEVICE_RECORD) == 176);
// Pins the record's layout for callers of the C interface: a member added or moved stops the build
// instead of silently shifting what they read.
static_assert(offsetof(FT_DEVICE_RECORD, deviceIdLow) == 8);
static_assert(offsetof(FT_DEVICE_RECORD, deviceIdHigh) == 12);
static_assert(offsetof(FT_DEVICE_RECORD, imageRows) == 160);
static_assert(offsetof(FT_DEVICE_RECORD, imageColumns) == 164);
static_assert(offsetof(FT_DEVICE_RECORD, sensorKind) == 168);

struct FtContext {
    std::mutex m;
    bool connected = false;
    // Copied from the driver at connection. Its rows and columns size the pictures of later
    // captures, so a new sensor size takes effect only after connecting again.
    fingersdk::DeviceInfo device;
    bool linkSet = false;
    FT_UI_LINK link{};
    void* linkObject = nullptr;
    // Set for the length of one FT_register or FT_acquireFeatures. While it is set, that call owns
    // `capture`, and connecting or disconnecting leaves the number alone.
    std::atomic<bool> busy{false};
    uint64_t capture = 0;  // the driver's capture since the connection or the last one; 0 when none
};

namespace fingersdk {
namespace {

std::mutex g_initMutex;
// FT_init calls not yet matched by FT_terminate: after two FT_init calls, one FT_terminate still
// leaves the interface initialised. It never drops below 0.
int g_initCount = 0;

bool Initialised() {
    std::lock_guard lock(g_initMutex);
    return g_initCount > 0;
}

// How often a waiting capture asks its link whether to go on.
constexpr std::chrono::milliseconds kPollInterval{25};

// Delivers reader events to the registered callbacks on a thread of its own.
class PnpMonitor {
public:
    PnpMonitor() {
        thread_ = std::thread([this] { Run(); });
        // Reaching the driver here completes its static object before the monitor's own, so it is
        // destroyed later and the destructor can still clear the sink.
        ActiveDriver().SetPnpSink(
            [this](uint8_t e, uint32_t lo, uint32_t hi) { Raise(e, lo, hi); });
    }
    ~PnpMonitor() {
        ActiveDriver().SetPnpSink(nullptr);
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

    // Keeps one registration per object: a second call with the same object replaces the callback
    // rather than adding another.
    void Register(FT_PNP_CALLBACK cb, void* object) {
        std::lock_guard lock(m_);
        for (auto& r : regs_)
            if (r.object == object) {
                r.callback = cb;
                return;
            }
        regs_.push_back({cb, object});
    }

    // Erases the registration first, so Run skips it from now on, then waits out a call already
    // under way. When this returns on another thread, no callback is running with that object. The
    // caller must not hold a lock the callback needs, or both would wait forever.
    void Unregister(void* object) {
        std::unique_lock lock(m_);
        regs_.erase(std::remove_if(regs_.begin(), regs_.end(),
                                   [&](const Reg& r) { return r.object == object; }),
                    regs_.end());
        // A callback may unregister its own object; waiting on this thread would be waiting for a
        // call that cannot end until this one returns.
        if (std::this_thread::get_id() == thread_.get_id()) return;
        cv_.wait(lock, [&] { return delivering_ != object; });
    }

    // Only queues the event, so slow callbacks never hold up the driver's thread.
    void Raise(uint8_t event, uint32_t lo, uint32_t hi) {
        {
            std::lock_guard lock(m_);
            FT_PNP_EVENT e{};
            e.event = event;
            e.deviceIdLow = lo;
            e.deviceIdHigh = hi;
            queue_.push_back(e);
        }
        cv_.notify_all();
    }

    // Must not be called from a callback: busy_ stays set until that callback has returned.
    void WaitIdle() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }

private:
    struct Reg {
        FT_PNP_CALLBACK callback;
        void* object;
    };

    void Run() {
        // The lock is held throughout except around each callback, so queue, registrations and
        // flags change together.
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Stopping wins over queued events: those not yet taken from the queue are dropped.
            if (stop_) return;
            const FT_PNP_EVENT e = queue_.front();
            queue_.pop_front();
            // Covers the time after the pop, when the queue may be empty although its last event
            // is still being delivered; WaitIdle needs both signs.
            busy_ = true;
            // One registration at a time, so Unregister can wait for exactly
            // the call that concerns its object.
            const std::vector<Reg> snapshot = regs_;
            for (const Reg& r : snapshot) {
                // The lock was released during the previous callback, so this registration may be
                // gone or have a new callback by now. A replaced callback is not called, and its
                // replacement first hears the next event.
                const bool still = std::any_of(regs_.begin(), regs_.end(), [&](const Reg& x) {
                    return x.object == r.object && x.callback == r.callback;
                });
                if (!still) continue;
                delivering_ = r.object;
                // Unlocked so that the callback can register or unregister without deadlock.
                lock.unlock();
                r.callback(&e, r.object);
                lock.lock();
                delivering_ = nullptr;
                cv_.notify_all();
            }
            busy_ = false;
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Reg> regs_;
    std::deque<FT_PNP_EVENT> queue_;
    void* delivering_ = nullptr;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

PnpMonitor& Monitor() {
    static PnpMonitor monitor;
    return monitor;
}

// Returns the link's answer, where false means stop. The message lives on this stack frame, so its
// pointer is valid only during the callback.
bool Send(FtContext* ctx, int32_t code, int32_t argument) {
    if (!ctx->link.messageCallback) return true;
    const FT_UI_MESSAGE msg{code, argument};
    return ctx->link.messageCallback(&msg, ctx->linkObject);
}

// Writes the picture into the link's buffer: one line of `rows` bytes per
// picture column, byte r of a line being r rows above the bottom.
void WriteImage(FtContext* ctx, const Sample& s) {
    if (!ctx->link.imageBufferCallback) return;
    uint8_t* buffer = ctx->link.imageBufferCallback(0, ctx->linkObject);
    if (!buffer) return;
    // The link's size may differ from the picture's: what is larger is cut at the top and right,
    // what is smaller is filled with 0. The buffer must hold imageRows x imageColumns bytes.
    const int rows = ctx->link.imageRows, columns = ctx->link.imageColumns;
    const int srcRows = ctx->device.rows, srcColumns = ctx->device.columns;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // With 4 source rows, r = 0 reads y = 3, the bottom row, and r = 4 gives y = -1, which
            // writes 0. In a link of 3 rows, column 2 at r = 1 lands at byte 2 * 3 + 1 = 7.
            const int y = srcRows - 1 - r;
            buffer[static_cast<size_t>(c) * rows + r] =
                (y >= 0 && c < srcColumns) ? s.picture[static_cast<size_t>(y) * srcColumns + c] : 0;
        }
}

enum class Take { Sample, Cancelled, Gone };

// Waits for the next finger, asking the link at every poll whether to go on.
Take TakeSample(FtContext* ctx, Sample& s) {
    // There is no overall time limit: the loop ends with a sample, a reader that is gone, or a
    // link that answers false.
    for (;;) {
        switch (ActiveDriver().NextSample(ctx->capture, ctx->device, kPollInterval, s)) {
            case SampleWait::Sample:
                return Take::Sample;
            case SampleWait::Gone:
                return Take::Gone;
            case SampleWait::Timeout:
                // Only an empty wait asks the link; a sample that arrives is returned without
                // asking first.
                if (!Send(ctx, FT_UI_WAITING, 0)) return Take::Cancelled;
                break;
        }
    }
}

// Claims the context for one capture.
struct BusyGuard {
    FtContext* ctx;
    bool ok;
    // exchange returns the earlier value: false means this call claimed the context, true that
    // another holds it. In the second case ok is false and the destructor leaves the flag to its
    // holder.
    explicit BusyGuard(FtContext* c) : ctx(c), ok(!c->busy.exchange(true)) {}
    ~BusyGuard() {
        if (ok) ctx->busy = false;
    }
};

// One capture of the driver from the flush (or the call's start) to the call's end.
struct CaptureGuard {
    FtContext* ctx;
    explicit CaptureGuard(FtContext* c) : ctx(c) {
        // Takes over a capture begun by the connection or a flush, so a finger put down since then
        // counts; otherwise the capture begins now.
        if (!ctx->capture) ctx->capture = ActiveDriver().BeginCapture();
    }
    ~CaptureGuard() {
        ActiveDriver().EndCapture(ctx->capture);
        ctx->capture = 0;
    }
};

bool ReadyForCapture(FtContext* ctx) {
    if (!Initialised() || !ctx) return false;
    std::lock_guard lock(ctx->m);
    return ctx->connected && ctx->linkSet;
}

}  // namespace
}  // namespace fingersdk

using namespace fingersdk;

extern "C" {

FT_RETCODE FT_init() {
    {
        std::lock_guard lock(g_initMutex);
        ++g_initCount;
    }
    // Creates the monitor and its thread on first use. FT_terminate only lowers the count, so the
    // monitor runs on until the program exits.
    Monitor();
    return FT_OK;
}

void FT_terminate() {
    std::lock_guard lock(g_initMutex);
    if (g_initCount > 0) --g_initCount;
}

FT_RETCODE FT_createContext(FT_HANDLE* context) {
    if (!context) return FT_ERR_INVALID_ARGUMENT;
    *context = nullptr;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    *context = new (std::nothrow) FtContext;
    return *context ? FT_OK : FT_ERR_NO_MEMORY;
}

FT_RETCODE FT_closeContext(FT_HANDLE context) {
    if (!context) return FT_ERR_INVALID_ARGUMENT;
    if (context->busy) return FT_ERR_BUSY;
    // A capture begun by the connection or a flush may never have been used. Left open, its mark
    // in the simulated reader would keep older waiting captures from taking touches.
    if (context->capture) ActiveDriver().EndCapture(context->capture);
    delete context;
    return FT_OK;
}

FT_RETCODE FT_getNumDevices(int32_t* count) {
    if (!count) return FT_ERR_INVALID_ARGUMENT;
    *count = 0;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    *count = ActiveDriver().DeviceCount();
    return FT_OK;
}

FT_RETCODE FT_getDeviceList(int32_t maxRecords, FT_DEVICE_RECORD* records) {
    if (maxRecords < 1 || !records) return FT_ERR_INVALID_ARGUMENT;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    DeviceInfo info;
    // Only the reader at index 0 is reported, so one record is written however large maxRecords
    // is.
    if (!ActiveDriver().Device(0, info)) return FT_ERR_NO_DEVICE;
    *records = FT_DEVICE_RECORD{};
    records->recordSize = sizeof(FT_DEVICE_RECORD);
    records->deviceIdLow = info.idLow;
    records->deviceIdHigh = info.idHigh;
    // The record was zeroed above, so cutting at 63 characters leaves a zero after the name.
    std::copy_n(info.name.begin(), std::min<size_t>(info.name.size(), 63), records->name);
    records->imageRows = info.rows;
    records->imageColumns = info.columns;
    records->sensorKind = info.sensorKind;
    return FT_OK;
}

FT_RETCODE FT_connectDevice(FT_HANDLE context, uint32_t idLow, uint32_t idHigh, int32_t) {
    if (!context) return FT_ERR_INVALID_ARGUMENT;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    DeviceInfo info;
    if (!ActiveDriver().Device(0, info) || info.idLow != idLow || info.idHigh != idHigh)
        return FT_ERR_NO_DEVICE;
    std::lock_guard lock(context->m);
    context->device = info;
    context->connected = true;
    // Begins the capture already here, so a finger put down between connecting and the first
    // capture call counts. One already open is kept with its earlier beginning.
    if (!context->capture && !context->busy) context->capture = ActiveDriver().BeginCapture();
    return FT_OK;
}

FT_RETCODE FT_disconnectDevice(FT_HANDLE context) {
    if (!context) return FT_ERR_INVALID_ARGUMENT;
    std::lock_guard lock(context->m);
    if (!context->connected) return FT_ERR_NOT_CONNECTED;
    context->connected = false;
    // A new connection needs FT_setupUIlink again before it can capture.
    context->linkSet = false;
    // An idle capture is ended here; one in use is left for its CaptureGuard to end.
    if (context->capture && !context->busy) {
        ActiveDriver().EndCapture(context->capture);
        context->capture = 0;
    }
    return FT_OK;
}

FT_RETCODE FT_setupUIlink(FT_HANDLE context, const FT_UI_LINK* link, void* object) {
    if (!context || !link || !link->messageCallback) return FT_ERR_INVALID_ARGUMENT;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    std::lock_guard lock(context->m);
    if (!context->connected) return FT_ERR_NOT_CONNECTED;
    if (link->imageRows <= 0 || link->imageColumns <= 0) return FT_ERR_INVALID_ARGUMENT;
    // The link is copied, but the object is kept as a pointer and must outlive the captures that
    // use it. The image callback may be null, in which case WriteImage does nothing.
    context->link = *link;
    context->linkObject = object;
    context->linkSet = true;
    return FT_OK;
}

FT_RETCODE FT_setupPlugAndPlayMonitor(FT_PNP_CALLBACK callback, void* object) {
    // A null callback means unregister. Neither way needs FT_init, since Monitor() creates the
    // monitor when first asked for.
    if (callback)
        Monitor().Register(callback, object);
    else
        Monitor().Unregister(object);
    return FT_OK;
}

FT_RETCODE FT_getFeaturesLen(int32_t kind, int32_t, int32_t* length, int32_t* minimumLength) {
    if (!length) return FT_ERR_INVALID_ARGUMENT;
    if (!Initialised()) return FT_ERR_NOT_INITIALISED;
    // A local value keeps *length untouched when the kind is unknown.
    int32_t len;
    if (kind == FT_REGISTRATION_FEATURES)
        len = FT_TEMPLATE_LENGTH;
    else if (kind == FT_VERIFICATION_FEATURES)
        len = FT_FEATURES_LENGTH;
    else
        return FT_ERR_INVALID_ARGUMENT;
    *length = len;
    if (minimumLength) *minimumLength = len;
    return FT_OK;
}

FT_RETCODE FT_flushFpImages(FT_HANDLE context) {
    if (!context) return FT_ERR_INVALID_ARGUMENT;
    if (context->busy) return FT_ERR_BUSY;
    // The fingers put down before the connection (or the last capture) are
    // forgotten: the next capture's own are those that come after.
    if (!context->capture) context->capture = ActiveDriver().BeginCapture();
    return FT_OK;
}

FT_RETCODE FT_register(FT_HANDLE context, int32_t kind, int32_t length, uint8_t* templateOut,
                       int32_t, uint8_t* result) {
    // The return code says whether the call could run; *result says how the capture ended. A
    // cancelled or failed reading therefore still returns FT_OK.
    if (!result) return FT_ERR_INVALID_ARGUMENT;
    *result = FT_CAPTURE_SETUP;
    if (!ReadyForCapture(context) || kind != FT_REGISTRATION_FEATURES ||
        length != FT_TEMPLATE_LENGTH || !templateOut)
        return FT_ERR_INVALID_ARGUMENT;
    BusyGuard busy(context);
    if (!busy.ok) return FT_ERR_BUSY;
    // Must come after BusyGuard: destruction runs in reverse, so the capture is ended and its
    // number cleared before another call can claim the context.
    CaptureGuard capture(context);

    if (!Send(context, FT_UI_PLACE_FINGER, 0)) {
        *result = FT_CAPTURE_CANCELLED;
        return FT_OK;
    }
    // One descriptor per accepted reading; WriteTemplate sees them all together, and its false
    // becomes FT_CAPTURE_MISMATCH.
    std::vector<Descriptor> samples;
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i) {
        // Sent between samples only, so n samples give n - 1 lift messages.
        if (i > 0 && !Send(context, FT_UI_LIFT_FINGER, 0)) {
            *result = FT_CAPTURE_CANCELLED;
            return FT_OK;
        }
        Sample s;
        switch (TakeSample(context, s)) {
            case Take::Cancelled:
                *result = FT_CAPTURE_CANCELLED;
                return FT_OK;
            case Take::Gone:
                *result = FT_CAPTURE_READER_GONE;
                return FT_OK;
            case Take::Sample:
                break;
        }
        // One failed reading ends the whole enrolment. The link's answer is ignored because the
        // call returns either way.
        if (s.failure) {
            Send(context, FT_UI_SAMPLE_REJECTED, s.failure);
            *result = s.failure;
            return FT_OK;
        }
        // Has to precede FT_UI_IMAGE_READY, so the link finds its buffer filled when told.
        WriteImage(context, s);
        const bool goOn =
            Send(context, FT_UI_IMAGE_READY, 0) && Send(context, FT_UI_SAMPLE_QUALITY, s.quality);
        if (!goOn) {
            *result = FT_CAPTURE_CANCELLED;
            return FT_OK;
        }
        samples.push_back(
            Describe(s.picture.data(), context->device.rows, context->device.columns));
    }
    *result = WriteTemplate(samples, templateOut) ? FT_CAPTURE_OK : FT_CAPTURE_MISMATCH;
    return FT_OK;
}

FT_RETCODE FT_acquireFeatures(FT_HANDLE context, int32_t kind, int32_t length, uint8_t* featuresOut,
                              uint8_t* a, uint8_t* b, uint8_t* c) {
    // A cancel is reported in a, and setup, reader and sample failures in c; b is only ever set to
    // 0. All three are 0 after success.
    if (!a || !b || !c) return FT_ERR_INVALID_ARGUMENT;
    *a = *b = 0;
    *c = FT_CAPTURE_SETUP;
    if (!ReadyForCapture(context) || kind != FT_VERIFICATION_FEATURES ||
        length != FT_FEATURES_LENGTH || !featuresOut)
        return FT_ERR_INVALID_ARGUMENT;
    BusyGuard busy(context);
    if (!busy.ok) return FT_ERR_BUSY;
    CaptureGuard capture(context);

    *c = 0;
    if (!Send(context, FT_UI_PLACE_FINGER, 0)) {
        *a = FT_CAPTURE_CANCELLED;
        return FT_OK;
    }
    Sample s;
    switch (TakeSample(context, s)) {
        case Take::Cancelled:
            *a = FT_CAPTURE_CANCELLED;
            return FT_OK;
        case Take::Gone:
            *c = FT_CAPTURE_READER_GONE;
            return FT_OK;
        case Take::Sample:
            break;
    }
    if (s.failure) {
        Send(context, FT_UI_SAMPLE_REJECTED, s.failure);
        *c = s.failure;
        return FT_OK;
    }
    WriteImage(context, s);
    if (!Send(context, FT_UI_IMAGE_READY, 0) || !Send(context, FT_UI_SAMPLE_QUALITY, s.quality)) {
        *a = FT_CAPTURE_CANCELLED;
        return FT_OK;
    }
    // Reached only once the link has accepted both messages; every earlier return leaves
    // featuresOut untouched.
    WriteFeatures(Describe(s.picture.data(), context->device.rows, context->device.columns),
                  s.quality, featuresOut);
    return FT_OK;
}

}  // extern "C"

namespace fingersdk::sim {
// Covers events already queued; a folder change the reader's watcher has not noticed yet is not
// waited for.
void WaitForPnpEvents() { Monitor().WaitIdle(); }
}  // namespace fingersdk::sim
