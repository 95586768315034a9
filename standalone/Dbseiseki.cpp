#include "standalone/Dbseiseki.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/FileLayer.h"
#include "platform/Paths.h"
#include "standalone/Dbuser.h"

namespace holm {

namespace {

void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::array<unsigned char, SeisekiRecord::Size> SeisekiRecord::Encode() const {
    std::array<unsigned char, Size> b{};
    Put16(&b[0], Format);
    Put32(&b[2], Time);
    Put16(&b[10], TrainingID);
    b[12] = Kind;
    b[13] = Level;
    b[14] = Speed;
    b[15] = Extra;
    Put16(&b[16], Score);
    Put32(&b[18], ElapsedMs);
    return b;
}

SeisekiRecord SeisekiRecord::Decode(const unsigned char* p) {
    SeisekiRecord r;
    r.Format = Get16(p);
    r.Time = Get32(p + 2);
    r.TrainingID = Get16(p + 10);
    r.Kind = p[12];
    r.Level = p[13];
    r.Speed = p[14];
    r.Extra = p[15];
    r.Score = Get16(p + 16);
    r.ElapsedMs = Get32(p + 18);
    return r;
}

void CDBSeiseki::SetResultPath(int userId, const std::string& userDirectory) {
    char name[32];
    std::snprintf(name, sizeof name, "SE%06d_", userId);
    UserDirectory = userDirectory;
    ResultFilePattern = userDirectory + name;
    // Paths the store could not hold are refused rather than cut.
    if (ResultFilePattern.size() + 8 > MaxPath) {
        UserDirectory.clear();
        ResultFilePattern.clear();
    }
}

bool IsPlausibleRun(const SeisekiRecord& r, uint16_t trainingId) {
    const TrainingBlockTemplate* t = CDBUser::FindTemplate(trainingId);
    // Any time is one a clock may have shown: the date says nothing of damage.
    if (!t || r.Format != 1 || r.TrainingID != trainingId || r.Extra != 0) return false;
    if (r.Kind >= t->Kinds || r.Level >= t->Levels || r.Speed >= t->Speeds) return false;
    // c x 10 for the two figure trainings, a percentage for the others
    const unsigned maxScore = trainingId == 10 || trainingId == 11 ? 1000 : 100;
    constexpr uint32_t Day = 24u * 60 * 60 * 1000;
    return r.Score <= maxScore && r.ElapsedMs <= Day;
}

std::string CDBSeiseki::ResultFilePath(uint16_t trainingId) const {
    if (ResultFilePattern.empty()) return std::string();
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04u.dat", static_cast<unsigned>(trainingId));
    return ResultFilePattern + tail;
}

int CDBSeiseki::AppendResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                             uint8_t level, uint8_t speed, uint8_t extra) {
    if (ResultFilePattern.empty()) return -1;
    SeisekiRecord r;
    r.Time = static_cast<uint32_t>(platform::LocalNow().toSecsSinceEpoch());
    r.TrainingID = trainingId;
    r.Kind = kind;
    r.Level = level;
    r.Speed = speed;
    r.Extra = extra;
    r.Score = score;
    r.ElapsedMs = elapsedMs;
    const auto bytes = r.Encode();

    errno = 0;
    if (!platform::MakeSurePathExists(UserDirectory, platform::FileMode::Private))
        return ErrnoOr(ENOENT);
    const std::string path = ResultFilePath(trainingId);
    // One person's results: readable by the owner only.
    int error = 0;
    const int fd = platform::OpenForUpdate(path, O_CREAT, &error);
    if (fd < 0) return error != 0 ? error : EIO;
    int result = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        result = ErrnoOr(EIO);
    } else {
        // A cut last record (a crash mid-write) would shift every later record.
        // It is completed with 0xFF, which no run holds in its Format,
        // TrainingID, Extra or the high byte of its Score and time: cut before
        // its last field it reads as no run, never as another; cut after, it
        // is whole again. Its bytes stay, and the new record starts on a boundary.
        const off_t cut = st.st_size % SeisekiRecord::Size;
        std::string out(cut != 0 ? static_cast<size_t>(SeisekiRecord::Size - cut) : 0, '\xff');
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!platform::WriteUpdated(fd, out.data(), out.size(), st.st_size)) result = ErrnoOr(EIO);
    }
    if (close(fd) != 0 && result == 0) result = ErrnoOr(EIO);
    return result;
}

int CDBSeiseki::ReadResultRecords(uint16_t trainingId, int first, int count, SeisekiRecord* buffer,
                                  int* total) {
    int dummy = 0;
    if (!total) total = &dummy;
    *total = 0;
    ReadError = 0;
    CutBytes = 0;
    if (ResultFilePattern.empty()) return -1;
    const std::string path = ResultFilePath(trainingId);
    platform::ReadOnlyFile file;
    if (!file.Open(path, platform::FileKind::PersonalData)) {
        // No file is no results yet; one that is there and unreadable is not.
        if (file.ErrorNumber() != ENOENT) ReadError = file.ErrorNumber();
        return 0;
    }
    const int fd = file.Descriptor();
    int result = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ReadError = ErrnoOr(EIO);
    } else if (S_ISDIR(st.st_mode)) {
        ReadError = EISDIR;
    } else {
        const long long records = st.st_size / SeisekiRecord::Size;
        *total = records > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(records);
        CutBytes = static_cast<int>(st.st_size % SeisekiRecord::Size);
        if (count > 0 && first >= 0 && buffer) {
            std::string raw(static_cast<size_t>(count) * SeisekiRecord::Size, '\0');
            size_t got = 0;
            const off_t offset = static_cast<off_t>(first) * SeisekiRecord::Size;
            while (got < raw.size()) {
                const ssize_t n =
                    pread(fd, raw.data() + got, raw.size() - got, offset + static_cast<off_t>(got));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) ReadError = ErrnoOr(EIO);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            result = static_cast<int>(got / SeisekiRecord::Size);
            for (int i = 0; i < result; ++i)
                buffer[i] =
                    SeisekiRecord::Decode(reinterpret_cast<const unsigned char*>(raw.data()) +
                                          static_cast<size_t>(i) * SeisekiRecord::Size);
        }
    }
    return result;
}

int CDBSeiseki::DeleteResultFile(uint16_t trainingId, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    *error = 0;
    if (ResultFilePattern.empty()) return -1;
    // unlink, not remove: a folder in the file's place is not the results, and stays.
    if (unlink(ResultFilePath(trainingId).c_str()) == 0) return 0;
    *error = ErrnoOr(EIO);
    return 1;
}

}  // namespace holm
