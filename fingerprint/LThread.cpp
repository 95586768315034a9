#include "fingerprint/LThread.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct LThread::Handle {
    pthread_t thread{};
    std::mutex m;
    std::condition_variable cv;
    bool released = false;  // the owner holds the handle: the routine may run
    bool ended = false;
    uint32_t exitCode = 0;
    Routine routine = nullptr;
    void* argument = nullptr;
};

namespace {

// Marks the end also when the routine leaves through Exit (pthread_exit
// unwinds the stack, so this destructor runs).
struct EndMark {
    LThread::Handle* h;
    ~EndMark() {
        std::lock_guard lock(h->m);
        h->ended = true;
        h->cv.notify_all();
    }
};

void* Trampoline(void* p) {
    auto* h = static_cast<LThread::Handle*>(p);
    {
        // Created "suspended": run only once Start has stored the handle.
        std::unique_lock lock(h->m);
        h->cv.wait(lock, [&] { return h->released; });
    }
    EndMark mark{h};
    h->exitCode = h->routine(h->argument);
    return nullptr;
}

}  // namespace

LThread::LThread() = default;

LThread::~LThread() { Wait(-1); }

void LThread::Exit() { pthread_exit(nullptr); }

bool LThread::Start(Routine routine, void* argument) {
    if (handle_ || !routine) return false;
    auto h = std::make_unique<Handle>();
    h->routine = routine;
    h->argument = argument;
    if (pthread_create(&h->thread, nullptr, &Trampoline, h.get()) != 0) return false;
    handle_ = std::move(h);
    threadId_ = static_cast<uint32_t>(handle_->thread);
    {
        std::lock_guard lock(handle_->m);
        handle_->released = true;
    }
    handle_->cv.notify_all();
    return true;
}

bool LThread::Wait(int32_t milliseconds) {
    if (!handle_) return true;
    {
        std::unique_lock lock(handle_->m);
        auto ended = [&] { return handle_->ended; };
        if (milliseconds < 0)
            handle_->cv.wait(lock, ended);
        else if (!handle_->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ended))
            return false;
    }
    pthread_join(handle_->thread, nullptr);
    handle_.reset();
    threadId_ = 0;
    return true;
}
