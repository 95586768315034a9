#pragma once
// The manager's database service: the ODBC connection every screen runs on,
// a direct libpq connection for the two large columns, the code and master
// lists, the logged-in staff member and a few shared operations.
#include <libpq-fe.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "platform/Serverlink.h"

namespace manager {

class TDataModuleDB {
public:
    TDataModuleDB();   // DataModuleCreate
    ~TDataModuleDB();  // DataModuleDestroy
    TDataModuleDB(const TDataModuleDB&) = delete;
    TDataModuleDB& operator=(const TDataModuleDB&) = delete;

    CDatabase Database;
    CQuery QueryPrefecture{&Database};
    CQuery QuerySex{&Database};
    CQuery QueryInstitution{&Database};
    CQuery QueryDominantHand{&Database};
    CQuery QuerySchoolEducation{&Database};
    CQuery QueryTraining{&Database};
    CQuery QueryTrainingKind1{&Database};
    CQuery QueryTrainingKind2{&Database};
    CQuery QueryTrainingLevel{&Database};
    CQuery QueryTrainingSpeed{&Database};
    CQuery QueryTrainingCount{&Database};
    CQuery Query1{&Database};
    CQuery QueryWriteTest{&Database};

    PGconn* PgConn = nullptr;
    // Why the last ConnectPq failed (a server that is not the installation's, say).
    platform::ServerFault LastServerFault = platform::ServerFault::None;

    // The logged-in staff member (empty texts when nobody is logged in).
    std::string UserID;
    std::string Passwd;  // the stored value (a password hash)
    std::string LoginID;
    std::string FullName;
    bool AdminFlg = false;
    bool TrainerFlg = false;
    void ClearLogin();

    bool ConnectPq();
    void DisconnectPq();
    void DatabaseAfterConnect();
    void DatabaseBeforeDisconnect();

    void OpenWriteTests();
    void OpenInstitutions();
    void OpenTrainings();
    void OpenTrainingKind1(const std::string& trainingId);
    void OpenTrainingKind2(const std::string& trainingId);
    void OpenTrainingLevel(const std::string& trainingId);
    void OpenTrainingSpeed(const std::string& trainingId);
    void OpenTrainingCount(const std::string& trainingId);

    int GetWriteTestPerfectMark(const std::string& writeTestId);  // shows E002/E001 itself; 0 then
    // The same, but a failure is no full mark: nullopt after E002/E001 (0 is a test without a row).
    std::optional<int> ReadWriteTestPerfectMark(const std::string& writeTestId,
                                                bool* unset = nullptr);
    // The test's full mark when one is set (NULL or no row: none); shows E002/E001 itself.
    std::optional<int> WriteTestFullMark(const std::string& writeTestId);
    std::string GetWriteTestName(const std::string& writeTestId);

    // Literal quoting as the server reads it; no statement of the system uses it.
    static std::string EscapeSql(const std::string& text);
    static std::string BinToHex(const unsigned char* bytes, size_t length);
    static bool HexToBin(const std::string& text, std::vector<unsigned char>& bytes);

    // Over libpq: PhotoFile of the user ("" when there is no such row).
    std::string GetPhotoFile(const std::string& userId);
    // This installation's identity, made once at set-up ("" when it has none).
    std::string InstallationID();
    // One column of one mst_ReadingText row. The column must be one of the
    // known large columns ("ReadingText"). Reading fills stream with the
    // value's CP932 bytes (unchanged when there is no row). Writing runs on
    // Database inside the caller's transaction and throws EDatabaseError
    // unless exactly one row was stored.
    void ReadingTextBlob(const std::string& readingTextId, std::string& stream,
                         const std::string& column, bool write);

    // Who else holds a finger: a live person other than userId whose stored
    // template is of the same finger. Every writer of mst_FingerPrint asks
    // inside its transaction, after LockFingerprints, so two enrolments of
    // one finger at once cannot both pass.
    struct FingerHolder {
        int UserID = 0;
        std::string Name;  // family name, a blank, given name
        std::string LoginID;
    };
    static void LockFingerprints(CDatabase& db);
    static bool FindFingerHolder(CDatabase& db, int userId, const std::vector<unsigned char>& templ,
                                 FingerHolder& holder);  // throws EDatabaseError
    // Own transaction. A finger another person holds is not stored: false
    // without a message, and heldBy names the holder.
    bool SaveFingerprint(int userId, const unsigned char* templ, int length,
                         FingerHolder* heldBy = nullptr);
    void LoadFingerprints();
    // The same without a message: false when it failed (the local templates
    // stay as they were). For the reload after a logout, which always works.
    bool TryLoadFingerprints();
    // The stored templates of the live people, read on db (any thread's own connection);
    // throws EDatabaseError.
    struct StoredFinger {
        int UserID = 0;
        std::vector<unsigned char> Template;
    };
    static std::vector<StoredFinger> ReadFingerprints(CDatabase& db);
    // The local templates replaced by these (the window's thread).
    static void UseFingerprints(const std::vector<StoredFinger>& fingers);
    // A connection of its own to the same server, for work off the window's thread.
    void CopySettingsTo(CDatabase& db) const;

private:
    std::exception_ptr lastFingerError_;
    void OpenCodeList(CQuery& q, const char* group);
    void OpenPara(CQuery& q, const std::string& trainingId, int attribute);
    std::string ReadOneValue(const char* sql, const std::string& id);
};

extern TDataModuleDB* DataModuleDB;

// Shows "E002" for a failure of the data access, "E001" for any other. A server that
// cannot be reached is named under the E002 text (ServerAwayText).
void ShowErrorFor(const std::exception_ptr& error);
// "E002" and the line naming the server that cannot be reached, or that is full or not taking
// connections now (`fault`, else what the shared connection's last try met).
std::string ServerAwayText(platform::ServerFault fault = platform::ServerFault::None);
// What a screen says in place of what it could not read after a database error: the server's
// fault by name when it cannot be reached, else "E002".
std::string ReadFailureText();
// How many failures ShowErrorFor has reported since the program started: a
// screen that reported one while it was being built is not shown.
int ReportedFailures();

}  // namespace manager
