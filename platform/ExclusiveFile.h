#pragma once
// A file held without sharing (flock, non-blocking): while one holder has it,
// a second open of the same file fails. Reads and writes move exact counts.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Creates or replaces the file (mode 0600: it may hold personal data); refused
    // in a folder another account may change (errno kUnsafeFolderError).
    bool OpenForWrite(const std::string& path);
    // On false, errno tells why (EWOULDBLOCK: another holder has the file).
    bool OpenForRead(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool Write(const void* data, size_t count);
    bool Read(void* data, size_t count);
    // Bytes from the position to the end of the file (0 when closed).
    uint64_t BytesLeft() const;

private:
    bool Open(const std::string& path, bool write);
    int fd_ = -1;
};

}  // namespace platform
