#pragma once
// Helpers of the fingerprint tests: a recording listener and a temp folder.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fingerprint/IFingrel.h"

namespace fingertest {

struct Event {
    Event() = default;
    Event(std::string k, int32_t a_ = 0, int32_t b_ = 0, int32_t c_ = 0,
          std::vector<uint8_t> d = {})
        : kind(std::move(k)), a(a_), b(b_), c(c_), data(std::move(d)) {}
    std::string kind;  // "place", "ui4", "image", "ui6", "sample", "enrol", "verify", "attached",
                       // "detached"
    int32_t a = 0, b = 0, c = 0;
    std::vector<uint8_t> data;
};

class RecordingListener : public IFingrelListener {
public:
    void OnPlaceFinger() override { Add({"place"}); }
    void OnUiMessage4() override { Add({"ui4"}); }
    void OnImageReady() override { Add({"image"}); }
    void OnUiMessage6(int32_t arg) override { Add({"ui6", arg}); }
    void OnSampleCaptured(int32_t quality, int32_t count) override {
        Add({"sample", quality, count});
    }
    void OnEnrolResult(int32_t result, const uint8_t* t, int32_t len) override {
        Add({"enrol", result, len, 0, std::vector<uint8_t>(t, t + (t && len > 0 ? len : 0))});
    }
    void OnVerifyResult(int32_t r1, int32_t r2, int32_t r3, const uint8_t* f,
                        int32_t len) override {
        Event e{"verify", r1, r2, r3, std::vector<uint8_t>(f, f + (f && len > 0 ? len : 0))};
        Add(std::move(e));
    }
    void OnDeviceAttached() override { Add({"attached"}); }
    void OnDeviceDetached() override { Add({"detached"}); }

    // Waits (bounded) until an event of that kind has arrived; returns it.
    bool WaitFor(const std::string& kind, Event* out = nullptr, int nth = 1) {
        std::unique_lock lock(m_);
        const bool ok =
            cv_.wait_for(lock, std::chrono::seconds(20), [&] { return CountLocked(kind) >= nth; });
        if (ok && out) {
            int seen = 0;
            for (const auto& e : events_)
                if (e.kind == kind && ++seen == nth) *out = e;
        }
        return ok;
    }
    int Count(const std::string& kind) {
        std::lock_guard lock(m_);
        return CountLocked(kind);
    }
    size_t Total() {
        std::lock_guard lock(m_);
        return events_.size();
    }
    std::vector<Event> Events() {
        std::lock_guard lock(m_);
        return events_;
    }
    void Clear() {
        std::lock_guard lock(m_);
        events_.clear();
    }

private:
    void Add(Event e) {
        {
            std::lock_guard lock(m_);
            events_.push_back(std::move(e));
        }
        cv_.notify_all();
    }
    int CountLocked(const std::string& kind) const {
        int n = 0;
        for (const auto& e : events_) n += e.kind == kind;
        return n;
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fingertest.XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace fingertest
