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

    // The holder listens on a socket beside its lock (FrontRequestPath); an
    // Acquire refused because another process holds the lock knocks on it, so
    // that the running program can come to the front. After such a refusal:
    // whether the holder heard.
    bool HolderKnocked() const { return knocked_; }
    // Told of every holder's listening socket: (fd, true) once it listens,
    // (fd, false) before it is closed; at once of those already listening.
    using FrontListener = void (*)(int fd, bool open);
    static void SetFrontListener(FrontListener listener);

    // After a refusal because another process holds the lock: the program
    // name that holder wrote beside the lock ("" when unknown), so that a
    // program sharing the lock can say which one runs.
    std::string HolderProgram() const;
    // What a holder writes there: its program file's name unless set.
    static void SetProgramName(std::string name);

    const std::string& Name() const { return name_; }
    std::string LockFilePath() const;
    // The socket beside the lock on which its holder hears a refused second
    // start (FrontOnSecondStart, Application.h).
    std::string FrontRequestPath() const;

    static std::string LockDirectory();
    static std::string SanitizeName(const std::string& name);

private:
    std::string name_;
    void Listen();
    bool Knock() const;

    int fd_ = -1;
    int listenFd_ = -1;
    bool knocked_ = false;
    bool heldElsewhere_ = false;
    std::string lastError_;
};

// What a refused start of `self` (its program file's name: "HOLM",
// "ZENTClient") says when another process holds the lock: the lock's own
// sentence, then which program runs (itself, or the other program sharing the
// lock, which is to be closed first). Any other refusal as RefusalText gives it.
std::string SecondStartText(const NamedMutex& mutex, const std::string& self);

}  // namespace platform
