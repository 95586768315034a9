#pragma once
// The one-user exchange file (".dat"): a header of six 32-bit little-endian
// integers, then length-prefixed CP932 strings, each record the comma text of
// its values in the fixed field order of its kind. Values are UTF-8 here and
// CP932 in the file. Knows nothing of the database.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExclusiveFile.h"
#include "platform/WholeFile.h"

namespace manager {

enum UserDataRecordKind {
    udkUser = 0,
    udkFingerprint = 1,
    udkTrainingGroup = 2,
    udkTrainingGroupDetail = 3,
    udkTrainingHistory = 4,
    udkWriteTestHistory = 5,
};

struct CUserDataHeader {
    int32_t hasPhoto = 0;
    int32_t hasFingerprint = 0;
    int32_t hasGroup = 0;
    int32_t detailCount = 0;
    int32_t trainingHistoryCount = 0;
    int32_t writeTestHistoryCount = 0;
};

// Why the last read of the file side failed.
enum class UserDataReadFault {
    None,
    Missing,   // no such file, or it cannot be opened
    NotFile,   // a named pipe, a device or a folder: never opened
    Held,      // another program (another manager) holds the file
    Short,     // shorter than the header, or a string runs past the end
    NotCp932,  // text that is not Shift_JIS (UTF-8, a byte-order mark, bytes CP932 lacks)
    Damaged,   // a string's length or ending is wrong
};

class CUserDataExchange {
public:
    CUserDataExchange() = default;
    ~CUserDataExchange();
    CUserDataExchange(const CUserDataExchange&) = delete;
    CUserDataExchange& operator=(const CUserDataExchange&) = delete;

    bool OpenWrite(const std::string& path, const CUserDataHeader& header);
    // False for text CP932 cannot hold; nothing is written then.
    bool WriteString(const std::string& text);
    bool WriteRecord(const std::vector<std::string>& values);
    // Writes what is still buffered and puts the file under its name; false
    // when some byte written since OpenWrite did not reach the file.
    bool FinishWrite();
    void CloseWrite();  // FinishWrite without the answer
    // Drops a file not finished: the name keeps what it held before.
    void DiscardWrite();
    bool WriteOpen() const { return write_ != nullptr; }
    // Why the last OpenWrite failed: Held when another program holds the
    // file of that name (it is then left as it is), else Missing.
    UserDataReadFault LastWriteFault() const { return writeFault_; }

    // False for a missing, held or short (under 24 bytes) file.
    bool OpenRead(const std::string& path);
    // False for a length below 1 or beyond the bytes left, a last byte that is
    // not NUL, or bytes that are not CP932; the text is empty then.
    bool ReadString(std::string& text);
    bool ReadRecord(std::vector<std::string>& values);
    void CloseRead();
    UserDataReadFault LastReadFault() const { return fault_; }
    // Why the last open (of either side) failed, in Japanese; "" for a held file.
    const std::string& LastOpenReason() const { return openReason_; }
    // Bytes after the last string read: a file longer than its header says.
    bool ReadAtEnd() const { return read_.IsOpen() && BytesLeft() == 0; }

    const CUserDataHeader& Header() const { return header_; }

    // The field's place in the kind's table; -1 for an unknown name or kind.
    static int FieldIndex(const std::string& name, int kind);
    static int FieldCount(int kind);
    // The name at the place in the kind's table; "" outside it.
    static std::string FieldName(int kind, int index);

private:
    // The fault of an open that failed with error, its reason kept.
    UserDataReadFault OpenFault(const std::string& path, int error);
    bool WriteBytes(size_t count, const void* buffer);
    bool Flush();
    bool ReadBytes(size_t count, void* buffer);
    uint64_t BytesLeft() const { return readSize_ - readPos_; }

    // Both sides go through a buffer: a record is two small parts, and a
    // long history would otherwise cost two system calls per run.
    // Private, and under its name only once whole: it holds a patient's data.
    std::unique_ptr<platform::WholeFile> write_;
    platform::ExclusiveFile replaced_;  // the file of that name, held until it is replaced
    std::string writeBuffer_;
    bool writeFailed_ = false;
    UserDataReadFault writeFault_ = UserDataReadFault::None;
    platform::ExclusiveFile read_;
    std::string readBuffer_;
    size_t readBufferPos_ = 0;
    uint64_t readSize_ = 0;  // the file's length when it was opened
    uint64_t readPos_ = 0;
    CUserDataHeader header_;
    UserDataReadFault fault_ = UserDataReadFault::None;
    std::string openReason_;
};

}  // namespace manager
