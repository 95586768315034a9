#include "platform/ExclusiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/FileLayer.h"
#include "platform/SafeFolder.h"

namespace platform {

ExclusiveFile::~ExclusiveFile() { Close(); }

bool ExclusiveFile::Open(const std::string& path, bool write) {
    Close();
    // No O_TRUNC: a file held by someone else must not be emptied before the
    // lock is refused.
    // As every open of the file layer: no link followed, no waiting on a pipe
    // or a device, regular files only.
    const int flags =
        (write ? (O_WRONLY | O_CREAT) : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return false;
    struct stat st {};
    // What it holds is personal data: the account's own file (or root's).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        const int error = errno;
        ::close(fd);
        errno = !S_ISREG(st.st_mode)                         ? kNotRegularFileError
                : st.st_uid != ::geteuid() && st.st_uid != 0 ? kNotOwnFileError
                                                             : error;
        return false;
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 || (write && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;  // EWOULDBLOCK: another holder has it
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    return true;
}

bool ExclusiveFile::OpenForWrite(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (const std::optional<FolderRefusal> r = JudgeFolderPath(folder)) {
        SetLastFolderRefusal(*r);
        errno = kUnsafeFolderError;
        return false;
    }
    return Open(path, true);
}
bool ExclusiveFile::OpenForRead(const std::string& path) { return Open(path, false); }

void ExclusiveFile::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool ExclusiveFile::Write(const void* data, size_t count) {
    if (fd_ < 0) return false;
    return WriteUpdated(fd_, data, count);
}

bool ExclusiveFile::Read(void* data, size_t count) {
    if (fd_ < 0) return false;
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t ExclusiveFile::BytesLeft() const {
    if (fd_ < 0) return 0;
    struct stat st {};
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (::fstat(fd_, &st) != 0 || pos < 0 || st.st_size < pos) return 0;
    return static_cast<uint64_t>(st.st_size - pos);
}

}  // namespace platform
