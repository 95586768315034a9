#include "platform/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/SafeFolder.h"
#include "platform/WriteLimit.h"

namespace platform {
namespace {

// Bytes the tests' full disk still takes; negative: no limit.
std::atomic<int64_t> writeLimit{-1};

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

std::string AccountName(uid_t uid) {
    if (const passwd* pw = getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
    return "uid " + std::to_string(uid);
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
    error_ = std::string(step) + FileErrorReason(errno_);
    Discard();
    return false;
}

bool WholeFile::Replaced() {
    errno_ = EEXIST;
    error_ = "書きかけのファイルが別のものに入れ替えられました。";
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
    // A file goes only where no other account can move it away or put its
    // own in its place, shared or private alike.
    if (const std::optional<FolderRefusal> r = JudgeFolderPath(folder)) {
        SetLastFolderRefusal(*r);
        errno_ = kUnsafeFolderError;
        error_ = FileErrorReason(errno_);
        return false;
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string tmpl = folder + "/." + NameOf(final_) + "." + std::string(kRandomLength, 'X') +
                           std::string(kTempTail);
        const int fd = mkostemps(tmpl.data(), static_cast<int>(kTempTail.size()), O_CLOEXEC);
        if (fd < 0) {
            errno_ = errno;
            error_ = "一時ファイルを作れません: " + FileErrorReason(errno_);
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
    error_ = "一時ファイルが作るたびに消されました。";
    return false;
}

void SetWriteLimitForTests(std::optional<uint64_t> bytes) {
    writeLimit = bytes ? static_cast<int64_t>(*bytes) : -1;
}

size_t GrantWrite(size_t wanted) {
    int64_t left = writeLimit.load();
    for (;;) {
        if (left < 0) return wanted;
        const int64_t granted = std::min<int64_t>(left, static_cast<int64_t>(wanted));
        if (writeLimit.compare_exchange_weak(left, left - granted))
            return static_cast<size_t>(granted);
    }
}

bool CutToWriteLimit(int fd) {
    struct stat st {};
    if (writeLimit.load() < 0 || fstat(fd, &st) != 0) return false;
    const size_t size = static_cast<size_t>(st.st_size);
    const size_t kept = GrantWrite(size);
    return kept < size && ftruncate(fd, static_cast<off_t>(kept)) == 0;
}

bool WholeFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("書き込めません: ");
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const size_t granted = GrantWrite(left);
        if (granted == 0) {
            errno = ENOSPC;
            return Fail("書き込めません: ");
        }
        const ssize_t n = write(fd_, p, granted);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("書き込めません: ");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool WholeFile::Commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("書き込めません: ");
    }
    // mkstemp made it 0600, right for a private file; a shared one gets the
    // mode an ordinary open would give.
    if (mode_ == FileMode::Shared) {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0666 & ~mask) != 0) return Fail("ファイルの権限を設定できません: ");
    }
    if (fsync(fd_) != 0) return Fail("ディスクに書き出せません: ");
    // Only what was written through our descriptor gets the final name: a
    // temporary name that now names something else (a link put there) is
    // never renamed into place.
    if (!SameFile(fd_, temp_)) return Replaced();
    if (neverReplace_) {
        if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE) == 0)
            return Committed();
        if (errno != EEXIST) return Fail("名前を付けられません: ");
        if (next_ && TakeNextFreeName()) return Committed();
        errno = EEXIST;
        return Fail("名前を付けられません: ");
    }
    struct stat existing {};
    // A name another account holds is not ours to replace, even where we may.
    if (next_ && lstat(final_.c_str(), &existing) == 0 && existing.st_uid != geteuid())
        return TakeNextFreeName() ? Committed() : Fail("名前を付けられません: ");
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
        const int err = errno;
        struct stat held {};
        // In a sticky folder a name another account holds cannot be replaced.
        if ((err == EPERM || err == EACCES) && lstat(final_.c_str(), &held) == 0 &&
            held.st_uid != geteuid()) {
            if (next_ && TakeNextFreeName()) return Committed();
            errno_ = EEXIST;
            error_ = "同じ名前のファイル「" + final_ + "」が別のアカウント「" +
                     AccountName(held.st_uid) + "」のもので、置き換えられません。";
            Discard();
            return false;
        }
        errno = err;
        return Fail("名前を付けられません: ");
    }
    return Committed();
}

bool WholeFile::CommitWritten(WrittenFormat format, bool writerOk) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("書き込めません: ");
    }
    // What a writer that opened the file by name left: its own status, then
    // the file itself, through our descriptor (a name swapped meanwhile is
    // caught by Commit).
    const bool cut = CutToWriteLimit(fd_);
    if (!writerOk || !IsWholeFile(fd_, format)) {
        struct statvfs vfs {};
        // A full disk is the common cause, and the writer does not say it.
        errno =
            cut || (fstatvfs(fd_, &vfs) == 0 && vfs.f_bavail == 0) ? ENOSPC : kIncompleteFileError;
        return Fail("最後まで書き込めませんでした: ");
    }
    return Commit();
}

bool WholeFile::Committed() {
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

bool WholeFile::TakeNextFreeName() {
    std::string name = final_;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = next_(name);
        if (name.empty()) return false;
        // Never over a file of that name, whoever holds it.
        if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            final_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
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

bool RemoveFileName(const std::string& path, int* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = errno;
    return false;
}

std::string KeepAside(const std::string& path, const std::string& suffix, int* error) {
    for (int n = 1; n < 100; ++n) {
        const std::string aside = path + "." + suffix + (n == 1 ? "" : "-" + std::to_string(n));
        // RENAME_NOREPLACE: a name taken meanwhile is never overwritten.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) break;
    }
    if (error) *error = errno;
    return {};
}

}  // namespace platform
