#pragma once
// The backup tool's one window: dump, restore, history; the worker thread
// that runs pg_dump or pg_restore.
#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/Standbystatus.h"
#include "fingerprint/LThread.h"
#include "platform/Serverlink.h"
#include "platform/WindowMessage.h"

class QCloseEvent;
class QFrame;
class QPushButton;

namespace platform {
class ReadOnlyFile;
}

namespace backup {

class TDlgProgress;

// Posted by the worker when its tool has ended; wParam = outcome serial.
constexpr unsigned WM_WORKER_DONE = platform::WM_USER_BASE + 200;

// Where the installation keeps the tool's settings (under HKEY_LOCAL_MACHINE).
inline constexpr const char* kSettingsKey = "SOFTWARE\\Tessaly\\ZENTBackup";
// The carer's own choices of the window (the folder last chosen).
inline constexpr const char* kDialogKey = "SOFTWARE\\Tessaly\\ZENTBackup\\Dialog";
inline constexpr const char* kLogFileName = "ZENTBackup.log";
// The standby's line under the buttons (two lines of text and a margin).
inline constexpr int kStandbyLineHeight = 64;

struct InstallSettings {
    std::string database = "velmora";
    std::string appRole = "velmora";
    std::string restoreCodeHash;  // Argon2id string of the access code
    std::string host;             // empty: PGHOST of the environment
    std::string port;             // empty: PGPORT of the environment
};
InstallSettings ReadInstallSettings();

// A tool run as an argument list; never a shell command line.
struct CToolCommand {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QProcessEnvironment environment;
    // A dump's file: the tool writes it to its standard output, a temporary
    // file in the same folder that we opened, renamed to this when the tool
    // has ended well. Empty for a restore.
    QString outputFile;
    std::string chosenFile;  // a dump's name as the carer chose it (before any name gave way)
    // A restore's dump as it was opened and checked when it was chosen: the tool reads it as
    // its standard input, never by its name (a file put there since is not restored).
    std::shared_ptr<const platform::ReadOnlyFile> input;
};

// name: the chosen file's name without its extension; the dump goes to
// folder/name.backup.
CToolCommand MakeDumpCommand(const QString& pgBinDir, const InstallSettings& s,
                             const QString& folder, const QString& name);
// dump: the chosen backup file in folder, opened and checked (RefusedDump).
CToolCommand MakeRestoreCommand(const QString& pgBinDir, const InstallSettings& s,
                                const QString& folder,
                                std::shared_ptr<const platform::ReadOnlyFile> dump);

// One log line: "YYYY/MM/DD hh:mm:ss",seconds,成功|失敗 (UTF-8 comma text); a
// restore, or an outcome with a reason, adds the kind (バックアップ|リストア)
// and the reason as two more fields.
std::string MakeLogLine(const QDateTime& when, int seconds, bool success, bool restore = false,
                        const std::string& reason = "");
inline constexpr const char* kLogKindBackup = "バックアップ";
inline constexpr const char* kLogKindRestore = "リストア";
// Creates the log when missing and reads its lines; throws std::runtime_error
// with a message for the user when it cannot be created or read.
std::vector<std::string> LoadLogFile(const std::string& path);
// Adds one line to the file, keeping every byte already there.
bool AppendLogFile(const std::string& path, const std::string& line);

// The server's server_version_num (150004 for 15.4), asked with the
// installation's settings; -1 when the server cannot be asked, and then *fault says why.
int AskServerVersion(const InstallSettings& s, platform::ServerFault* fault = nullptr);
// Where Debian puts the client programs of a server version
// ("/usr/lib/postgresql/16/bin/"; 9.6 before version 10).
QString DistributionPgBinDir(int serverVersionNum);

// An installation's identity (mst_Installation) and the names of its institutions.
struct InstallationIdentity {
    std::string id;
    std::string madeAt;  // YYYYMMDDhhmmss
    std::vector<std::string> institutions;
};
// The identity in pg_restore's text of a dump's rows (COPY blocks of mst_installation and
// mst_institution); nullopt when the dump holds no identity (made before there was one).
std::optional<InstallationIdentity> ParseDumpIdentity(const std::string& text);
// This installation's identity, asked of its server; nullopt when it cannot be asked.
std::optional<InstallationIdentity> AskOwnIdentity(const InstallSettings& s);
// The identity a dump carries, read by pg_restore in pgBinDir from the file held open; nullopt
// when it holds none or it cannot be read (*failed then says why). With pid given, it holds the
// tool's process id while it runs; with stop given, the tool is ended soon after stop is set.
std::optional<InstallationIdentity> ReadDumpIdentity(const QString& pgBinDir,
                                                     const platform::ReadOnlyFile& dump,
                                                     std::string* failed = nullptr,
                                                     std::atomic<int64_t>* pid = nullptr,
                                                     const std::atomic<bool>* stop = nullptr);

struct WorkerOutcome {
    bool backup = true;
    // The look at whose dump a restore would take, before its question: no log line.
    bool look = false;
    std::optional<InstallationIdentity> theirs, ours;
    std::string unread;  // why the dump's identity could not be read
    int exitCode =
        -1;  // -1: the tool could not be run, did not end normally, or its file was not kept
    int seconds = 0;
    QDateTime when;
    std::string reason;  // why it failed: the tool's last error lines, or ours; UTF-8, one line
    std::string saved;   // the dump's name as written (a backup)
    std::string chosen;  // and as chosen
};

class TMainForm : public QWidget, public platform::MessageTarget {
    Q_OBJECT
public:
    // Throws std::runtime_error when the log cannot be created or read.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QFrame* Bevel1;
    QPushButton* BitBtnDBDump;
    QPushButton* BitBtnLog;
    QPushButton* BitBtnDBRestore;
    QPushButton* BitBtnExit;
    TStandbyLabel* LabelStandby;

