#pragma once
// A named lock of one account: flock on a file named after the mutex in a
// folder only this account can make: the runtime folder
// ($XDG_RUNTIME_DIR/solvane), else the account's state folder
// ($XDG_STATE_HOME/solvane/locks, else ~/.local/state/solvane/locks);
// $SOLVANE_LOCK_DIR when set. The kernel releases it however the process ends.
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
    // Why the lock folder or file could not be used (Japanese, naming it).
    const std::string& LastError() const { return lastError_; }
    // What a program that may not start says after a failed Acquire: a second
    // start, or the folder that cannot be used and why.
    std::string RefusalText() const;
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
