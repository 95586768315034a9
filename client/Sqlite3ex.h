#pragma once
// Tablet-mode driver of the client's database interfaces: the local SQLite
// file, with the client's PostgreSQL statements rewritten for the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/Libdatabase.h"

struct sqlite3;
struct sqlite3_stmt;

namespace client {

// Every occurrence of oldText (ASCII letters compared regardless of case)
// replaced by newText, left to right; the inserted text is not searched again.
std::string ReplaceAllText(const std::string& text, const std::string& oldText,
                           const std::string& newText);
// Appends the pieces of text between separators; a trailing separator adds
// no empty piece, two in a row add one.
void SplitSqlArguments(const std::string& text, const std::string& separator,
                       std::vector<std::string>& list);
// The client's PostgreSQL dialect rewritten for SQLite. Raises EDatabaseError
// when a statement does not have the shape the rewriting expects.
std::string ConvertSqlForSQLite(const std::string& text);

// How a statement waits for a tablet file that another program holds (a
// copy, a backup): in steps of Pause, during which the event loop runs
// without input so the screen stays drawn, up to a bound on NowMs; a save
// waits longer, and the screen says it is saving meanwhile (Notice). Tests
// replace the clock and the pause.
struct TabletBusyWait {
    int64_t ReadBoundMs = 5000;
    int64_t SaveBoundMs = 30000;
    int StepMs = 50;
    std::function<int64_t()> NowMs;  // monotonic
    std::function<void(int ms)> Pause;
    std::function<void(bool saving)> Notice;
    bool Saving = false;       // a save's statements are running
    bool NoticeShown = false;  // Notice(true) was given for this save
    // A try nobody waits for (the kept runs' timer): a held file is given up
    // at once and nothing is shown; the next try comes later.
    bool Quick = false;
};
// The one the driver and the data module's saves use.
TabletBusyWait& BusyWait();
// Back to the steady clock and the event-loop pause (Notice is kept).
void ResetBusyWait();

// What the tablet's file at path holds, looked at without creating it.
// Refused: not the account's own regular file in a folder no other account
// may change, or a link (TabletFileRefusal says why).
enum class TabletFileState { Ready, Missing, Empty, Unreadable, Refused };
TabletFileState CheckTabletFile(const std::string& path);
std::string TabletFileRefusal(const std::string& path);
// Why the file at path cannot be used, naming it; empty when it can. For the
// log and the staff.
std::string TabletFileFaultText(const std::string& path);
// The same for the person at the tablet: what is wrong, without the file's
// path or the folder's.
std::string TabletFileFaultWords(const std::string& path);
// The words for a refused file (TabletFileRefusal), without a path.
std::string TabletFileRefusalWords(const std::string& path);
// Where the tablet's file is made, for the log.
extern const char* const kTabletFileRemedy;
// Called once when a statement finds the tablet's file gone or damaged while
// the client runs (again only after the file was usable again or its fault
// changed); not during a save, whose own box says it.
void SetTabletFileLostHandler(std::function<void()> handler);

class CLibSQLite3Database : public ILibDatabase {
public:
    CLibSQLite3Database() = default;
    CLibSQLite3Database(const CLibSQLite3Database&) = delete;
    CLibSQLite3Database& operator=(const CLibSQLite3Database&) = delete;
    ~CLibSQLite3Database() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() override;
    bool TryConnect() override;
    void Reconnect() override;
    void BeginTransaction() override;
    void EndTransaction() override;
    void Rollback() override;

    // The one engine handle of the process, shared by every object of the class.
    static sqlite3* Handle();

private:
    void Open();
};

class CLibSQLite3ExQuery : public ILibDBQuery {
public:
    CLibSQLite3ExQuery() = default;
    CLibSQLite3ExQuery(const CLibSQLite3ExQuery&) = delete;
    CLibSQLite3ExQuery& operator=(const CLibSQLite3ExQuery&) = delete;
    ~CLibSQLite3ExQuery() override;

    void Open() override;
    void ExecSQL() override;
    void Release() override;
    void Close() override;
    int32_t FieldLength(const std::string& name) override;
    std::string FieldAsString(const std::string& name) override;
    int32_t FieldAsInteger(const std::string& name) override;
    double FieldAsFloat(const std::string& name) override;
    bool FieldAsBoolean(const std::string& name) override;
    void First() override;
    void Next() override;
    bool Eof() override;
    void CheckParameter() override;
    std::string FieldAsCp932(const std::string& name) override;

private:
    sqlite3_stmt* Prepare(const std::string& text);  // raises with the engine's message
    int Column(const std::string& name);
    bool HasRow() const;

    int32_t status_ = 0;
    int32_t row_ = 0;
    sqlite3_stmt* statement_ = nullptr;
    bool done_ = false;  // the engine reported the end: it is never stepped again
};

}  // namespace client
