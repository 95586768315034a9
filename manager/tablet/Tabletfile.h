#pragma once
// A tablet's velmora.db as the manager reads it back: the rows the tablet
// recorded that the server has not had yet, and the record of what was sent.
// The file's own table tbl_TabletSent names what the server has: what
// db/make-tablet-db copied from it and what was brought back since. Nothing
// else in the file is ever changed here.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace manager {

// A file that cannot be read as a tablet's file, with the reason in Japanese.
class ETabletFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CTabletRun {
    int32_t HistoryNo = 0;
    std::string TrainingDate, TrainingTime;
    int32_t TrainingID = 0, GroupHistoryNo = 0, TrainingGroupID = 0, TrainerUserID = 0,
            TrainingSecond = 0;
    int32_t Kind1 = 0, Kind2 = 0, Level = 0, Speed = 0, Count = 0, Loop = 0, LoopCondition = 0,
            LevelupLevel = 0, LevelupSpeed = 0;
    double ResultMark = 0;
    int32_t ResultTime = 0, ResultAnswer = 0, ResultUnAnswer = 0, ResultNotAnswer = 0;
};

struct CTabletSession {
    int32_t GroupHistoryNo = 0;
    std::string TrainingDate, TrainingTime;
    int32_t TrainingGroupID = 0, TrainerUserID = 0, TrainingSecond = 0, ResultMark = 0,
            BrainAge = 0;
    std::string Comment;
};

// A reading position (TrainingID 13, 15, 25) or a bookmark (14, 26).
struct CTabletPosition {
    int32_t TrainingID = 0, ReadingTextID = 0, Date = 0, Position = 0;
    bool Bookmark() const { return TrainingID == 14 || TrainingID == 26; }
    // What is compared with the server and recorded as sent.
    std::string Digest() const;
};

struct CTabletFinger {
    std::string FingerPrintData;  // hex, as mst_FingerPrint keeps it
};

// Who a person was when the file was made: what the server's record is
// compared with before anything of theirs is stored.
struct CTabletIdentity {
    bool Known = false;  // the file holds the person's record
    std::string FamilyNameKana, NameKana, FamilyName, Name, Birthday;
    std::string LoginID;  // shown beside the names; not what makes them the same
    bool SamePerson(const CTabletIdentity& o) const {
        return Known == o.Known && FamilyNameKana == o.FamilyNameKana && NameKana == o.NameKana &&
               FamilyName == o.FamilyName && Name == o.Name && Birthday == o.Birthday;
    }
};

// One person's rows the server has not had.
struct CTabletPerson {
    int32_t UserID = 0;
    std::string Name;  // as the tablet knows the person
    CTabletIdentity Record;
    std::vector<CTabletSession> Sessions;
    std::vector<CTabletRun> Runs;
    // Group numbers of sessions the server already has, by the tablet's
    // number: the server's number (runs recorded later follow it).
    std::vector<std::pair<int32_t, int32_t>> SentSessions;
    int32_t SessionsMade = 0;  // sessions up to this number were copied from the server
    std::vector<CTabletPosition> Positions;
    std::vector<CTabletFinger> Fingers;
    bool Empty() const {
        return Sessions.empty() && Runs.empty() && Positions.empty() && Fingers.empty();
    }
};

// A row recorded as sent: which row of the file and where it went.
struct CTabletSentMark {
    std::string Kind;  // "run", "session", "position", "finger"
    int32_t UserID = 0, LocalNo = 0, LocalSub = 0;
    std::string Digest;
    int32_t ServerNo = 0;
};

// A row the import left out, and why: db/make-tablet-db names these apart
// from the rows still to be brought back.
struct CTabletLeftOut {
    std::string Kind;  // as CTabletSentMark
    int32_t UserID = 0, LocalNo = 0, LocalSub = 0;
    std::string Reason;
};

// The kinds db/make-tablet-db writes for what it copied: the highest run and
// session number of each person.
inline constexpr const char* kRunsMade = "runs-made";
inline constexpr const char* kSessionsMade = "sessions-made";

// A table of a damaged file, read as far as it could be: how many of its
// rows SQLite reported damaged (Counted: by the file's own count; else from
// the gaps between the rows read, and Rows is a lower bound when the end of
// the table was lost too).
struct CTabletUnreadable {
    std::string Table;  // as the carer knows it ("トレーニング結果")
    int Rows = 0;
    bool Counted = true;
    bool TailLost = false;
};

class CTabletFile {
public:
    CTabletFile() = default;
    ~CTabletFile();
    CTabletFile(const CTabletFile&) = delete;
    CTabletFile& operator=(const CTabletFile&) = delete;

    // Opens an existing file (never creates one); throws ETabletFile.
    void Open(const std::string& path);
    void Close();
    const std::string& Path() const { return path_; }

    // The identity of the installation the file was made from; "" for a
    // file made before installations had one.
    const std::string& Installation() const { return installation_; }
    // Every person's unsent rows, by UserID; persons with none are left out.
    // A file whose pages are damaged gives up only what cannot be read: its
    // tables are walked row by row, the damaged stretches skipped, and what
    // could not be read is listed in Unreadable().
    std::vector<CTabletPerson> ReadUnsent();
    bool Damaged() const { return rescue_ != nullptr; }
    // Shorter than its header says (a copy stopped before its end): read as
    // a damaged file is, and never written.
    bool Cut() const { return cut_; }
    const std::vector<CTabletUnreadable>& Unreadable() const { return unreadable_; }
    // The rows the last import left out, with their reasons: still the
    // tablet's, to be told (never dropped) when the file is made again.
    std::vector<CTabletLeftOut> LeftOut();
    // Records the marks, and the rows left out this time (replacing those
    // of an earlier import), in one transaction of the file; throws ETabletFile.
    void RecordSent(const std::vector<CTabletSentMark>& marks,
                    const std::vector<CTabletLeftOut>& leftOut = {});

private:
    void Exec(const std::string& sql);
    bool HasTable(const char* name);
    std::vector<CTabletPerson> ReadUnsentFrom(sqlite3* db);
    // Copies the readable rows of the tables ReadUnsent reads into rescue_.
    void Rescue();

    sqlite3* db_ = nullptr;
    sqlite3* rescue_ = nullptr;  // in memory: a damaged file's readable rows
    std::vector<CTabletUnreadable> unreadable_;
    std::string path_;
    std::string installation_;
    bool hasSent_ = false;
    bool cut_ = false;  // shorter than its pages say: read, never written
    int64_t rowsRescued_ = 0;
};

}  // namespace manager
