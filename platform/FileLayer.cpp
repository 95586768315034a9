/*
 * Opens files by descriptor, checks what was really opened, and reads or writes them within
 * limits. Reading goes through ReadOnlyFile, whose Open applies the rule of the file's kind before
 * ReadAll takes the bytes; ReadWholeFile does both. Writing goes through OpenForUpdate, which
 * judges the folder first, and then WriteUpdated. JudgedFile keeps a descriptor and the file's
 * identity so that a later replacement can be noticed. Failures travel as errno values mixed with
 * the layer's own codes, which the reason functions turn into sentences.
 */
#include "platform/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/JudgedFile.h"
#include "platform/Paths.h"
#include "platform/SafeFolder.h"
#include "platform/WriteLimit.h"

namespace platform {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Columns are the kind, its name, the largest size in bytes and whether the file must belong to
// the account or root. The fingerprint limit is 16777216 + 65536 = 16842752 bytes. The dump limit
// is 1 TiB, and its 1 is 64 bits wide because shifting an int by 40 is undefined.
const std::vector<FileKindRule> kRules = {
    {FileKind::Settings, "settings", 4 * kMiB, false},
    {FileKind::Content, "content", 64 * kMiB, false},
    {FileKind::Text, "text", 64 * kMiB, false},
    {FileKind::Image, "image", 64 * kMiB, false},
    // 4096 pixels a side at a byte each, and the header.
    {FileKind::Fingerprint, "fingerprint", 4096 * 4096 + 64 * 1024, true},
    {FileKind::PersonalData, "personal data", 1024 * kMiB, true},
    {FileKind::Dump, "dump", uint64_t{1} << 40, true},
};

// The size test comes first: without it the subtraction would wrap for input shorter than the
// tail.
bool EndsWith(std::string_view bytes, std::string_view tail) {
    return bytes.size() >= tail.size() && bytes.substr(bytes.size() - tail.size()) == tail;
}

// Size 100 and count 12 read from offset 88; a file of 10 bytes asked for 32 is read whole from 0.
// A failed or short read gives an empty string, which fails the EndsWith tests. pread leaves the
// descriptor's position alone.
std::string ReadTail(int fd, uint64_t size, size_t count) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, count));
    std::string tail(n, '\0');
    const ssize_t got = pread(fd, tail.data(), n, static_cast<off_t>(size - n));
    if (got != static_cast<ssize_t>(n)) return {};
    return tail;
}

}  // namespace

const std::vector<FileKindRule>& FileKindRules() { return kRules; }

// A kind without a row gets the first one, so the order of kRules matters: Settings, with the
// smallest size limit, has to stay in front.
const FileKindRule& RuleOf(FileKind kind) {
    for (const FileKindRule& r : kRules)
        if (r.Kind == kind) return r;
    return kRules.front();
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

// Resetting fd_ makes a second call harmless, which matters because Open, Fail and the destructor
// all close.
void ReadOnlyFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

// The number arrives by value, before Close can overwrite errno, and is stored afterwards in both
// places. Always returns false, so callers can write return Fail(...).
bool ReadOnlyFile::Fail(int error) {
    Close();
    errno_ = error;
    errno = error;
    return false;
}

// The checks use fstat on the open descriptor and not the path, so they hold for the very file
// that will be read even if the name is changed meanwhile.
bool ReadOnlyFile::Open(const std::string& path, FileKind kind) {
    Close();
    errno_ = 0;
    const FileKindRule& rule = RuleOf(kind);
    // Non-blocking, so that a named pipe or a device in the file's place
    // cannot hold the program; cleared once it is known to be a file.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link in the file's place: O_NOFOLLOW says ELOOP.
        return Fail(errno);
    }
    // Stored before the checks so that Fail closes it on each path below.
    fd_ = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) return Fail(errno);
    // Opening a folder read-only succeeds on Linux, so it has to be recognised here to get its own
    // message.
    if (!S_ISREG(st.st_mode)) return Fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFileError);
    if (rule.OwnFilesOnly && st.st_uid != geteuid() && st.st_uid != 0)
        return Fail(kNotOwnFileError);
    if (static_cast<uint64_t>(st.st_size) > rule.MaxBytes) return Fail(kTooLargeError);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
    size_ = static_cast<uint64_t>(st.st_size);
    bound_ = rule.MaxBytes;
    return true;
}

