#pragma once
// The results files of the one local user: one file per scoring training,
// a plain sequence of 32-byte little-endian records, oldest first.
#include <array>
#include <cstdint>
#include <string>

namespace holm {

// One saved run, decoded from its 32 bytes.
struct SeisekiRecord {
    static constexpr int Size = 32;

    uint16_t Format = 1;
    uint32_t Time = 0;  // seconds since 1970-01-01 00:00:00 UTC
    uint16_t TrainingID = 0;
    uint8_t Kind = 0;   // zero-based
    uint8_t Level = 0;  // zero-based
    uint8_t Speed = 0;  // zero-based
    uint8_t Extra = 0;
    uint16_t Score = 0;
    uint32_t ElapsedMs = 0;

    std::array<unsigned char, Size> Encode() const;
    static SeisekiRecord Decode(const unsigned char* bytes);
};

// Whether a record read from the results file of `trainingId` can be a saved
// run: its own training, choices within the training's kinds, levels and
// speeds, a score and a time a run can give. Its date is never judged: runs
// saved while the clock was wrong (1980, 2105) stay runs. Anything else is
// damage (bytes appended, a torn copy).
bool IsPlausibleRun(const SeisekiRecord& r, uint16_t trainingId);

class CDBSeiseki {
public:
    static constexpr size_t MaxPath = 259;

    virtual ~CDBSeiseki() = default;

    void SetResultPath(int userId, const std::string& userDirectory);
    // 0, -1 without a user, else the system error code. After a cut last
    // record the new one still starts on a record's boundary (see the .cpp).
    int AppendResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                     uint8_t level, uint8_t speed, uint8_t extra);
    // Reads up to count records from record number first; the number read.
    // *total is the number of whole records in the file. A file that is there
    // but cannot be read leaves its errno in ReadError (0 otherwise, a
    // missing file included: no results yet); bytes after the last whole
    // record (a cut record) are counted in CutBytes. The file is never changed.
    int ReadResultRecords(uint16_t trainingId, int first, int count, SeisekiRecord* buffer,
                          int* total);
    // 0 deleted, 1 not deleted (e.g. missing; *error says why), -1 without a user.
    int DeleteResultFile(uint16_t trainingId, int* error = nullptr);

    // The results file of one training ("" without a user).
    std::string ResultFilePath(uint16_t trainingId) const;

    std::string UserDirectory;
    std::string ResultFilePattern;  // directory + "SE<id6>_"; the training's "<tid4>.dat" follows
    int ReadError = 0;              // of the last ReadResultRecords
    int CutBytes = 0;               // of the last ReadResultRecords: a last record cut short
};

}  // namespace holm
