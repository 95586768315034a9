#pragma once
// The training client's one data module: its connection, two queries and
// every statement the client runs. Operations catch their own failures and
// return a failure value; three of them also show the text under "エラー".
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/Libdatabase.h"
#include "client/Playparamgroup.h"
#include "client/Playresult.h"
#include "client/Runvalues.h"
#include "client/Unsentstore.h"
#include "platform/Serverlink.h"
#include "platform/WindowMessage.h"

class QIODevice;

namespace client {

class CDBTeach;
class CLibpqDatabase;

// Where the fingerprint load puts the templates (the program's template
// database; tests give their own).
class IFingerTemplateTarget {
public:
    virtual ~IFingerTemplateTarget() = default;
    virtual bool Recreate() = 0;
    virtual bool AddUser(const std::string& name, uint32_t* userNumber) = 0;
    virtual bool AddFinger(uint32_t userNumber, const std::vector<uint8_t>& templ) = 0;
};

// Upper-case hexadecimal text, two digits per byte, high nibble first.
std::string EncodeHexTemplate(const uint8_t* data, size_t length);
// Decodes length / 2 bytes (a last odd digit is ignored); false on any
// character outside 0-9 and A-F, lower-case letters included.
bool DecodeHexTemplate(const std::string& hex, std::vector<uint8_t>& out);

class TDataModuleDB : public QObject, public platform::MessageTarget {
public:
    // While something is kept, it is sent again this long after the last try, also when
    // nobody uses the client.
    static constexpr unsigned SendKeptDelayMs = 30000;
    // How long such a try waits for the server's answer to its connect.
    static constexpr int SendKeptConnectMs = 500;
    static constexpr unsigned WM_SEND_KEPT = platform::WM_USER_BASE + 71;
    void WndProc(platform::WindowMessage& msg) override;
    // Installation settings of the shared database: the database name and
    // the application role ("velmora" both; SOLVANE_PG_DBNAME and
    // SOLVANE_PG_APPUSER override them). The role's password is read by
    // libpq from the password file only.
    struct InstallSettings {
        std::string DatabaseName;
        std::string User;
    };
    static InstallSettings ReadInstallSettings();
    // The tablet's file in the working directory: the database name + ".db".
    static std::string TabletDatabaseFile();

    explicit TDataModuleDB(QObject* owner = nullptr);
    ~TDataModuleDB() override;
    TDataModuleDB(const TDataModuleDB&) = delete;
    TDataModuleDB& operator=(const TDataModuleDB&) = delete;

    std::unique_ptr<ILibDatabase> Database;
    std::unique_ptr<ILibDBQuery> Query1;
    std::unique_ptr<ILibDBQuery> Query2;

    // Login and user lookups: 0 none (or a failure), 1 patient, 2 staff.
    int32_t LoginByPassword(const std::string& loginId, const std::string& password);
    int32_t LoginByUserID(int32_t userId);
    int32_t ReadLoginUser();
    int32_t GetPatientList(int32_t trainerUserId, int32_t kanaRow, int32_t page, int32_t pageSize);
    static std::string MakeKanaFilter(const std::string& alias, int32_t kanaRow);
    void GetFingerUserList();
    bool SetTextFontSize();
    std::string GetTrainerMessage(int32_t userId);
    void SetLogined(int32_t userId, int32_t state);
    void SetLoginDateTime(int32_t userId, int32_t state);

    // Fingerprint rows. SaveFingerprint replaces the user's row in one
    // transaction: on failure the stored template is kept and false returned.
    // A finger that is another live person's is never stored: false, and
    // heldBy (when given) names that person.
    struct FingerHolder {
        int32_t UserID = 0;
        std::string Name;  // family name, a blank, given name
    };
    bool SaveFingerprint(int32_t userId, const uint8_t* templ, int32_t length,
                         FingerHolder* heldBy = nullptr);
    // The live person other than userId who holds this finger; false when
    // nobody does (or the rows cannot be read: the save checks again).
    bool FingerHeldBy(int32_t userId, const uint8_t* templ, int32_t length, FingerHolder& holder);
    void LoadFingerprints();
    void LoadFingerprints(IFingerTemplateTarget& target);

    // Training history and ranking. A run the server (or the tablet's file) cannot take now is
    // kept (LastRunKept) and stored later by SendUnsent; false all the same, as it is not stored
    // yet.
    bool SaveHistory(int32_t userId, int32_t trainingSeconds, PlayResult& result);
    bool LastRunKept = false;
    // Stores what was kept, oldest first (each run once, whatever was sent before); false while
    // the server cannot take it. Every operation that reaches the server calls it first. In the
    // background (the kept runs' timer) a held tablet file is given up at once, nothing shown.
    bool SendUnsent(bool background = false);
    // Runs waiting for the server.
    int32_t UnsentRunCount() const { return static_cast<int32_t>(Unsent.Runs.size()); }
    // What the last failed operation said of the server (None: a fault of the statement, or
    // no failure).
    platform::ServerFault LastServerFault = platform::ServerFault::None;
    // The Japanese words for LastServerFault, naming the server; empty for None.
    std::string LastServerFaultText() const;
    int32_t GetRanking(int32_t userId, const PlayConditions& conditions, int32_t limit,
                       RankingRow* rows);