// Reads from the current position to the end, so a second call on the same open file yields an
// empty string. On failure the file is closed and `out` may hold the part read so far.
bool ReadOnlyFile::ReadAll(std::string& out) {
    if (fd_ < 0) return Fail(EBADF);
    out.clear();
    // Only a hint for memory: files under /proc state size 0 and still have content, so the loop
    // runs until read returns 0.
    out.reserve(static_cast<size_t>(size_));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (n == 0) return true;
        // A file that grows past its bound while read is refused too.
        if (out.size() + static_cast<uint64_t>(n) > bound_) return Fail(kTooLargeError);
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Writes all of `count` or returns false with errno set; part of the data may be in the file by
// then. A negative offset writes at the descriptor's position, any other at that offset. If 4 of
// 10 bytes go out at offset 100, the next round writes 6 at 104.
bool WriteUpdated(int fd, const void* bytes, size_t count, off_t offset) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        // The grant may be smaller than the request, so it is asked again each round; zero is
        // reported as a full disk.
        const size_t granted = GrantWrite(count);
        if (granted == 0) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t n = offset < 0 ? write(fd, p, granted) : pwrite(fd, p, granted, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied; the caller would otherwise
            // report a stale reason.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

// Returns a descriptor the caller must close, or -1 with the reason in *error, which may be null.
// Of the flags only O_APPEND and O_CREAT get through; O_TRUNC is dropped, so opening never empties
// a file.
int OpenForUpdate(const std::string& path, int flags, int* error) {
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    // "a/b" is judged in "a", "/b" in "/", and a bare "b" in the current folder.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    // Judged before open, so that with O_CREAT no file is left behind in a refused folder. The
    // details are stored for JudgedFileReason, since the error number alone cannot carry them.
    if (const std::optional<FolderRefusal> r = JudgeFolderPath(folder)) {
        SetLastFolderRefusal(*r);
        err = kUnsafeFolderError;
        return -1;
    }
    const int fd = open(
        path.c_str(),
        O_WRONLY | (flags & (O_APPEND | O_CREAT)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
        0600);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st {};
    const int now = fcntl(fd, F_GETFL);
    // Ownership is stricter than for reading: a file of root's is refused too unless the program
    // runs as root. O_NONBLOCK is cleared last, once the file is known to be a regular one.
    if (fstat(fd, &st) != 0 || now < 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = kNotRegularFileError;
    else if (st.st_uid != geteuid())
        err = kNotOwnFileError;
    else if (fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0)
        err = errno;
    if (err == 0) return fd;
    close(fd);
    return -1;
}

JudgedFile::~JudgedFile() { Close(); }

void JudgedFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

// Tries to open for writing and falls back to reading only when the permission or the mount
// forbids writing; other refusals, such as an unsafe folder, are final. On success the descriptor
// stays open for SameFile.
bool JudgedFile::Open(const std::string& path) {
    Close();
    path_ = path;
    errno_ = 0;
    // A pipe or a device is never opened (an open may wait or act on it).
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) {
        errno_ = errno;
        return false;
    }
    if (S_ISLNK(entry.st_mode)) {
        errno_ = ELOOP;
        return false;
    }
    if (!S_ISREG(entry.st_mode)) {
        errno_ = S_ISDIR(entry.st_mode) ? EISDIR : kNotRegularFileError;
        return false;
    }
    // Flags 0 mean neither create nor append: a file removed since the lstat gives an error
    // instead of a new empty file.
    fd_ = OpenForUpdate(path, 0, &errno_);
    if (fd_ < 0 && (errno_ == EACCES || errno_ == EPERM || errno_ == EROFS)) {
        // A file the account may only read (its mode, immutable, a read-only mount) is judged
        // read-only: the library then says it cannot write it, as the file is.
        fd_ = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat own {};
        // This path does not go through OpenForUpdate, so the regular-file and owner checks are
        // repeated on the new descriptor.
        if (fd_ >= 0 &&
            (fstat(fd_, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != geteuid())) {
            errno_ = S_ISREG(own.st_mode) ? kNotOwnFileError : kNotRegularFileError;
            Close();
            return false;
        }
        if (fd_ < 0) errno_ = errno;
    }
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        errno_ = errno;
        Close();
        return false;
    }
    // Device and inode together identify the file. While fd_ is open the inode cannot be freed and
    // given to another file, so a match in SameFile is reliable.
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

// True while the path still names the file that was opened. One renamed over it has another inode
// and gives false, as do a link, a removed entry and a closed object.
bool JudgedFile::SameFile() const {
    struct stat st {};
    return fd_ >= 0 && lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev_ &&
           st.st_ino == ino_;
}

// The code for a non-regular file does not say what was found, so the path is looked at again. If
// it is gone or has changed by then, the general sentence is used.
std::string JudgedFileReason(const std::string& path, int error) {
    if (error == kUnsafeFolderError) return LastFolderRefusal().Text();
    if (error == kNotRegularFileError) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISFIFO(st.st_mode))
                return "普通のファイルではなく、名前付きパイプ（FIFO）です。開かずにおきます。";
            if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
                return "普通のファイルではなく、装置（デバイス）です。開かずにおきます。";
            if (S_ISSOCK(st.st_mode))
                return "普通のファイルではなく、ソケットです。開かずにおきます。";
        }
    }
    return ReadErrorReason(error);
}

// Returns the first other process listed with a lock on the file, as name and process number. An
// empty result means that none was found or that the list could not be read, so it does not prove
// the file is free.
std::string FileLockHolder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    std::string locks;
    if (!ReadWholeFile("/proc/locks", FileKind::Settings, locks)) return {};
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the device as major:minor in hex.
    char dev[64];
    // Must match the kernel's spelling exactly: major and minor as two hex digits, the inode in
    // decimal. Major 8, minor 1, inode 5678 give "08:01:5678".
    std::snprintf(dev, sizeof dev, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    size_t at = 0;
    while (at < locks.size()) {
        size_t end = locks.find('\n', at);
        if (end == std::string::npos) end = locks.size();
        const std::string line = locks.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> f;
        // Splits at blanks and drops empty words, as the columns are padded. In the sample line
        // f[1] is "POSIX", f[4] the process number and f[5] the device.
        for (size_t i = 0; i < line.size();) {
            const size_t j = line.find_first_of(" \t", i);
            const std::string w = line.substr(i, j == std::string::npos ? j : j - i);
            if (!w.empty()) f.push_back(w);
            if (j == std::string::npos) break;
            i = j + 1;
        }
        // A blocked waiter's line begins with "->" and is not the holder.
        if (f.size() < 6 || f[1] == "->" || f[5] != dev) continue;
        // Locks owned by an open file description are listed with -1, which names no process; the
        // digit test skips them and keeps the /proc path below well formed.
        const std::string pid = f[4];
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == std::to_string(getpid())) continue;
        std::string name;
        // The result is ignored on purpose: the process may have ended, and then only its number
        // is shown.
        ReadWholeFile("/proc/" + pid + "/comm", FileKind::Settings, name);
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        return (name.empty() ? std::string() : "「" + name + "」") + "（プロセス " + pid + "）";
    }
    return {};
}

