#pragma once
// The file layer's judge for a file another library opens by name.
#include <sys/types.h>

#include <string>

namespace platform {

// A database file a library opens by its name (SQLite, beside its journal),
// judged by the layer first: the folder along its whole path is one no other
// account may change (so the name cannot be made to name another file), the
// entry the account's own regular file, not a link, never a pipe or a device
// (those are not opened at all). SameFile then tells that the name still
// names the judged file once the library has opened it.
class JudgedFile {
public:
    JudgedFile() = default;
    ~JudgedFile();
    JudgedFile(const JudgedFile&) = delete;
    JudgedFile& operator=(const JudgedFile&) = delete;

    // False (ErrorNumber says why; a refused folder is the thread's last).
    bool Open(const std::string& path);
    bool SameFile() const;
    // Drops the descriptor; done before the library takes any lock.
    void Close();
    int ErrorNumber() const { return errno_; }

private:
    int fd_ = -1;
    int errno_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string path_;
};
// Why a judged file was refused, in Japanese, naming what the entry is (a
// named pipe, a device, a folder) or the folder on its path another account
// may change.
std::string JudgedFileReason(const std::string& path, int error);
// Which program holds a lock on the file (from the system's table of
// locks): 「name」（プロセス pid）, or "" when the system does not say.
std::string FileLockHolder(const std::string& path);

}  // namespace platform
