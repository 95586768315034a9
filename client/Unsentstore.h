#pragma once
// What the server has not taken yet: finished runs, the latest state of a guided session's row
// and the session that is open on this machine. Kept in memory and in a small private file in
// the working directory, so a restart keeps it too; sent oldest first once the server answers.
#include <cstdint>
#include <string>
#include <vector>

#include "client/Playparamgroup.h"

namespace client {

struct UnsentRun {
    std::string RunKey;  // the run's own identity, unique in the database
    int32_t UserID = 0;
    std::string TrainingDate;  // YYYYMMDD when it finished (this machine's clock)
    std::string TrainingTime;  // HHMMSS
    int32_t GroupHistoryNo = 0;
    int32_t TrainerUserID = 0;
    int32_t TrainingSecond = 0;
    PlayConditions Conditions;
    double ResultMark = 0.0;
    int32_t ResultTime = 0;
    int32_t ResultAnswer = 0;
    int32_t ResultUnAnswer = 0;
    int32_t ResultNotAnswer = 0;
};

// A guided session's row as it last stood; writing it again changes nothing.
struct UnsentSession {
    int32_t UserID = 0;
    int32_t GroupHistoryNo = 0;
    std::string TrainingDate;
    std::string TrainingTime;
    int32_t TrainerUserID = 0;
    int32_t TrainingSecond = 0;
    std::string Comment;  // the stored form, record line included
    bool Completed = false;
};

// A session this machine started and has not ended: a row it may have to remove (no run) at
// the next start, or mark as cut short.
struct OpenSession {
    int32_t UserID = 0;
    int32_t GroupHistoryNo = 0;
};

class CUnsentStore {
public:
    // The file's name in the working directory.
    static const char* const kFileName;

    // Reads the file (none: empty). A line this version cannot read is kept as it is.
    void Load();
    // Writes the file whole (empty when nothing is kept); false when it could not be written
    // (the memory keeps everything all the same).
    bool Save();

    std::vector<UnsentRun> Runs;
    std::vector<UnsentSession> Sessions;
    std::vector<OpenSession> Open;
    // Kept in memory only; the next Save writes it again.
    std::vector<std::string> Unreadable;

    bool Empty() const { return Runs.empty() && Sessions.empty() && Open.empty(); }
    // The session's latest state replaces an earlier one.
    void KeepSession(const UnsentSession& s);
    // False when none was kept.
    bool RemoveSession(int32_t userId, int32_t groupHistoryNo);
    void AddOpen(int32_t userId, int32_t groupHistoryNo);
    void RemoveOpen(int32_t userId, int32_t groupHistoryNo);
    // A run the server refused on its own merits: kept whole in the file for the staff, no
    // longer sent.
    void SetAside(const UnsentRun& run);
    // Why the last Save failed, for the log.
    std::string LastError;
};

}  // namespace client
