#pragma once
// A named lock of one account: flock on a file named after the mutex in the
// user's runtime folder ($XDG_RUNTIME_DIR/solvane, else a 0700 folder of this
// user under the temporary folder; $SOLVANE_LOCK_DIR when set). The kernel
// releases it however the process ends.
#include <string>

namespace platform {

class NamedMutex {
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Acquire();  // false if another process holds it (or the lock file can't be made)
    bool IsHeld() const;
    // After a failed Acquire: true if another process holds the lock, false if
    // the lock directory or file could not be used at all.
    bool HeldElsewhere() const { return heldElsewhere_; }
    const std::string& LastError() const { return lastError_; }
    void Release();

    const std::string& Name() const { return name_; }
    std::string LockFilePath() const;

    static std::string LockDirectory();
    static std::string SanitizeName(const std::string& name);

private:
    std::string name_;
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string lastError_;
};

}  // namespace platform
