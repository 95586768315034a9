#include "manager/exchange/Userdataexchange.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/CommaText.h"
#include "platform/Cp932.h"
#include "platform/FileLayer.h"
#include "platform/JudgedFile.h"

namespace manager {
namespace {

// Text saved as UTF-8: a byte-order mark, or bytes that are all whole UTF-8
// sequences, kana or kanji among them (three bytes each). Shift_JIS text is
// almost never that: its lead bytes 0x81-0x9F are UTF-8 continuation bytes.
bool LooksLikeUtf8(const std::string& s) {
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) return true;
    bool wide = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80             ? 1
                   : (c & 0xE0) == 0xC0 ? 2
                   : (c & 0xF0) == 0xE0 ? 3
                   : (c & 0xF8) == 0xF0 ? 4
                                        : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        wide = wide || n > 2;
        i += n;
    }
    return wide;
}

struct FieldTable {
    const char* const* names;
    int count;
};

const char* const kUser[] = {
    "LoginID",  "Passwd",     "CardID",       "FamilyNameKana",  "NameKana", "FamilyName",
    "Name",     "Birthday",   "Sex",          "SchoolEducation", "ZipCode",  "PrefectureCD",
    "Address1", "Address2",   "Tel1",         "Tel1Note",        "Tel2",     "Tel2Note",
    "AdminFlg", "TrainerFlg", "DominantHand", "TextFontSize"};
const char* const kFingerprint[] = {"FingerprintData"};
const char* const kGroup[] = {"SortNo", "Name", "Name2", "Note", "Used"};
// LoopCondition before Loop here, after it in the history: as stored files have it.
const char* const kDetail[] = {"TrainingID",   "Kind1",       "Kind2",         "Level",
                               "Speed",        "Count",       "LoopCondition", "Loop",
                               "LevelupLevel", "LevelupSpeed"};
const char* const kHistory[] = {
    "TrainingDate", "TrainingTime",  "HistoryNo",      "TrainingID",     "TrainingSecond",
    "Kind1",        "Kind2",         "Level",          "Speed",          "Count",
    "Loop",         "LoopCondition", "LevelupLevel",   "LevelupSpeed",   "ResultMark",
    "ResultTime",   "ResultAnswer",  "ResultUnAnswer", "ResultNotAnswer"};
const char* const kWriteTest[] = {"WriteTestDate", "No",         "WriteTestID",
                                  "InstitutionID", "ResultMark", "Comment"};

template <size_t N>
constexpr FieldTable Table(const char* const (&names)[N]) {
    return {names, static_cast<int>(N)};
}

const std::array<FieldTable, 6> kTables = {Table(kUser),   Table(kFingerprint), Table(kGroup),
                                           Table(kDetail), Table(kHistory),     Table(kWriteTest)};