// `error` may be null. When Open fails `out` is untouched; when ReadAll fails it may hold a part,
// so use it only on true.
bool ReadWholeFile(const std::string& path, FileKind kind, std::string& out, int* error) {
    ReadOnlyFile f;
    const bool ok = f.Open(path, kind) && f.ReadAll(out);
    if (error) *error = ok ? 0 : f.ErrorNumber();
    return ok;
}

// The layer's own codes share this switch with errno values, so they must differ from them. Codes
// not listed here go to the general FileErrorReason.
std::string ReadErrorReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "このファイルを読む権限がありません。";
        case ENOENT:
            return "ファイルが見つかりません。";
        case ENOTDIR:
            return "フォルダーが見つかりません。";
        case ELOOP:
            return "シンボリックリンクです。リンクの先は読みません。";
        case EISDIR:
            return "フォルダーです。";
        case kNotRegularFileError:
            return "普通のファイルではありません（名前付きパイプや装置は読みません）。";
        case kNotOwnFileError:
            return "別のアカウントのファイルです。個人の情報は自分のファイルからだけ読みます。";
        case kTooLargeError:
            return "ファイルが大きすぎます。";
        case EIO:
            return "装置の読み取りに失敗しました。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        default:
            return FileErrorReason(error);
    }
}

