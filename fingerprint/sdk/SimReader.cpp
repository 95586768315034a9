#include "fingerprint/sdk/SimReader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

// How often the folder is looked at for coming and going.
constexpr std::chrono::milliseconds kWatchInterval{100};
// A touch image that still does not read this long after it was written is
// not an image: the reading fails and it is taken away.
constexpr std::chrono::seconds kUnreadableAfter{2};

bool IsTouchName(const std::string& name) {
    if (name.size() < 5 || name[0] == '.') return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pgm";
}

// The touch images waiting in the folder, oldest name first.
std::vector<std::string> TouchFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTouchName(name)) continue;
        struct stat st {};
        if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

struct Presentation {
    int finger;
    int quality;
    int failure;
};

class SimReader final : public IReaderDriver {
public:
    SimReader() {
        if (const char* dir = std::getenv("SOLVANE_FINGER_READER_DIR"); dir && *dir) {
            folder_ = dir;
            attached_ = IsDirectory(folder_);
        }
        watcher_ = std::thread([this] { Watch(); });
    }
    ~SimReader() override {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        watcher_.join();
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
        asks_.fetch_add(1);
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_lock lock(m_);
            if (pass == 1)
                cv_.wait_for(lock, timeout, [&] { return !attached_ || !queue_.empty(); });
            if (!attached_ || device.idLow != kSimIdLow) return SampleWait::Gone;
            const bool exact = exact_;
            if (!queue_.empty()) {
                const Presentation p = queue_.front();
                queue_.pop_front();
                const uint64_t serial = ++serial_;  // counts readings only: stays repeatable
                lock.unlock();
                out.quality = p.quality;
                out.failure = static_cast<uint8_t>(p.failure);
                out.picture.clear();
                if (!p.failure)
                    Read(SynthesizeFinger(p.finger, device.rows, device.columns), device,
                         Mix(static_cast<uint64_t>(p.finger)) ^ serial, exact, out);
                return SampleWait::Sample;
            }
            const std::string folder = folder_;
            lock.unlock();
            if (TakeTouch(folder, device, exact, out)) return SampleWait::Sample;
        }
        return SampleWait::Timeout;
    }

    void Flush(const timespec& since) override {
        std::string folder;
        {
            std::lock_guard lock(m_);
            if (!attached_) return;
            folder = folder_;
        }
        // A finger put down before the capture began does not count for it.
        for (const std::string& name : TouchFiles(folder)) {
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (stat(path.c_str(), &st) != 0) continue;
            if (st.st_mtim.tv_sec < since.tv_sec ||
                (st.st_mtim.tv_sec == since.tv_sec && st.st_mtim.tv_nsec < since.tv_nsec))
                Discard(path);
        }
    }

    void SetPnpSink(PnpSink sink) override {
        std::lock_guard lock(m_);
        sink_ = std::move(sink);
    }

    bool Attach(const std::string& folder) {
        if (!IsDirectory(folder)) return false;
        SetFolder(folder);
        return true;
    }

    void Remove() { SetFolder(std::string()); }
    void Use(const std::string& folder) { SetFolder(folder); }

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

    uint64_t Asks() const { return asks_.load(); }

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
    static void Read(const std::vector<uint8_t>& print, const DeviceInfo& device, uint64_t seed,
                     bool exact, Sample& out) {
        out.picture = exact ? print : Perturb(print, device.rows, device.columns, seed);
    }

    // A touch image of the folder is one reading: read once, then taken away.
    bool TakeTouch(const std::string& folder, const DeviceInfo& device, bool exact, Sample& out) {
        for (const std::string& name : TouchFiles(folder)) {
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 || Taken(st)) continue;
            std::vector<uint8_t> print;
            out = Sample{};
            if (LoadPgm(path, device.rows, device.columns, print)) {
                uint64_t serial;
                {
                    std::lock_guard lock(m_);
                    serial = ++serial_;
                }
                Read(print, device, Mix(static_cast<uint64_t>(st.st_ino)) ^ serial, exact, out);
            } else {
                // Still being written, or not an image at all.
                const auto written = std::chrono::system_clock::from_time_t(st.st_mtime);
                if (std::chrono::system_clock::now() - written < kUnreadableAfter) continue;
                out.failure = FT_CAPTURE_BAD_SAMPLE;
            }
            Discard(path);
            return true;
        }
        return false;
    }

    // Removes a touch image; one that cannot be removed is remembered instead.
    void Discard(const std::string& path) {
        if (unlink(path.c_str()) == 0) return;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return;
        std::lock_guard lock(m_);
        taken_.push_back({st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
    }

    bool Taken(const struct stat& st) {
        std::lock_guard lock(m_);
        for (const TakenFile& t : taken_)
            if (t.dev == st.st_dev && t.ino == st.st_ino && t.sec == st.st_mtim.tv_sec &&
                t.nsec == st.st_mtim.tv_nsec)
                return true;
        return false;
    }

    // The reader is attached while its folder exists.
    void SetFolder(const std::string& folder) {
        std::unique_lock lock(m_);
        folder_ = folder;
        Follow(lock);
    }

    // Brings attached_ in line with the folder and raises the event of a change.
    void Follow(std::unique_lock<std::mutex>& lock) {
        const bool exists = IsDirectory(folder_);
        if (exists == attached_) return;
        attached_ = exists;
        PnpSink sink = sink_;
        lock.unlock();
        cv_.notify_all();
        if (sink) sink(exists ? FT_PNP_ATTACHED : FT_PNP_REMOVED, kSimIdLow, kSimIdHigh);
        lock.lock();
    }

    void Watch() {
        std::unique_lock lock(m_);
        while (!stop_) {
            Follow(lock);
            cv_.wait_for(lock, kWatchInterval, [&] { return stop_; });
        }
    }

    struct TakenFile {
        dev_t dev;
        ino_t ino;
        time_t sec;
        long nsec;
    };

    std::mutex m_;
    std::condition_variable cv_;
    bool attached_ = false;
    bool stop_ = false;
    std::string folder_;
    std::deque<Presentation> queue_;
    std::vector<TakenFile> taken_;
    int rows_ = sim::kDefaultRows;
    int columns_ = sim::kDefaultColumns;
    uint64_t serial_ = 0;
    bool exact_ = false;
    PnpSink sink_;
    std::atomic<uint64_t> asks_{0};
    std::thread watcher_;
};

SimReader& Sim() {
    static SimReader reader;
    return reader;
}

}  // namespace

IReaderDriver& ActiveDriver() { return Sim(); }

namespace sim {

bool AttachReader(const std::string& folder) { return Sim().Attach(folder); }
void UseFolder(const std::string& folder) { Sim().Use(folder); }
void RemoveReader() { Sim().Remove(); }
bool IsAttached() { return Sim().IsAttached(); }
void PresentFinger(int fingerId, int quality, int failure) {
    Sim().Present(fingerId, quality, failure);
}
void ClearPresented() { Sim().Clear(); }
int PresentedCount() { return Sim().Count(); }
uint64_t FingerAsks() { return Sim().Asks(); }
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
