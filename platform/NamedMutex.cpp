#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { Release(); }

std::string NamedMutex::LockDirectory() {
    const char* env = std::getenv("SOLVANE_LOCK_DIR");
    if (env && *env) return env;
    // The login session's own folder: the programs of one account exclude
    // each other, those of another account never meet them.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/solvane";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/solvane-locks-" + std::to_string(getuid());
}

namespace {

// The folder is made for this user alone; one that exists must be a real
// folder of ours that nobody else can write into, or another account could
// take or remove our lock files.
bool MakeOwnFolder(const std::string& dir, std::string& error) {
    if (mkdir(dir.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        error = "cannot create lock directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "lock directory " + dir + " is not a directory";
        return false;
    }
    if (st.st_uid != getuid() || (st.st_mode & 022) != 0) {
        error = "lock directory " + dir + " belongs to another user or is writable by others";
        return false;
    }
    return true;
}

}  // namespace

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
    if (!MakeOwnFolder(dir, lastError_)) return false;
    const std::string path = LockFilePath();
    // flock needs no write access; the file is only ever locked.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lastError_ = "cannot open lock file " + path + ": " + std::strerror(errno);
        return false;
    }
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
