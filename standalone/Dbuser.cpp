/*
 * Keeps the user's profile as one binary image: a 1028-byte header, then the training blocks in
 * table order. The constructor fills both with defaults, OpenUser copies over them what the file
 * holds, the setters change the header in memory, and SaveUser writes the image back. OpenUser
 * comes first: it sets UserID, without which SaveUser refuses, and gives CDBSeiseki its results
 * path. A damaged file still makes OpenUser return 0; State, Problem and Cut tell what was found.
 */
#include "standalone/Dbuser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/FileLayer.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

namespace holm {

// Order and numbers fix the file's layout: the block sizes add up to 1835, which with the header
// gives UserFileSize. Changing a row changes its block's head, so OpenUser no longer matches the
// block an earlier save stored. IsPlausibleRun takes its limits from here too.
const TrainingBlockTemplate TrainingBlockTemplates[TrainingBlockCount] = {
    {1, "Click123", 1, 10, 1, 1},           {2, "MaruKazoe", 1, 10, 10, 1},
    {4, "Calc3Taku", 7, 20, 1, 1},          {5, "CalcAnzan", 7, 20, 1, 1},
    {6, "Calc100Masu", 8, 5, 10, 1},        {7, "NezumiDoko", 2, 10, 1, 1},
    {8, "ZukeiPos", 1, 16, 6, 1},           {9, "ZukeiJun", 1, 10, 10, 1},
    {10, "OnajiZukei", 1, 20, 1, 1},        {11, "ZukeiNext", 1, 10, 1, 1},
    {16, "ClickAiueo", 1, 2, 1, 1},         {17, "MojiNarabikaeLow", 1, 5, 1, 1},
    {18, "MojiNarabikaeHigh", 1, 5, 10, 1}, {19, "KanaHiroi", 6, 4, 10, 1},
};

namespace {

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

std::string WithSlash(std::string dir) {
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

uint16_t TrainingBlock::TrainingID() const { return Get16(Bytes.data()); }
uint16_t TrainingBlock::Size() const { return Get16(Bytes.data() + 2); }

// OpenUser compares the 8 bytes set here; the body stays zero. Row 19 gives 6 x (4 x 10 x 1 + 10)
// + 8 = 308 bytes.
std::unique_ptr<TrainingBlock> NewTrainingBlock(const TrainingBlockTemplate& t) {
    auto b = std::make_unique<TrainingBlock>();
    b->Bytes.assign(t.Size(), 0);
    Put16(&b->Bytes[0], t.TrainingID);
    Put16(&b->Bytes[2], t.Size());
    b->Bytes[4] = t.Kinds;
    b->Bytes[5] = t.Levels;
    b->Bytes[6] = t.Speeds;
    b->Bytes[7] = t.CellWidth;
    return b;
}

CDBUser::CDBUser(std::string baseDirectory)
    : ProgramDirectory(WithSlash(std::move(baseDirectory))) {
    ResetHeader();
    for (int i = 0; i < TrainingBlockCount; ++i)
        Blocks[i] = NewTrainingBlock(TrainingBlockTemplates[i]);
}

CDBUser::~CDBUser() = default;

void CDBUser::ResetHeader() {
    Header.fill(0);
    Put16(&Header[0], 1);
    Put16(&Header[1026], TrainingBlockCount);
}

int16_t CDBUser::BirthYear() const { return static_cast<int16_t>(Get16(&Header[44])); }

void CDBUser::SetBirthday(int16_t year, uint8_t month, uint8_t day) {
    Put16(&Header[44], static_cast<uint16_t>(year));
    Header[46] = month;
    Header[47] = day;
}

void CDBUser::SetSex(uint8_t sex) { Header[48] = sex; }

// User 999999 gets data/999999/US999999.dat. After a failure the callers read errno, and an empty
// UserDirectory makes them name ProgramDirectory instead.
bool CDBUser::BuildUserDirectory() {
    char dir[32];
    char file[32];
    std::snprintf(dir, sizeof dir, "data/%06d/", UserID);
    std::snprintf(file, sizeof file, "US%06d.dat", UserID);
    UserDirectory = ProgramDirectory + dir;
    UserFilePath = UserDirectory + file;
    // Too long for the store's paths: refused, never cut.
    if (UserFilePath.size() > MaxPath) {
        UserDirectory.clear();
        UserFilePath.clear();
        errno = ENAMETOOLONG;
        return false;
    }
    // Keeps an older errno from being reported as the reason; the callers turn 0 into ENOENT.
    errno = 0;
    // Personal data: the folders 0700, the files 0600.
    return platform::MakeSurePathExists(UserDirectory, platform::FileMode::Private);
}

int CDBUser::Failed(int error, const std::string& path, FileUse use) {
    FailedPath = path;
    FailedUse = use;
    return error;
}

int CDBUser::OpenUser(int userId) {
    UserID = userId;
    State = FileState::NotOpened;
    Problem.clear();
    Cut = false;
    FailedPath.clear();
    if (!BuildUserDirectory())
        return Failed(errno != 0 ? errno : ENOENT,
                      UserDirectory.empty() ? ProgramDirectory : UserDirectory, FileUse::Write);
    // CDBSeiseki has its own UserDirectory, hidden by the one here, so it must be handed the path.
    SetResultPath(UserID, UserDirectory);

    std::string bytes;
    int result = 0;
    // The user's own file only: no link followed, no pipe waited on.
    if (!platform::ReadWholeFile(UserFilePath, platform::FileKind::PersonalData, bytes, &result)) {
        // Only a missing file is made anew; one we may not read is left alone.
        if (result != ENOENT) return Failed(result, UserFilePath, FileUse::Read);
        // State is still NotOpened, so SaveUser keeps no damaged copy and just writes the header
        // and blocks in memory.
        const int r = SaveUser();
        if (r == 0) State = FileState::Created;
        return r;
    }
    // A folder in the file's place is refused by the layer as no regular file.
    if (result != 0) return Failed(result, UserFilePath, FileUse::Read);

    State = FileState::Read;
    std::array<unsigned char, HeaderSize> head{};
    // Preset so that an empty file counts as cut short, not as another format; missing header
    // bytes read as zero.
    Put16(&head[0], 1);
    const size_t headBytes = std::min(bytes.size(), static_cast<size_t>(HeaderSize));
    std::memcpy(head.data(), bytes.data(), headBytes);
    if (headBytes < static_cast<size_t>(HeaderSize)) {
        State = FileState::Damaged;
        Problem = "ファイルが短すぎます";
        Cut = true;
    }
    if (Get16(&head[0]) != 1) {
        State = FileState::Damaged;
        Problem = "形式が違います";
        Cut = false;
        // Header is not yet assigned, so the profile in memory stays as it was before the call.
        return 0;
    }
    const int fileBlocks = Get16(&head[1026]);
    Header = head;
    // Serialize writes fourteen blocks whatever count the file gave, so the header must say
    // fourteen.
    Put16(&Header[1026], TrainingBlockCount);

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t pos = HeaderSize;
    for (int i = 0; i < fileBlocks; ++i) {
        if (pos + 8 > bytes.size()) {
            State = FileState::Damaged;
            Problem = "途中で切れています";
            Cut = true;
            break;
        }
        const unsigned char* h = data + pos;
        const uint16_t size = Get16(h + 2);
        if (size < 8) {
            // Nothing tells where the next block would begin.
            State = FileState::Damaged;
            Problem = "ブロックの長さが不正です";
            break;
        }
        if (pos + size > bytes.size()) {
            State = FileState::Damaged;
            Problem = "途中で切れています";
            Cut = true;
            break;
        }
        // The size must follow from the block's own head: 8 kinds, 5 levels, 10 speeds and width 1
        // give 8 x (50 + 10) + 8 = 488. Otherwise the block is stepped over by its stated size.
        const uint16_t rule = static_cast<uint16_t>(h[4] * (h[5] * h[6] * h[7] + 10) + 8);
        if (size == rule) {
            for (auto& block : Blocks) {
                // The head includes the size, so equal heads mean the body fits. A block that
                // matches none is left out of the next save.
                if (std::memcmp(block->Bytes.data(), h, 8) == 0) {
                    std::memcpy(block->Bytes.data() + 8, h + 8, size - 8u);
                    break;
                }
            }
        }
        pos += size;
    }
    return 0;
}

std::string CDBUser::Serialize() const {
    std::string out(reinterpret_cast<const char*>(Header.data()), Header.size());
    for (const auto& block : Blocks)
        out.append(reinterpret_cast<const char*>(block->Bytes.data()), block->Bytes.size());
    return out;
}

int CDBUser::SaveUser() {
    if (UserID == 0) return -1;
    FailedPath.clear();
    if (!BuildUserDirectory())
        return Failed(errno != 0 ? errno : ENOENT,
                      UserDirectory.empty() ? ProgramDirectory : UserDirectory, FileUse::Write);
    // A damaged file is kept beside the new one, so nothing it held is lost.
    if (State == FileState::Damaged && DamagedCopyPath.empty()) {
        const std::string copy =
            UserFilePath + "." +
            platform::LocalNow().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ".bak";
        int keptError = 0;
        const std::string kept = platform::KeepAside(
            UserFilePath,
            platform::LocalNow().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ".bak",
            &keptError);
        // ENOENT means nothing is there to keep, so the save goes on; another error stops it
        // before the old file is replaced.
        if (kept.empty() && keptError != ENOENT)
            return Failed(keptError, UserFilePath, FileUse::Write);
        DamagedCopyPath = kept.empty() ? copy : kept;
    }
    int error = 0;
    if (!platform::WriteFileAtomic(UserFilePath, Serialize(), platform::FileMode::Private, &error))
        return Failed(error != 0 ? error : EIO, UserFilePath, FileUse::Write);
    // Reached only after a successful write. After a failed one State stays Damaged, but
    // DamagedCopyPath is set, so a retry keeps no second copy.
    if (State == FileState::Damaged) State = FileState::Read;
    return 0;
}

// One failure does not stop the rest, and a missing file counts as deleted. Without a user each
// call gives -1 with error 0, so the result is 14.
int CDBUser::DeleteAllResults(std::vector<DeleteFailure>* failures) {
    int left = 0;
    for (const auto& t : TrainingBlockTemplates) {
        int error = 0;
        if (DeleteResultFile(t.TrainingID, &error) == 0 || error == ENOENT) continue;
        ++left;
        if (failures) failures->push_back({t.TrainingID, ResultFilePath(t.TrainingID), error});
    }
    return left;
}

// Null for an ID outside the table, such as 3; otherwise a pointer into the static table, not to
// be freed.
const TrainingBlockTemplate* CDBUser::FindTemplate(uint16_t trainingId) {
    for (const auto& t : TrainingBlockTemplates)
        if (t.TrainingID == trainingId) return &t;
    return nullptr;
}

}  // namespace holm
