#include "fingerprint/sdk/SimReader.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/ReaderDriver.h"

namespace fingersdk {
namespace {

constexpr uint32_t kSimIdLow = 0x53564E31;  // "SVN1"
constexpr uint32_t kSimIdHigh = 1;

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Presentation {
    int finger;
    int quality;
    int failure;
};

class SimReader final : public IReaderDriver {
public:
    SimReader() {
        if (const char* dir = std::getenv("SOLVANE_FINGER_READER_DIR"); dir && IsDirectory(dir)) {
            folder_ = dir;
            attached_ = true;
        }
    }

    int DeviceCount() override {
        std::lock_guard lock(m_);
        return attached_ ? 1 : 0;
    }

    bool Device(int index, DeviceInfo& out) override {
        std::lock_guard lock(m_);
        if (!attached_ || index != 0) return false;
        out.idLow = kSimIdLow;
        out.idHigh = kSimIdHigh;
        out.rows = rows_;
        out.columns = columns_;
        out.sensorKind = 1;
        out.name = u"Solvane simulated reader";
        return true;
    }

    SampleWait NextSample(const DeviceInfo& device, std::chrono::milliseconds timeout,
                          Sample& out) override {
        Presentation p{};
        std::string folder;
        uint64_t serial;
        bool exact;
        {
            std::unique_lock lock(m_);
            cv_.wait_for(lock, timeout, [&] { return !attached_ || !queue_.empty(); });
            if (!attached_ || device.idLow != kSimIdLow) return SampleWait::Gone;
            if (queue_.empty()) return SampleWait::Timeout;
            p = queue_.front();
            queue_.pop_front();
            folder = folder_;
            serial = ++serial_;
            exact = exact_;
        }
        out.quality = p.quality;
        out.failure = static_cast<uint8_t>(p.failure);
        out.picture.clear();
        if (p.failure) return SampleWait::Sample;
        std::vector<uint8_t> print;
        if (!LoadPgm(folder + "/" + std::to_string(p.finger) + ".pgm", device.rows, device.columns,
                     print))
            print = SynthesizeFinger(p.finger, device.rows, device.columns);
        out.picture = exact ? std::move(print)
                            : Perturb(print, device.rows, device.columns,
                                      Mix(static_cast<uint64_t>(p.finger)) ^ serial);
        return SampleWait::Sample;
    }

    void SetPnpSink(PnpSink sink) override {
        std::lock_guard lock(m_);
        sink_ = std::move(sink);
    }

    bool Attach(const std::string& folder) {
        if (!IsDirectory(folder)) return false;
        PnpSink sink;
        {
            std::lock_guard lock(m_);
            folder_ = folder;
            attached_ = true;
            sink = sink_;
        }
        cv_.notify_all();
        if (sink) sink(FT_PNP_ATTACHED, kSimIdLow, kSimIdHigh);
        return true;
    }

    void Remove() {
        PnpSink sink;
        bool was;
        {
            std::lock_guard lock(m_);
            was = attached_;
            attached_ = false;
            folder_.clear();
            sink = sink_;
        }
        cv_.notify_all();
        if (was && sink) sink(FT_PNP_REMOVED, kSimIdLow, kSimIdHigh);
    }

    bool IsAttached() {
        std::lock_guard lock(m_);
        return attached_;
    }

    void Present(int finger, int quality, int failure) {
        {
            std::lock_guard lock(m_);
            queue_.push_back({finger, quality, failure});
        }
        cv_.notify_all();
    }

    void Clear() {
        std::lock_guard lock(m_);
        queue_.clear();
    }

    int Count() {
        std::lock_guard lock(m_);
        return static_cast<int>(queue_.size());
    }

    void SetExact(bool exact) {
        std::lock_guard lock(m_);
        exact_ = exact;
    }

    void SetSize(int rows, int columns) {
        std::lock_guard lock(m_);
        rows_ = rows;
        columns_ = columns;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool attached_ = false;
    std::string folder_;
    std::deque<Presentation> queue_;
    int rows_ = sim::kDefaultRows;
    int columns_ = sim::kDefaultColumns;
    uint64_t serial_ = 0;
    bool exact_ = false;
    PnpSink sink_;
};

SimReader& Sim() {
    static SimReader reader;
    return reader;
}

}  // namespace

IReaderDriver& ActiveDriver() { return Sim(); }

namespace sim {

bool AttachReader(const std::string& folder) { return Sim().Attach(folder); }
void RemoveReader() { Sim().Remove(); }
bool IsAttached() { return Sim().IsAttached(); }
void PresentFinger(int fingerId, int quality, int failure) {
    Sim().Present(fingerId, quality, failure);
}
void ClearPresented() { Sim().Clear(); }
int PresentedCount() { return Sim().Count(); }
void SetSensorSize(int rows, int columns) { Sim().SetSize(rows, columns); }
void SetExactImages(bool exact) { Sim().SetExact(exact); }
void ResetSensorSize() { Sim().SetSize(kDefaultRows, kDefaultColumns); }

void MakeFeatures(int fingerId, uint64_t sampleIndex, uint8_t* out) {
    const auto print = SynthesizeFinger(fingerId, kDefaultRows, kDefaultColumns);
    const auto picture = Perturb(print, kDefaultRows, kDefaultColumns,
                                 Mix(static_cast<uint64_t>(fingerId)) ^ sampleIndex);
    WriteFeatures(Describe(picture.data(), kDefaultRows, kDefaultColumns), 0, out);
}

void MakeTemplate(int fingerId, uint8_t* out) {
    const auto print = SynthesizeFinger(fingerId, kDefaultRows, kDefaultColumns);
    std::vector<Descriptor> samples;
    for (uint64_t i = 1; i <= FT_ENROLMENT_SAMPLES; ++i) {
        const auto picture = Perturb(print, kDefaultRows, kDefaultColumns,
                                     Mix(static_cast<uint64_t>(fingerId)) ^ (i * 7919));
        samples.push_back(Describe(picture.data(), kDefaultRows, kDefaultColumns));
    }
    WriteTemplate(samples, out);
}

}  // namespace sim
}  // namespace fingersdk
