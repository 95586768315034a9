#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { Release(); }

std::string NamedMutex::LockDirectory() {
    const char* env = std::getenv("SOLVANE_LOCK_DIR");
    if (env && *env) return env;
    return "/tmp/solvane-locks";
}

std::string NamedMutex::SanitizeName(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        // A leading '.' would make "." or ".." possible; escape it too.
        if (plain && !(c == '.' && out.empty())) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (out.empty()) out = "%00";
    return out;
}

std::string NamedMutex::LockFilePath() const {
    return LockDirectory() + "/" + SanitizeName(name_) + ".lock";
}

bool NamedMutex::Acquire() {
    if (fd_ >= 0) return true;
    heldElsewhere_ = false;
    lastError_.clear();
    const std::string dir = LockDirectory();
    if (mkdir(dir.c_str(), 01777) == 0) {
        chmod(dir.c_str(), 01777);  // umask would narrow it; every user needs it
    } else if (errno != EEXIST) {
        lastError_ = "cannot create lock directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    const std::string path = LockFilePath();
    // flock needs no write access: every user's programs can lock the file,
    // but none can write into another user's.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        lastError_ = "cannot open lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    fchmod(fd,
           0644);  // narrows one left writable by an older version; fails harmlessly if not ours
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        heldElsewhere_ = err == EWOULDBLOCK;
        lastError_ = heldElsewhere_
                         ? "held by another process"
                         : std::string("cannot lock ") + path + ": " + std::strerror(err);
        return false;
    }
    fd_ = fd;
    return true;
}

bool NamedMutex::IsHeld() const { return fd_ >= 0; }

void NamedMutex::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace platform