std::string FileNotReadText(const std::string& path, int error) {
    return "ファイル「" + path + "」を読めません。\n理由: " + ReadErrorReason(error);
}

// Uses FileErrorReason directly, because several sentences of ReadErrorReason speak of reading.
std::string FileNotWrittenText(const std::string& path, int error) {
    return "ファイル「" + path + "」を保存できませんでした。\n理由: " + FileErrorReason(error);
}

// "scan.JPG" gives Jpeg; "scan" and "a.pdf/scan" give false, as the last dot is missing or belongs
// to a folder. On false `format` is left as it was. Only ASCII letters are lowered, whatever the
// locale.
bool FormatOfName(std::string_view name, WrittenFormat& format) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return false;
    std::string suffix(name.substr(dot + 1));
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (suffix == "pdf")
        format = WrittenFormat::Pdf;
    else if (suffix == "png")
        format = WrittenFormat::Png;
    else if (suffix == "jpg" || suffix == "jpeg")
        format = WrittenFormat::Jpeg;
    else if (suffix == "bmp")
        format = WrittenFormat::Bmp;
    else
        return false;
    return true;
}

// Looks for the mark each format has at its end, or for BMP the stated size, so a file cut short
// is noticed without decoding it. The content between is not checked. The descriptor must be
// readable, and its position does not move.
bool IsWholeFile(int fd, WrittenFormat format) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    switch (format) {
        case WrittenFormat::Pdf: {
            // The trailer ends with %%EOF and at most a line end after it.
            std::string tail = ReadTail(fd, size, 32);
            while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' ||
                                     tail.back() == ' ' || tail.back() == '\0'))
                tail.pop_back();
            char head[5];
            return EndsWith(tail, "%%EOF") && pread(fd, head, sizeof head, 0) == sizeof head &&
                   std::memcmp(head, "%PDF-", sizeof head) == 0;
        }
        case WrittenFormat::Png:
            // The least size is 8 bytes of signature and 12 of the closing chunk. The length 12 is
            // given explicitly because the literal starts with zero bytes and would otherwise
            // count as empty.
            return size >= 8 + 12 && EndsWith(ReadTail(fd, size, 12),
                                              std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
        case WrittenFormat::Jpeg:
            return size >= 4 && EndsWith(ReadTail(fd, size, 2), "\xFF\xD9");
        case WrittenFormat::Bmp: {
            char header[6];
            if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
                header[0] != 'B' || header[1] != 'M')
                return false;
            // The size is at offset 2, which is not aligned for a 32-bit read, so it is copied
            // out. It must equal the real size, so both a cut file and one with bytes added fail.
            uint32_t stated = 0;
            std::memcpy(&stated, header + 2, 4);  // little-endian, as the machine
            return stated == size;
        }
    }
    return false;
}

}  // namespace platform
