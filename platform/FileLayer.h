#pragma once
// The one place the programs open files. Reads follow no link, never wait on
// a pipe or a device, take regular files only, and stop at a size bound per
// kind of file; a file of personal data is read only when it is the
// account's own (or root's). Writes go through WholeFile, which judges the
// whole path of the folder; a file a Qt writer fills by name is checked
// whole before it takes its name.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What is opened, which sets its bound and whether the owner rule holds.
enum class FileKind {
    Settings,      // ini files, index files
    Content,       // content files and reading texts
    Text,          // what Tokedit opens
    Image,         // photos and pictures
    Fingerprint,   // a reader's image
    PersonalData,  // the stand-alone user's files, exchange and tablet files, templates
    Dump,          // a backup's dump
};

struct FileKindRule {
    FileKind Kind;
    const char* Name;  // for tests and logs ("settings")
    uint64_t MaxBytes;
    bool OwnFilesOnly;  // the owner rule of personal data
};
// Every kind, each once.
const std::vector<FileKindRule>& FileKindRules();
const FileKindRule& RuleOf(FileKind kind);

// Failures of the layer that are not an errno.
inline constexpr int kNotRegularFileError = 0x5347;  // a pipe, a device, a folder
inline constexpr int kNotOwnFileError = 0x5348;      // personal data of another account
inline constexpr int kTooLargeError = 0x5349;        // over its kind's bound
inline constexpr int kIncompleteFileError = 0x534A;  // a written file that is not whole

// A file opened for reading through the layer.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False (ErrorNumber says why) for a link, anything but a regular file,
    // one over the kind's bound, or personal data of another account.
    bool Open(const std::string& path, FileKind kind);
    // The rest of the file, at most the kind's bound.
    bool ReadAll(std::string& out);
    void Close();
    int Descriptor() const { return fd_; }
    uint64_t Size() const { return size_; }
    int ErrorNumber() const { return errno_; }

private:
    bool Fail(int error);
    int fd_ = -1;
    int errno_ = 0;
    uint64_t size_ = 0, bound_ = 0;
};

// Opens a file of this account for writing in place (a record file that
// grows): no link followed, regular files only, and only in a folder no
// other account may change along its path (JudgeFolderPath). `flags` may add
// O_APPEND, and O_CREAT to make a missing file (0600). The descriptor, or -1
// with *error (when given) saying why.
int OpenForUpdate(const std::string& path, int flags, int* error = nullptr);
// Writes all of `bytes` into a descriptor of the layer, at `offset` or, when it
// is negative, where the descriptor stands; false with errno set (ENOSPC when
// the disk, or the tests' write limit, is full: what fit stays written).
bool WriteUpdated(int fd, const void* bytes, size_t count, off_t offset = -1);

// The whole of a file read through the layer; on false *error (when given)
// says why (ReadErrorReason).
bool ReadWholeFile(const std::string& path, FileKind kind, std::string& out, int* error = nullptr);

// Why a file could not be read, in Japanese, told as a read ("このファイルを
// 読む権限がありません。").
std::string ReadErrorReason(int error);
// "ファイル「path」を読めません。" and the reason, for a box.
std::string FileNotReadText(const std::string& path, int error);
// "ファイル「path」を保存できませんでした。" and the reason, for a box.
std::string FileNotWrittenText(const std::string& path, int error);

// What a Qt writer (a printer, a PDF or image writer) must have left for
// its file to be whole.
enum class WrittenFormat { Pdf, Png, Jpeg, Bmp };
// The format a file name asks for (by its suffix, any case); false when it
// names none of them.
bool FormatOfName(std::string_view fileName, WrittenFormat& format);
// Whether the file open as fd is a whole file of that format: not empty,
// and for a PDF ending in its trailer (%%EOF), a PNG in its IEND chunk, a
// JPEG in its end mark, a BMP of the size its header states.
bool IsWholeFile(int fd, WrittenFormat format);

}  // namespace platform
