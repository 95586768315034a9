#include "platform/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::string_view kTempTail = ".part";
constexpr size_t kRandomLength = 6;  // mkstemp's XXXXXX

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

WholeFile::WholeFile(std::string finalPath, FileMode mode)
    : final_(std::move(finalPath)), mode_(mode) {}

WholeFile::~WholeFile() { Discard(); }

bool WholeFile::Fail(const char* step) {
    errno_ = errno;
    error_ = std::string(step) + ": " + std::strerror(errno);
    Discard();
    return false;
}

bool WholeFile::Replaced() {
    error_ = "rename: the temporary file was replaced by another";
    // What now has the temporary name is not ours: only our descriptor goes.
    close(fd_);
    fd_ = -1;
    temp_.clear();
    return false;
}

bool WholeFile::Open() {
    Discard();
    error_.clear();
    errno_ = 0;
    const std::string folder = FolderOf(final_);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string tmpl = folder + "/." + NameOf(final_) + "." + std::string(kRandomLength, 'X') +
                           std::string(kTempTail);
        const int fd = mkostemps(tmpl.data(), static_cast<int>(kTempTail.size()), O_CLOEXEC);
        if (fd < 0) {
            errno_ = errno;
            error_ = std::string("create: ") + std::strerror(errno);
            return false;
        }
        // Between creating and locking, a cleaner may have found it unlocked
        // and removed it: then it is made again.
        if (flock(fd, LOCK_EX) == 0 && SameFile(fd, tmpl)) {
            fd_ = fd;
            temp_ = tmpl;
            return true;
        }
        close(fd);
    }
    errno_ = EEXIST;
    error_ = "create: the temporary file kept being removed";
    return false;
}

bool WholeFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("write");
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool WholeFile::Commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("commit");
    }
    // mkstemp made it 0600, right for a private file; a shared one gets the
    // mode an ordinary open would give.
    if (mode_ == FileMode::Shared) {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0666 & ~mask) != 0) return Fail("chmod");
    }
    if (fsync(fd_) != 0) return Fail("fsync");
    // Only what was written through our descriptor gets the final name: a
    // temporary name that now names something else (a link put there) is
    // never renamed into place.
    if (!SameFile(fd_, temp_)) return Replaced();
    if (rename(temp_.c_str(), final_.c_str()) != 0) return Fail("rename");
    if (!SameFile(fd_, final_)) {
        // Swapped between the check and the rename: the final name goes.
        unlink(final_.c_str());
        return Replaced();
    }
    close(fd_);
    fd_ = -1;
    temp_.clear();
    SyncFolder(FolderOf(final_));
    return true;
}

void WholeFile::Discard() {
    if (fd_ < 0) return;
    const int saved = errno;
    // Unlinked while still locked, so no cleaner sees it half-removed.
    unlink(temp_.c_str());
    close(fd_);
    fd_ = -1;
    temp_.clear();
    errno = saved;
}

std::string_view WholeFileFinalName(std::string_view name) {
    // "." + final name + "." + XXXXXX + ".part"
    const size_t tail = 1 + kRandomLength + kTempTail.size();
    if (name.size() < 2 + tail || name[0] != '.') return {};
    if (name.substr(name.size() - kTempTail.size()) != kTempTail) return {};
    if (name[name.size() - tail] != '.') return {};
    for (const char c : name.substr(name.size() - tail + 1, kRandomLength))
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return name.substr(1, name.size() - 1 - tail);
}

int RemoveAbandonedFiles(const std::string& folder,
                         const std::function<bool(std::string_view finalName)>& isFinalName) {
    DIR* d = opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const std::string_view finalName = WholeFileFinalName(name);
        if (finalName.empty() || !isFinalName(finalName)) continue;
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // Only our own regular files, and only when no writer holds them.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path) && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(d);
    return removed;
}

}  // namespace platform