    LThread Worker;
    TDlgProgress* Progress;
    CToolCommand CommandLine;
    QString StartDirectory;
    std::vector<std::string> Log;

    // Empty when the programs cannot be found; PgBinProblem then says why
    // when no installer key was involved.
    QString FindPgBinDir();
    QString PgBinProblem;
    // How the server's version is asked (replaceable for tests).
    std::function<int(const InstallSettings&, platform::ServerFault*)> ServerVersion =
        AskServerVersion;
    // How this installation's identity is asked (replaceable for tests).
    std::function<std::optional<InstallationIdentity>(const InstallSettings&)> OwnIdentity =
        AskOwnIdentity;
    void StartWorker(bool backup, CToolCommand command);
    void WaitWorker();
    static uint32_t RunBackupProcess(void* form);
    static uint32_t RunRestoreProcess(void* form);
    static uint32_t RunLookProcess(void* form);

    void WndProc(platform::WindowMessage& msg) override;

    // The program is told to end (SIGTERM, SIGINT, SIGHUP): the running tool
    // is stopped, its outcome logged without asking anybody, the window closed.
    void Terminate();
    // Routes those signals to Terminate of form; once per process.
    static void EndOnSignals(TMainForm* form);

    // The look at whose dump it is ends its tool and the restore asks nothing (中止, closing).
    void StopLook();

public slots:
    void BitBtnDBDumpClick();
    void BitBtnDBRestoreClick();
    void BitBtnLogClick();
    void BitBtnExitClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString LogPath() const;
    QString DialogFolder() const;
    void PostOutcome(const WorkerOutcome& o);
    void HandleOutcome(const WorkerOutcome& o);

    std::mutex outcomeMutex_;
    std::optional<WorkerOutcome> pending_;  // set by the worker, taken once
    uint64_t pendingSerial_ = 0;
    uint64_t nextSerial_ = 0;
    QString lastFolder_;  // the folder last chosen; empty before the first choice
    void RememberFolder(const QString& folder);
    // A restore chosen and checked, while pg_restore reads whose dump it is.
    struct RestoreAsked;
    std::unique_ptr<RestoreAsked> asked_;
    bool looking_ = false;
    std::atomic<bool> lookStop_{false};
    void ContinueRestore(const WorkerOutcome& look);
    std::atomic<int64_t> toolPid_{0};  // the running tool, 0 when none
    bool terminating_ = false;
};

// Runs the tool and waits for it without a time limit; its exit code, or -1
// when it could not be started or did not end normally. The tool ends with
// this process however it ends, and creates its files 0600. With pid given,
// it holds the tool's process id while it runs. With reason given, it gets
// the tool's last error lines (also passed on to our standard error), or
// why it did not run or end, as one line.
// With standardOutput given, the tool's standard output is that descriptor;
// with command.input, its standard input is that file from its beginning.
// What a tool's error text means, in Japanese ("データベースのパスワードが違います。").
QString ToolReasonInJapanese(const QString& toolText);
int RunTool(const CToolCommand& command, std::atomic<int64_t>* pid = nullptr,
            std::string* reason = nullptr, int standardOutput = -1);
// Why a dump may not be written into folder (a folder on its path that
// another account may change), naming that folder; "" when it may.
std::string UnsafeDumpFolder(const std::string& folder);
// The names the save dialog offers (ZENT<date><time>.backup): the temporary
// files of those are what a killed dump leaves behind.
bool IsDumpName(std::string_view name);
// The dump through RunTool into a temporary file, renamed to outputFile only
// when the tool ended well; a dump that did not finish leaves nothing under
// that name, and what earlier killed runs left in the folder is removed.
// A dump name another account holds gives way to the next free time's name;
// saved (when given) gets the path the dump was saved under.
int RunDump(const CToolCommand& command, std::atomic<int64_t>* pid, std::string* reason,
            std::string* saved = nullptr);
// The dump name one second later (ZENT20260101090000.backup ->
// ZENT20260101090001.backup); "" for a name of another shape.
std::string NextDumpName(const std::string& fileName);

// What the restore question shows of a dump.
struct DumpFacts {
    int64_t size = 0;
    QDateTime modified;
    std::shared_ptr<const platform::ReadOnlyFile> file;  // held open: what is restored
};
// Why the file at path may not be restored (a link, not a regular file, another account's, in
// a folder another account may change on its path), naming it, for a box; "" when it may, with
// its size and time in *facts and the file held open there.
std::string RefusedDump(const std::string& path, DumpFacts* facts);
// The account holding path when it is not ours; "" when ours or absent.
std::string HolderOf(const std::string& path);

}  // namespace backup