    // Training menus.
    void LoadRecommendGroups();
    void LoadPatientGroup(int32_t patientUserId);
    void LoadGroupDetail(int32_t kind);
    std::string GetGroupItemNames(int32_t trainingGroupId, int32_t detailNo, int32_t count);
    // The same caption for the conditions a run was played at (a level
    // raised on its result page, say); empty when the training has no row.
    std::string GetPlayedNames(const PlayConditions& played, int32_t count);
    // The conditions a menu item of the training may carry, for the run-value
    // rule; a training without a row and rules that cannot be read are told apart.
    enum class RulesRead { Found, NoSuchTraining, Unreadable };
    RulesRead GetTrainingRunRules(int32_t trainingId, TrainingRunRules& rules);

    // Reading positions, bookmarks and reading texts.
    bool GetReadingPosition(int32_t trainingId, int32_t readingTextId, bool& found,
                            int32_t& position);
    bool SetReadingPosition(int32_t trainingId, int32_t readingTextId, int32_t position);
    bool GetBookmarkPosition(int32_t readingTextId, bool& found, int32_t& position, int32_t& date,
                             int32_t readingKind);
    bool GetBookmarkTextID(int32_t& readingTextId, bool& found, int32_t readingKind);
    bool SetBookmark(int32_t readingTextId, int32_t position, int32_t readingKind);
    // Appends the body's CP932 bytes as stored (no terminator).
    void GetReadingText(const std::string& readingTextId, QIODevice& stream);

    // The last LoginByPassword failed on a stored hash this installation
    // does not take (another installation's cost or form), not on the typing.
    bool LastLoginHashUnusable = false;

    // Guided-training history. The session's row is written at its start,
    // kept current as it goes (each run, the comment as typed) and completed
    // at its end, so however the client ends the row holds what was done.
    bool GetNextGroupHistoryNo();
    bool SaveGroupHistory();
    // Stores the running session's seconds, stop time and comment now; kept for later when the
    // server cannot take it (true then, with LastSessionKept). In the background (the comment's
    // own timer) it holds the window as briefly as the kept runs' timer does.
    bool UpdateGroupHistory(bool background = false);
    bool LastSessionKept = false;
    // Keeps the running session's state as it stands on this machine only (the comment as it
    // is typed, its end now); the next store, or the next start, sends it.
    void KeepGroupHistory();
    // Removes the running session's row when no run carries its number.
    bool DiscardGroupHistory();

    // The Comment of a guided-training row: the trainer's lines, then the
    // start-and-stop line, every line ended by CR LF.
    static std::string BuildTeachComment(const std::string& comment, int startHour, int startMinute,
                                         int startSecond, int stopHour, int stopMinute,
                                         int stopSecond);

private:
    void NewStatement(ILibDBQuery& q);
    // The caption of Query1's row: the training and its condition names.
    std::string ConditionsCaption(int32_t count);
    void Finish(std::initializer_list<ILibDBQuery*> released);
    void EndOperation();
    void ShowError(const std::exception& e);
    int32_t NextGroupNumber(int32_t userId, std::string* nowDate, std::string* nowTime);
    // The session's row as it stands now, on Query1 inside the caller's transaction.
    void WriteGroupRow(CDBTeach& teach);
    void WriteSessionRow(const UnsentSession& s);
    UnsentSession SessionState(const CDBTeach& teach, bool completed) const;
    // Writes the running session's row now, or keeps it for later.
    bool StoreSession(bool completed);
    // Inserts the run inside the caller's transaction (a run whose key is stored already is
    // not inserted again); its number, and the date and time the row holds.
    int32_t StoreRun(UnsentRun& run, bool* already);
    // A failure the server may mend by itself (away, full, starting): what was to be stored
    // is kept. Sets LastServerFault.
    bool ServerFaultOf(const std::exception& e);
    // The same for either mode: a fault of the server, or of the tablet's file itself.
    bool MayMendItself(const std::exception& e);
    void KeepStore();
    // The session this machine started and never ended: its row goes when no run has its
    // number.
    void CloseOpenSession(const OpenSession& o);
    std::string ServerName() const;
    CUnsentStore Unsent;
    bool keptToldOnce_ = false;
    // The timer that sends what is kept; armed while something is.
    uint32_t sendKeptTimer_ = 0;
    bool sending_ = false;
    // While it lives, a try nobody waits for: the tablet file's busy wait quick, the server's
    // connect bounded by SendKeptConnectMs.
    class BackgroundTry {
    public:
        BackgroundTry(bool background, ILibDatabase* db);
        ~BackgroundTry();
        BackgroundTry(const BackgroundTry&) = delete;
        BackgroundTry& operator=(const BackgroundTry&) = delete;

    private:
        const bool wasQuick_;
        CLibpqDatabase* const pg_;
        int32_t wasBound_ = 0;
    };
    void ArmSendKept();
    void LockPatientHistory(int32_t userId);
    void RollbackQuietly();
    // Reads the stored fingers on Query1 (throws on a database failure).
    bool FindFingerHolder(int32_t userId, const uint8_t* templ, int32_t length,
                          FingerHolder& holder);
};

// The process-wide data module, created at start-up after the main window.
extern TDataModuleDB* DataModuleDB;

}  // namespace client
