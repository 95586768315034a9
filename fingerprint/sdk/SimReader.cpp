#include "fingerprint/sdk/SimReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/ReaderDriver.h"
#include "platform/SafeFolder.h"

namespace fingersdk {
namespace {

constexpr uint32_t kSimIdLow = 0x53564E31;  // "SVN1"
constexpr uint32_t kSimIdHigh = 1;

// How often the folder is looked at for coming and going.
constexpr std::chrono::milliseconds kWatchInterval{100};
// A touch image that still does not read this long after it was written is
// not an image: the reading fails and it is taken away.
constexpr std::chrono::seconds kUnreadableAfter{2};

// A waiting capture's mark, in this folder of the reader's folder (apart from
// the touches, so that many entries there never hide one): the newest one
// whose program still holds its lock is the one a touch goes to.
constexpr char kMarks[] = ".captures";
constexpr char kClaimPrefix[] = ".capture-";

// Held while a mark is put in and while a touch is judged and taken, so a
// touch moved in after a newer capture's mark can never go to an older one
// that judged itself in front a moment before.
constexpr char kTakeLock[] = ".reader-lock";

// The folder's take lock, held until it goes out of scope; a lock file that
// is not a regular file of ours is not used (nothing is held).
class TakeLock {
public:
    explicit TakeLock(int dir) {
        fd_ = openat(dir, kTakeLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            close(fd_);
            fd_ = -1;
            return;
        }
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TakeLock() {
        if (fd_ >= 0) close(fd_);
    }
    TakeLock(const TakeLock&) = delete;
    TakeLock& operator=(const TakeLock&) = delete;

private:
    int fd_ = -1;
};

bool IsTouchName(const std::string& name) {
    if (name.size() < 5 || name[0] == '.') return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pgm";
}

// A stream of the folder's entries with a position of its own: a stream on a
// dup() would share it with every other look at the folder.
DIR* OpenStream(int dir) {
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = fdopendir(fd);
    if (!d) close(fd);
    return d;
}

// Names in the folder held open as `dir` that pass `keep`, sorted; at most
// kReaderEntriesPerLook entries are gone through.
template <typename Keep>
std::vector<std::string> Names(int dir, Keep keep) {
    std::vector<std::string> names;
    DIR* d = OpenStream(dir);
    if (!d) return names;
    size_t seen = 0;
    while (const dirent* e = readdir(d)) {
        if (++seen > sim::kReaderEntriesPerLook) break;
        std::string name = e->d_name;
        if (keep(name)) names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The folder of the marks inside the reader's folder, made when `make`: a
// real folder of ours that nobody else may write, else -1 (no mark is used).
int OpenMarks(int dir, bool make) {
    if (make && mkdirat(dir, kMarks, 0700) != 0 && errno != EEXIST) return -1;
    const int fd = openat(dir, kMarks, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A folder entry as it was seen: one written again under its name, or moved
// in under it, is another.
struct FileId {
    dev_t dev;
    ino_t ino;
    time_t mtime;
    long mtimeNs;
    time_t ctime;
    long ctimeNs;
    bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& st) {
    return {st.st_dev,          st.st_ino,         st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// Opens a folder entry for reading without following a link and without
// waiting for a writer (a named pipe) or a device.
int OpenEntry(int dir, const std::string& name) {
    return openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Reads the whole of a regular file of at most `limit` bytes (`expected` by
// its size); false when it is longer (or grows past the limit while read).
bool ReadBounded(int fd, size_t limit, size_t expected, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(std::min(expected, limit) + 1);
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (out.size() + static_cast<size_t>(n) > limit) return false;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

// The reader's folder is the account's own: a real folder (not a link) of
// this account that no other account may write into; another's files are
// never read or removed. Returns the folder held open, or -1 and why not.
int OpenOwnFolder(const std::string& path, bool& exists, std::string& why) {
    struct stat st {};
    exists = lstat(path.c_str(), &st) == 0;
    if (!exists) return -1;
    if (S_ISLNK(st.st_mode)) {
        why = "リンクです";
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "フォルダーではありません";
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("開けません（") + std::strerror(errno) + "）";
        return -1;
    }
    // What was opened is judged, not what was looked at.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        why = "別のアカウントのフォルダーです";
        close(fd);
        return -1;
    }
    // Another account that may write here (its mode, an ACL entry, a group another account is
    // in, by its primary group too) could put its files in as ours or take them.
    if (const std::optional<std::string> other = platform::OtherAccountMayWrite(fd, path, st)) {
        why = *other;
        close(fd);
        return -1;
    }
    // Nor may another account change a folder on the way: it could swap this one for its own.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const std::optional<platform::FolderRefusal> r =
                platform::JudgeFolderPath(path.substr(0, slash))) {
            why = r->Text();
            close(fd);
            return -1;
        }
    return fd;
}

struct Presentation {
    int finger;
    int quality;
    int failure;
};

bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// What stood in the folder when a capture began: not its touches.
struct Before {
    timespec began{};                   // by the real clock, once the coarse one passed it
    std::unordered_set<ino_t> entries;  // of the touch names, as the folder lists them
    bool whole = true;                  // the folder had no more entries than one look takes

    // Whether the entry came (moved in, copied or written again) after the
    // capture began. Beyond what the first look took, the file's change time
    // alone tells.
    bool Came(ino_t entry, const struct stat& st) const {
        const bool changed = Later(st.st_ctim, began);
        if (entries.count(entry)) return changed;
        return whole || changed;
    }
};

// A capture's way through the folder: each look goes on from where the last
// one stopped; once it has gone through the whole folder and nothing has
// changed there since it set out, there is nothing to look at.
struct Sweep {
    DIR* stream = nullptr;
    dev_t dev = 0;
    ino_t ino = 0;  // the folder it goes through
    bool atStart = true;
    bool idle = false;     // went through the whole folder: looks again on a change
    bool waiting = false;  // met a file still being written: looks again anyway
    uint64_t gone = 0;     // entries gone through
    uint64_t changes = 0;  // the folder's changes counted when it set out
    Sweep() = default;
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;
    ~Sweep() {
        if (stream) closedir(stream);
    }
};

// A capture from its beginning to its end.
struct CaptureState {
    std::shared_ptr<const Before> before = std::make_shared<Before>();
    std::shared_ptr<Sweep> sweep = std::make_shared<Sweep>();
    std::string claim;  // its mark's name; empty when it has none
    int claimFd = -1;   // holds the mark's lock while it waits
    int claimDir = -1;
};

class SimReader final : public IReaderDriver {
public:
    SimReader() {
        if (const char* dir = std::getenv("SOLVANE_FINGER_READER_DIR"); dir && *dir) {
            std::unique_lock lock(m_);
            folder_ = dir;
            Follow(lock, false);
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
        if (dir_ >= 0) close(dir_);
        if (notify_ >= 0) close(notify_);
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

    uint64_t BeginCapture() override {
        CaptureState state;
        uint64_t id;
        int dir;
        {
            std::lock_guard lock(m_);
            id = ++lastCapture_;
            dir = attached_ ? dup(dir_) : -1;
        }
        if (dir >= 0) {
            // A finger put down before the capture began does not count for
            // it; the image stays where it is.
            state.before = Standing(dir);
            Claim(dir, id, state);
            close(dir);
        }
        std::lock_guard lock(m_);
        captures_[id] = std::move(state);
        return id;
    }

    void EndCapture(uint64_t capture) override {
        CaptureState state;
        {
            std::lock_guard lock(m_);
            auto it = captures_.find(capture);
            if (it == captures_.end()) return;
            state = std::move(it->second);
            captures_.erase(it);
        }
        Unclaim(state);
    }

    SampleWait NextSample(uint64_t capture, const DeviceInfo& device,
                          std::chrono::milliseconds timeout, Sample& out) override {
        asks_.fetch_add(1);
        for (int pass = 0; pass < 2; ++pass) {
            // Only the capture a person is using takes a finger: the one that
            // began waiting last, in this program or another.
            const bool front = InFront(capture);
            std::unique_lock lock(m_);
            if (pass == 1) {
                cv_.wait_for(lock, timeout,
                             [&] { return !attached_ || (front && !queue_.empty()); });
                lock.unlock();
                const bool stillFront = InFront(capture);
                lock.lock();
                if (!stillFront) continue;
            } else if (!front) {
                continue;
            }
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
            lock.unlock();
            if (TakeTouch(capture, device, exact, out)) return SampleWait::Sample;
        }
        std::lock_guard lock(m_);
        if (!attached_ || device.idLow != kSimIdLow) return SampleWait::Gone;
        return SampleWait::Timeout;
    }

    void SetPnpSink(PnpSink sink) override {
        std::lock_guard lock(m_);
        sink_ = std::move(sink);
    }

    bool Attach(const std::string& folder) {
        bool exists = false;
        std::string why;
        const int fd = OpenOwnFolder(folder, exists, why);
        if (fd < 0) return false;
        close(fd);
        SetFolder(folder);
        return true;
    }

    void Remove() { SetFolder(std::string()); }
    void Use(const std::string& folder) { SetFolder(folder); }

    bool IsAttached() {
        std::lock_guard lock(m_);
        return attached_;
    }

    std::string Refusal() {
        std::lock_guard lock(m_);
        return refusal_;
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
    uint64_t Looked() const { return looked_.load(); }

    size_t LookOnce(const std::string& folder) {
        bool exists = false;
        std::string why;
        const int dir = OpenOwnFolder(folder, exists, why);
        if (dir < 0) return 0;
        const std::shared_ptr<const Before> before = Standing(dir);
        Sweep sweep;
        struct stat st {};
        DeviceInfo device;
        {
            std::lock_guard lock(m_);
            device.rows = rows_;
            device.columns = columns_;
        }
        Sample out;
        if (fstat(dir, &st) == 0) Look(dir, st, *before, sweep, 0, device, false, out);
        close(dir);
        return sweep.gone;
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
    static void Read(const std::vector<uint8_t>& print, const DeviceInfo& device, uint64_t seed,
                     bool exact, Sample& out) {
        out.picture = exact ? print : Perturb(print, device.rows, device.columns, seed);
    }

    // Puts the capture's mark into the folder: written under a name no one
    // looks at, locked, then given its name, so a mark is never seen unlocked
    // while its capture waits. The name orders the marks by their beginning.
    static void Claim(int dir, uint64_t id, CaptureState& state) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%020lld-%d-%llu",
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                      static_cast<int>(getpid()), static_cast<unsigned long long>(id));
        const std::string name = std::string(kClaimPrefix) + stamp;
        const std::string draft = ".claiming-" + std::string(stamp);
        const TakeLock held(dir);
        const int marks = OpenMarks(dir, true);
        if (marks < 0) return;
        const int fd =
            openat(marks, draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            close(marks);
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            renameat(marks, draft.c_str(), marks, name.c_str()) != 0) {
            unlinkat(marks, draft.c_str(), 0);
            close(fd);
            close(marks);
            return;
        }
        state.claim = name;
        state.claimFd = fd;
        state.claimDir = marks;
    }

    static void Unclaim(CaptureState& state) {
        if (state.claimFd < 0) return;
        struct stat mine {
        }, there{};
        if (state.claimDir >= 0 && fstat(state.claimFd, &mine) == 0 &&
            fstatat(state.claimDir, state.claim.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            unlinkat(state.claimDir, state.claim.c_str(), 0);
        close(state.claimFd);
        if (state.claimDir >= 0) close(state.claimDir);
        state.claimFd = state.claimDir = -1;
    }

    // Whether no capture that began after this one still waits. A mark whose
    // lock nobody holds is left from a program that ended: it is taken away.
    bool InFront(uint64_t capture) {
        std::string mine;
        int dir;
        {
            std::lock_guard lock(m_);
            if (!attached_) return true;
            auto it = captures_.find(capture);
            if (it != captures_.end()) mine = it->second.claim;
            dir = dup(dir_);
        }
        if (dir < 0) return true;
        const int folder = dir;
        dir = OpenMarks(folder, false);
        close(folder);
        if (dir < 0) return true;
        std::vector<std::string> marks =
            Names(dir, [](const std::string& name) { return name.rfind(kClaimPrefix, 0) == 0; });
        bool front = true;
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            if (*it == mine) break;
            const int fd = OpenEntry(dir, *it);
            if (fd < 0) continue;
            struct stat st {};
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
                if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
                    close(fd);
                    front = false;
                    break;
                }
                unlinkat(dir, it->c_str(), 0);
            }
            close(fd);
        }
        close(dir);
        return front;
    }

    // The touch names of the folder and the clock when a capture begins; one
    // look at most.
    static std::shared_ptr<const Before> Standing(int dir) {
        auto before = std::make_shared<Before>();
        if (DIR* d = OpenStream(dir)) {
            size_t seen = 0;
            while (const dirent* e = readdir(d)) {
                if (++seen > sim::kReaderEntriesPerLook) {
                    before->whole = false;
                    break;
                }
                if (IsTouchName(e->d_name)) before->entries.insert(e->d_ino);
            }
            closedir(d);
        }
        clock_gettime(CLOCK_REALTIME, &before->began);
        PassClockTick(before->began);
        return before;
    }

    // File times are often taken from the coarse clock (a tick of some
    // milliseconds behind the real one), so a print written again just after
    // the capture began could bear a time before it and never be a touch.
    // Waiting for the coarse clock to pass the beginning makes every later
    // change bear a later time. Bounded, for a clock set back meanwhile.
    static void PassClockTick(const timespec& began) {
        for (int i = 0; i < 50; ++i) {
            timespec coarse{};
            clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
            if (Later(coarse, began)) return;
            const timespec step{0, 1000000};
            nanosleep(&step, nullptr);
        }
    }

    // The folder's changes counted so far: the touch names written, moved in
    // or changed since it was attached (each call takes in what the system
    // told meanwhile). Without a watch on the folder, every call is a change.
    uint64_t Changes() {
        std::lock_guard lock(m_);
        if (watch_ < 0) return ++changes_;
        alignas(inotify_event) char buffer[16 * 1024];
        bool changed = false;
        for (;;) {
            const ssize_t n = read(notify_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Marks, the lock and other dot names are no touches.
                if ((e->mask & (IN_Q_OVERFLOW | IN_IGNORED)) ||
                    (e->len > 0 && IsTouchName(e->name)))
                    changed = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if (changed) ++changes_;
        return changes_;
    }

    // A touch image of the folder is one reading: read once, then taken away.
    // Only regular files of this account that came after the capture began
    // are touches; anything else is left as it is.
    bool TakeTouch(uint64_t capture, const DeviceInfo& device, bool exact, Sample& out) {
        int dir;
        std::shared_ptr<const Before> before;
        std::shared_ptr<Sweep> sweep;
        {
            std::lock_guard lock(m_);
            if (!attached_) return false;
            auto it = captures_.find(capture);
            if (it == captures_.end()) return false;
            before = it->second.before;
            sweep = it->second.sweep;
            dir = dup(dir_);
        }
        if (dir < 0) return false;
        const uint64_t changes = Changes();
        struct stat folder {};
        if (fstat(dir, &folder) != 0 ||
            (sweep->idle && sweep->changes == changes && sweep->dev == folder.st_dev &&
             sweep->ino == folder.st_ino)) {
            close(dir);
            return false;
        }
        bool taken = false;
        {
            // Whether it is in front is judged again here, under the lock a newer mark is put in
            // with.
            const TakeLock held(dir);
            if (InFront(capture))
                taken = Look(dir, folder, *before, *sweep, changes, device, exact, out);
        }
        close(dir);
        return taken;
    }

    // One look: on through the folder from where the last look stopped, at
    // most kReaderEntriesPerLook entries, until a touch is taken.
    bool Look(int dir, const struct stat& folder, const Before& before, Sweep& sweep,
              uint64_t changes, const DeviceInfo& device, bool exact, Sample& out) {
        if (!sweep.stream || sweep.dev != folder.st_dev || sweep.ino != folder.st_ino) {
            if (sweep.stream) closedir(sweep.stream);
            sweep.stream = OpenStream(dir);
            if (!sweep.stream) return false;
            sweep.dev = folder.st_dev;
            sweep.ino = folder.st_ino;
            sweep.atStart = true;
        }
        if (sweep.atStart) {
            sweep.atStart = sweep.idle = sweep.waiting = false;
            sweep.changes = changes;
        }
        for (size_t seen = 0; seen < sim::kReaderEntriesPerLook; ++seen) {
            const dirent* e = readdir(sweep.stream);
            looked_.fetch_add(1, std::memory_order_relaxed);
            ++sweep.gone;
            if (!e) {
                rewinddir(sweep.stream);
                sweep.atStart = true;
                sweep.idle = !sweep.waiting;
                return false;
            }
            // What the folder says is no regular file is not looked at further.
            if (!IsTouchName(e->d_name) || (e->d_type != DT_REG && e->d_type != DT_UNKNOWN))
                continue;
            const std::string name = e->d_name;
            const ino_t entry = e->d_ino;
            switch (Examine(dir, name, entry, before, device, exact, out)) {
                case Touch::Taken:
                    return true;
                case Touch::Waiting:
                    sweep.waiting = true;
                    break;
                case Touch::None:
                    break;
            }
        }
        return false;
    }

    enum class Touch { None, Waiting, Taken };

    Touch Examine(int dir, const std::string& name, ino_t entry, const Before& before,
                  const DeviceInfo& device, bool exact, Sample& out) {
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || !before.Came(entry, st) || Taken(IdOf(st)))
            return Touch::None;
        // What is opened is judged again: the name may hold another file by now.
        const int fd = OpenEntry(dir, name);
        if (fd < 0) return Touch::None;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
            !before.Came(entry, st) || Taken(IdOf(st))) {
            close(fd);
            return Touch::None;
        }
        std::vector<uint8_t> bytes, print;
        const bool fits = static_cast<uint64_t>(st.st_size) <= kMaxPgmBytes;
        const bool read =
            fits && ReadBounded(fd, kMaxPgmBytes, static_cast<size_t>(st.st_size), bytes);
        close(fd);
        out = Sample{};
        if (read && ParsePgm(bytes.data(), bytes.size(), device.rows, device.columns, print)) {
            uint64_t serial;
            {
                std::lock_guard lock(m_);
                serial = ++serial_;
            }
            Read(print, device, Mix(static_cast<uint64_t>(st.st_ino)) ^ serial, exact, out);
        } else {
            // Still being written, or not an image at all: only one that has not changed
            // for the whole wait by the clock (file times have whole seconds) is a failed
            // reading.
            if (fits && !UnchangedLongEnough(st)) return Touch::Waiting;
            out.failure = FT_CAPTURE_BAD_SAMPLE;
        }
        Discard(dir, name, st);
        return Touch::Taken;
    }

    // Removes a touch image, when its name still holds the file that was
    // read; one that cannot be removed is remembered instead.
    void Discard(int dir, const std::string& name, const struct stat& read) {
        struct stat now {};
        if (fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != read.st_dev || now.st_ino != read.st_ino)
            return;
        if (unlinkat(dir, name.c_str(), 0) == 0) return;
        std::lock_guard lock(m_);
        taken_.push_back(IdOf(read));
    }

    // Whether the entry st has stood unchanged (same file, size and times) for kUnreadableAfter
    // by the steady clock since it was first seen so.
    bool UnchangedLongEnough(const struct stat& st) {
        const auto now = Now();
        const std::pair<FileId, off_t> state{IdOf(st), st.st_size};
        std::lock_guard lock(m_);
        if (unchanged_.size() > 4096) unchanged_.clear();  // entries long gone
        auto [it, fresh] = unchanged_.try_emplace({st.st_dev, st.st_ino}, state, now);
        if (fresh || it->second.first != state) {
            it->second = {state, now};
            return false;
        }
        if (now - it->second.second < kUnreadableAfter) return false;
        unchanged_.erase(it);
        return true;
    }

    // The reader's own clock: the steady clock, or the time a test holds it at.
    std::chrono::steady_clock::time_point Now() {
        std::lock_guard lock(clockMutex_);
        return held_ ? *held_ : std::chrono::steady_clock::now();
    }

public:
    void HoldClock(bool hold) {
        std::lock_guard lock(clockMutex_);
        if (hold)
            held_ = std::chrono::steady_clock::now();
        else
            held_.reset();
    }
    void AdvanceClock(std::chrono::milliseconds by) {
        std::lock_guard lock(clockMutex_);
        if (held_) *held_ += by;
    }

private:
    bool Taken(const FileId& id) {
        std::lock_guard lock(m_);
        return std::find(taken_.begin(), taken_.end(), id) != taken_.end();
    }

    // The reader is attached while its folder exists and may be used.
    void SetFolder(const std::string& folder) {
        std::unique_lock lock(m_);
        folder_ = folder;
        Follow(lock, true);
    }

    // Brings attached_ in line with the folder and raises the event of a
    // change; a folder that may not be used is named once, with the reason.
    void Follow(std::unique_lock<std::mutex>& lock, bool raise) {
        bool exists = false;
        std::string why;
        const int fd = folder_.empty() ? -1 : OpenOwnFolder(folder_, exists, why);
        if (fd >= 0) {
            struct stat a {
            }, b{};
            if (dir_ >= 0 && fstat(dir_, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino) {
                close(fd);
            } else {
                if (dir_ >= 0) close(dir_);
                dir_ = fd;
                WatchFolder();
            }
        } else if (dir_ >= 0) {
            close(dir_);
            dir_ = -1;
            WatchFolder();
        }
        const std::string refusal = exists && fd < 0 ? folder_ + ": " + why : std::string();
        if (refusal != refusal_) {
            refusal_ = refusal;
            if (!refusal.empty())
                std::fprintf(stderr, "指紋認証機器のフォルダーを使いません（%s）\n",
                             refusal.c_str());
        }
        const bool usable = fd >= 0;
        if (usable == attached_) return;
        attached_ = usable;
        if (!raise) return;
        PnpSink sink = sink_;
        lock.unlock();
        cv_.notify_all();
        if (sink) sink(usable ? FT_PNP_ATTACHED : FT_PNP_REMOVED, kSimIdLow, kSimIdHigh);
        lock.lock();
    }

    // Asks the system to tell the folder's changes (called with m_ held);
    // without that, every look goes through the folder.
    void WatchFolder() {
        ++changes_;
        if (notify_ < 0) notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ < 0) return;
        if (watch_ >= 0) inotify_rm_watch(notify_, watch_);
        watch_ = -1;
        if (dir_ < 0) return;
        // The folder held open, not its name: it may have been swapped since.
        const std::string held = "/proc/self/fd/" + std::to_string(dir_);
        watch_ = inotify_add_watch(
            notify_, held.c_str(),
            IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR);
    }

    void Watch() {
        std::unique_lock lock(m_);
        while (!stop_) {
            Follow(lock, true);
            cv_.wait_for(lock, kWatchInterval, [&] { return stop_; });
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    bool attached_ = false;
    bool stop_ = false;
    std::string folder_;
    int dir_ = -1;  // the folder, held open while attached
    int notify_ = -1;
    int watch_ = -1;        // the system tells the folder's changes on notify_
    uint64_t changes_ = 0;  // the folder's changes counted so far
    std::string refusal_;
    std::deque<Presentation> queue_;
    std::vector<FileId> taken_;
    // Unreadable entries and since when (steady clock) each stood as it is.
    std::map<std::pair<dev_t, ino_t>,
             std::pair<std::pair<FileId, off_t>, std::chrono::steady_clock::time_point>>
        unchanged_;
    std::mutex clockMutex_;
    std::optional<std::chrono::steady_clock::time_point> held_;
    std::map<uint64_t, CaptureState> captures_;
    uint64_t lastCapture_ = 0;
    int rows_ = sim::kDefaultRows;
    int columns_ = sim::kDefaultColumns;
    uint64_t serial_ = 0;
    bool exact_ = false;
    PnpSink sink_;
    std::atomic<uint64_t> asks_{0};
    std::atomic<uint64_t> looked_{0};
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
std::string FolderRefusal() { return Sim().Refusal(); }
void PresentFinger(int fingerId, int quality, int failure) {
    Sim().Present(fingerId, quality, failure);
}
void ClearPresented() { Sim().Clear(); }
int PresentedCount() { return Sim().Count(); }
uint64_t FingerAsks() { return Sim().Asks(); }
uint64_t EntriesLookedAt() { return Sim().Looked(); }
size_t LookThroughFolder(const std::string& folder) { return Sim().LookOnce(folder); }
void SetSensorSize(int rows, int columns) { Sim().SetSize(rows, columns); }
void SetExactImages(bool exact) { Sim().SetExact(exact); }
void ResetSensorSize() { Sim().SetSize(kDefaultRows, kDefaultColumns); }
void HoldReaderClock(bool hold) { Sim().HoldClock(hold); }
void AdvanceReaderClock(std::chrono::milliseconds by) { Sim().AdvanceClock(by); }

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
