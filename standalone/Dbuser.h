#pragma once
// The one local user of the stand-alone trainer: a file with the profile
// (birth date, sex) and fourteen reserved per-training blocks, and through
// CDBSeiseki that user's results files.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standalone/Dbseiseki.h"
#include "standalone/Fileproblem.h"

namespace holm {

struct TrainingBlockTemplate {
    uint16_t TrainingID;
    const char* Training;
    uint8_t Kinds;
    uint8_t Levels;
    uint8_t Speeds;
    uint8_t CellWidth;

    // Kinds x (Levels x Speeds x CellWidth + 10) + 8.
    uint16_t Size() const {
        return static_cast<uint16_t>(Kinds * (Levels * Speeds * CellWidth + 10) + 8);
    }
};

constexpr int TrainingBlockCount = 14;
extern const TrainingBlockTemplate TrainingBlockTemplates[TrainingBlockCount];

// One block as stored: the 8-byte head followed by a reserved body.
struct TrainingBlock {
    std::vector<unsigned char> Bytes;
    uint16_t TrainingID() const;
    uint16_t Size() const;
};

std::unique_ptr<TrainingBlock> NewTrainingBlock(const TrainingBlockTemplate& t);

class CDBUser : public CDBSeiseki {
public:
    static constexpr int HeaderSize = 1028;
    static constexpr int UserFileSize = 2863;  // header and the fourteen blocks

    // How the user file looked when it was opened.
    enum class FileState { NotOpened, Read, Created, Damaged };

    // baseDirectory holds the data folder ("" = the working directory).
    explicit CDBUser(std::string baseDirectory = std::string());
    ~CDBUser() override;
    CDBUser(const CDBUser&) = delete;
    CDBUser& operator=(const CDBUser&) = delete;

    // 0, or the system error code.
    int OpenUser(int userId);
    // 0, -1 without a user, or the system error code.
    int SaveUser();

    void SetBirthday(int16_t year, uint8_t month, uint8_t day);
    void SetSex(uint8_t sex);
    int16_t BirthYear() const;
    uint8_t BirthMonth() const { return Header[46]; }
    uint8_t BirthDay() const { return Header[47]; }
    uint8_t Sex() const { return Header[48]; }

    int AddResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                  uint8_t level, uint8_t speed, uint8_t extra) {
        return AppendResult(trainingId, score, elapsedMs, kind, level, speed, extra);
    }
    int ReadResults(uint16_t trainingId, int first, int count, SeisekiRecord* buffer, int* total) {
        return ReadResultRecords(trainingId, first, count, buffer, total);
    }
    // A results file that could not be deleted (one that is not there is gone).
    struct DeleteFailure {
        uint16_t TrainingID;
        std::string Path;
        int Error;
    };
    // Deletes every training's results file; the number left, each in *failures.
    int DeleteAllResults(std::vector<DeleteFailure>* failures = nullptr);
    static const TrainingBlockTemplate* FindTemplate(uint16_t trainingId);

    // The whole user file as SaveUser writes it.
    std::string Serialize() const;

    int32_t UserID = 0;
    std::array<unsigned char, HeaderSize> Header{};
    std::array<std::unique_ptr<TrainingBlock>, TrainingBlockCount> Blocks;
    std::string ProgramDirectory;
    std::string UserDirectory;
    std::string UserFilePath;

    FileState State = FileState::NotOpened;
    // Why the file counts as damaged (empty otherwise).
    std::string Problem;
    bool Cut = false;  // the damage is a file cut short, not one written over
    // Where the damaged file was kept when the profile was saved over it.
    std::string DamagedCopyPath;
    // What the last failed OpenUser or SaveUser could not use, and how.
    std::string FailedPath;
    FileUse FailedUse = FileUse::Read;

private:
    bool BuildUserDirectory();
    int Failed(int error, const std::string& path, FileUse use);
    void ResetHeader();
};

}  // namespace holm