void PutInt32(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

constexpr size_t kBufferSize = 1 << 16;

int32_t GetInt32(const unsigned char* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

CUserDataExchange::~CUserDataExchange() {
    CloseWrite();
    CloseRead();
}

UserDataReadFault CUserDataExchange::OpenFault(const std::string& path, int error) {
    // EWOULDBLOCK: another holder has the lock.
    if (error == EWOULDBLOCK) return UserDataReadFault::Held;
    openReason_ = platform::JudgedFileReason(path, error);
    return error == platform::kNotRegularFileError ? UserDataReadFault::NotFile
                                                   : UserDataReadFault::Missing;
}

bool CUserDataExchange::OpenWrite(const std::string& path, const CUserDataHeader& h) {
    CloseWrite();
    writeBuffer_.clear();
    writeFailed_ = false;
    writeFault_ = UserDataReadFault::None;
    // A file of that name being read elsewhere is not replaced.
    openReason_.clear();
    if (std::filesystem::exists(path) && !replaced_.OpenForRead(path)) {
        writeFault_ = OpenFault(path, errno);
        return false;
    }
    write_ = std::make_unique<platform::WholeFile>(path);
    if (!write_->Open()) {
        writeFault_ = UserDataReadFault::Missing;
        DiscardWrite();
        return false;
    }
    unsigned char bytes[24];
    const int32_t values[6] = {h.hasPhoto,    h.hasFingerprint,       h.hasGroup,
                               h.detailCount, h.trainingHistoryCount, h.writeTestHistoryCount};
    for (int i = 0; i < 6; ++i) PutInt32(bytes + 4 * i, values[i]);
    return WriteBytes(sizeof bytes, bytes);
}

bool CUserDataExchange::WriteString(const std::string& text) {
    std::string cp932;
    if (!platform::TryToCp932(text, cp932)) return false;
    // A NUL inside would cut the text on reading: refuse it instead.
    if (cp932.find('\0') != std::string::npos || cp932.size() >= INT32_MAX) return false;
    unsigned char len[4];
    PutInt32(len, static_cast<int32_t>(cp932.size() + 1));
    const bool lenOk = WriteBytes(sizeof len, len);
    const bool textOk = WriteBytes(cp932.size() + 1, cp932.c_str());
    return lenOk && textOk;
}

bool CUserDataExchange::WriteRecord(const std::vector<std::string>& values) {
    // Comma text of the UTF-8 values maps byte for byte onto the CP932 form:
    // separators and quotes are ASCII in both, and never inside a character.
    return WriteString(platform::ToCommaText(values));
}

bool CUserDataExchange::FinishWrite() {
    if (!write_) return false;
    const bool ok = Flush() && write_->Commit();
    write_.reset();
    replaced_.Close();
    return ok;
}

void CUserDataExchange::CloseWrite() { FinishWrite(); }

void CUserDataExchange::DiscardWrite() {
    write_.reset();
    replaced_.Close();
    writeBuffer_.clear();
}

bool CUserDataExchange::OpenRead(const std::string& path) {
    CloseRead();
    // Also when the open fails: no header of an earlier file stays readable.
    header_ = {};
    fault_ = UserDataReadFault::None;
    openReason_.clear();
    if (!read_.OpenForRead(path)) {
        fault_ = OpenFault(path, errno);
        return false;
    }
    readSize_ = read_.BytesLeft();
    unsigned char bytes[24];
    if (!ReadBytes(sizeof bytes, bytes)) {
        fault_ = UserDataReadFault::Short;
        return false;
    }
    // A file an editor saved again as UTF-8 begins with its byte-order mark.
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        fault_ = UserDataReadFault::NotCp932;
        return false;
    }
    header_.hasPhoto = GetInt32(bytes);
    header_.hasFingerprint = GetInt32(bytes + 4);
    header_.hasGroup = GetInt32(bytes + 8);
    header_.detailCount = GetInt32(bytes + 12);
    header_.trainingHistoryCount = GetInt32(bytes + 16);
    header_.writeTestHistoryCount = GetInt32(bytes + 20);
    return true;
}

bool CUserDataExchange::ReadString(std::string& text) {
    text.clear();
    unsigned char len[4];
    auto fail = [&](UserDataReadFault f) {
        fault_ = f;
        return false;
    };
    if (!ReadBytes(sizeof len, len)) return fail(UserDataReadFault::Short);
    const int32_t n = GetInt32(len);
    // Checked against the file before anything is allocated: a damaged
    // length must not ask for gigabytes.
    if (n < 1) return fail(UserDataReadFault::Damaged);
    if (static_cast<uint64_t>(n) > BytesLeft()) return fail(UserDataReadFault::Short);
    std::string bytes(static_cast<size_t>(n), '\0');
    if (!ReadBytes(bytes.size(), bytes.data())) return fail(UserDataReadFault::Short);
    if (bytes.back() != '\0') return fail(UserDataReadFault::Damaged);
    bytes.resize(std::strlen(bytes.c_str()));
    std::string utf8;
    if (LooksLikeUtf8(bytes) || !platform::TryFromCp932(bytes, utf8))
        return fail(UserDataReadFault::NotCp932);
    text = std::move(utf8);
    return true;
}

bool CUserDataExchange::ReadRecord(std::vector<std::string>& values) {
    values.clear();
    std::string text;
    if (!ReadString(text)) return false;
    values = platform::FromCommaText(text);
    return true;
}

void CUserDataExchange::CloseRead() {
    read_.Close();
    readBuffer_.clear();
    readBufferPos_ = 0;
    readSize_ = readPos_ = 0;
}

int CUserDataExchange::FieldIndex(const std::string& name, int kind) {
    if (kind < 0 || kind >= static_cast<int>(kTables.size())) return -1;
    const FieldTable& t = kTables[static_cast<size_t>(kind)];
    for (int i = 0; i < t.count; ++i)
        if (name == t.names[i]) return i;
    return -1;
}

int CUserDataExchange::FieldCount(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kTables.size())) return 0;
    return kTables[static_cast<size_t>(kind)].count;
}

std::string CUserDataExchange::FieldName(int kind, int index) {
    if (index < 0 || index >= FieldCount(kind)) return {};
    return kTables[static_cast<size_t>(kind)].names[index];
}

bool CUserDataExchange::WriteBytes(size_t count, const void* buffer) {
    if (!write_ || writeFailed_) return false;
    writeBuffer_.append(static_cast<const char*>(buffer), count);
    return writeBuffer_.size() < kBufferSize || Flush();
}

bool CUserDataExchange::Flush() {
    // A failed write stays failed: the file lacks bytes from then on.
    if (!writeFailed_ && !writeBuffer_.empty()) writeFailed_ = !write_->Write(writeBuffer_);
    writeBuffer_.clear();
    return !writeFailed_;
}

bool CUserDataExchange::ReadBytes(size_t count, void* buffer) {
    if (!read_.IsOpen() || count > BytesLeft()) return false;
    char* out = static_cast<char*>(buffer);
    while (count > 0) {
        if (readBufferPos_ == readBuffer_.size()) {
            const uint64_t want = std::min<uint64_t>(kBufferSize, BytesLeft());
            readBuffer_.resize(static_cast<size_t>(want));
            readBufferPos_ = 0;
            if (!read_.Read(readBuffer_.data(), readBuffer_.size())) {
                readBuffer_.clear();
                readSize_ = readPos_;  // nothing more can be read
                return false;
            }
        }
        const size_t n = std::min(count, readBuffer_.size() - readBufferPos_);
        std::memcpy(out, readBuffer_.data() + readBufferPos_, n);
        readBufferPos_ += n;
        readPos_ += n;
        out += n;
        count -= n;
    }
    return true;
}

}  // namespace manager
