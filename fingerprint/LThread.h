#pragma once
// Holds at most one worker thread; closes its handle once the thread has
// ended and its owner noticed (Wait or the destructor).
#include <cstdint>
#include <memory>

class LThread {
public:
    using Routine = uint32_t (*)(void* argument);

    LThread();
    // Waits without a time limit for a held thread.
    virtual ~LThread();
    // Ends the calling thread with exit code 0. Nothing here calls it: the
    // routines return instead.
    virtual void Exit();

    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;

    // False, starting nothing, while a thread is held (even one that ended).
    bool Start(Routine routine, void* argument);
    // Milliseconds; -1 waits without a limit. True when no thread is held
    // afterwards; a time-out keeps the handle.
    bool Wait(int32_t milliseconds);
    bool IsRunning() const { return handle_ != nullptr; }
    uint32_t ThreadId() const { return threadId_; }

    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
    uint32_t threadId_ = 0;
};
