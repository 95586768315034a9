/*
 * Gives the manager its database access over two connections to the same server: an ODBC one, used
 * by the queries and all writes, and a libpq one, used to read single values. Connecting the ODBC
 * side opens the code lists, and its queries are closed again before it disconnects. ConnectPq has
 * to run before values are read over libpq, and it also records the host for the ODBC side.
 * Failures either reach the user through ShowErrorFor or are thrown to the caller, depending on
 * the method. Fingerprints are stored on the server under a lock and copied from there into the
 * local template store.
 */
#include "manager/shell/_datamoduledb.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "client/Fingerholder.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/Cp932.h"
#include "platform/Historylock.h"

namespace manager {

// Set by the program's start-up after construction. The error helpers below test it, because they
// may run while no module is registered.
TDataModuleDB* DataModuleDB = nullptr;

namespace {
int reportedFailures = 0;
// A server that is away fails every statement of the action that met it; the
// action reports it once. Cleared when the event loop takes the next event.
bool serverAwayReported = false;

// Without a registered module this is false, and the error text falls back to the general one.
bool ServerAway() { return DataModuleDB && DataModuleDB->Database.Lost(); }
// The action's try to connect again failed: the server itself cannot be reached.
bool ServerUnreachable() { return DataModuleDB && DataModuleDB->Database.Unreachable(); }
}  // namespace

std::string ReadFailureText() {
    // Past this line the module is known to exist, since ServerUnreachable is false without one;
    // the next statement dereferences it untested.
    if (!ServerUnreachable()) return Msg().MessageText("E002");
    // A full server, or one starting up, is said as such, not as one out of reach.
    const platform::ServerFault fault = DataModuleDB->Database.ConnectFault();
    // A connection can be unreachable without a recorded fault; that case is worded as
    // Unreachable.
    return platform::ServerFaultText(
        fault == platform::ServerFault::None ? platform::ServerFault::Unreachable : fault,
        CDBMain::Instance()->GetServerName());
}

int ReportedFailures() { return reportedFailures; }

// Sorts an error by rethrowing it: a data-access error gets E002 or the server-away text, anything
// else gets E001. The failure is counted even when its box is suppressed, so the counter tells a
// caller that something failed, not how many boxes were shown.
void ShowErrorFor(const std::exception_ptr& error) {
    ++reportedFailures;
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError&) {
        const bool away = ServerAway();
        if (away && serverAwayReported) return;
        Msg().ShowMsg(ServerUnreachable() ? ServerAwayText() : Msg().MessageText("E002"));
        if (away && QCoreApplication::instance()) {
            // Set and queued only after the message call. Queued before it, the reset could be
            // taken by a box that runs its own event loop, and the same action's next failure
            // would be shown again.
            serverAwayReported = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { serverAwayReported = false; },
                Qt::QueuedConnection);
        }
    } catch (...) {
        Msg().ShowMsg("E001");
    }
}

std::string ServerAwayText(platform::ServerFault fault) {
    std::string host = CDBMain::Instance()->GetServerName();
    // A full server, or one starting up, answered: said as such, not as one out of reach.
    if (fault == platform::ServerFault::None && DataModuleDB)
        fault = DataModuleDB->Database.ConnectFault();
    if (fault == platform::ServerFault::Full || fault == platform::ServerFault::NotTaking)
        return Msg().MessageText("E002") + "\n" + platform::ServerFaultText(fault, host);
    if (host.empty()) host = "(未設定)";
    // Shown as an error box: the text is not a catalogue id.
    return Msg().MessageText("E002") + "\nデータベースサーバー「" + host + "」に接続できません。";
}

TDataModuleDB::TDataModuleDB() {
    // The role's password is never here: the driver and libpq read it from
    // the password file.
    Database.DatabaseName = CDBServer::DataSource;
    Database.UserName = platform::ApplicationUser();
    // Both handlers capture this object. They are held by its own member, so they do not outlive
    // it.
    Database.AfterConnect = [this] { DatabaseAfterConnect(); };
    Database.BeforeDisconnect = [this] { DatabaseBeforeDisconnect(); };
}

// Nothing may leave a destructor, or the program would terminate, so a failed close is shown
// instead. The global pointer is cleared last, and only if it still points here, so the error
// helpers can use the connection's state until then.
TDataModuleDB::~TDataModuleDB() {
    try {
        Database.Close();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    DisconnectPq();
    if (DataModuleDB == this) DataModuleDB = nullptr;
}

void TDataModuleDB::ClearLogin() {
    UserID.clear();
    LoginID.clear();
    Passwd.clear();
    AdminFlg = false;
    TrainerFlg = false;
}

// Drops any earlier connection first. With no host set it returns false with PgConn null and
// LastServerFault unchanged. After a failed attempt PgConn may stay allocated, which lets
// ReadOneValue report its error or try it again.
bool TDataModuleDB::ConnectPq() {
    DisconnectPq();
    CDBMain* main = CDBMain::Instance();
    char host[260];
    main->GetServerName(host, sizeof host);
    // No host set: libpq would fall back to its environment and defaults and
    // might reach some other server; the user sets the host first.
    if (std::string_view(host).find_first_not_of(" \t") == std::string_view::npos) return false;
    // Port and database come from the same data source as the ODBC
    // connection, so both always reach the same database.
    std::string port = main->GetDataSourceValue("Port");
    if (port.empty()) port = "5432";
    std::string dbname = main->GetDataSourceValue("Database");
    if (dbname.empty()) dbname = "velmora";
    platform::ServerTarget target;
    target.hosts = host;
    target.port = port;
    target.database = dbname;
    target.user = platform::ApplicationUser();
    target.application = "ZENTManager";
    target.connectTimeout = 1;
    // Copied even if the attempt below fails, so the ODBC side and CopySettingsTo use the same
    // host.
    Database.ServerHosts = host;
    PgConn = platform::ConnectServer(target);
    // A null connection has no message of its own, so the classifier then gets an empty text.
    LastServerFault = PgConn && PQstatus(PgConn) == CONNECTION_OK
                          ? platform::ServerFault::None
                          : platform::ClassifyServerError(PgConn ? PQerrorMessage(PgConn) : "");
    if (PgConn && PQstatus(PgConn) == CONNECTION_OK) {
        // This setting belongs to the session and makes text read over libpq arrive in Shift_JIS.
        // It is lost with the session, so ReadOneValue repeats it after every reset.
        PQclear(PQexec(PgConn, "SET CLIENT_ENCODING TO 'SJIS'"));
        return true;
    }
    return false;
}

void TDataModuleDB::DisconnectPq() {
    // A failed connection must be finished too, so only null is tested. Clearing the pointer makes
    // a second call do nothing.
    if (PgConn) {
        PQfinish(PgConn);
        PgConn = nullptr;
    }
}

void TDataModuleDB::OpenCodeList(CQuery& q, const char* group) {
    q.Close();
    q.SQL = "SELECT * FROM mst_CdName WHERE CodeGroup = ?";
    q.SetParams({group});
    q.Open();
}

// The first list that fails ends the sequence and the later ones stay closed. The error is shown
// here and not thrown, so it does not reach the code that connected.
void TDataModuleDB::DatabaseAfterConnect() {
    try {
        OpenCodeList(QueryPrefecture, "PREFECTURE_ID");
        OpenCodeList(QuerySex, "SEX");
        OpenCodeList(QueryDominantHand, "DOMINANT_HAND");
        OpenCodeList(QuerySchoolEducation, "SCHOOL_EDUCATION");
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Covers the lists opened on demand as well as those from DatabaseAfterConnect; a new query member
// on this connection belongs in the list too.
void TDataModuleDB::DatabaseBeforeDisconnect() {
    for (CQuery* q :
         {&QueryPrefecture, &QuerySex, &QueryInstitution, &QueryDominantHand, &QuerySchoolEducation,
          &QueryTraining, &QueryTrainingKind1, &QueryTrainingKind2, &QueryTrainingLevel,
          &QueryTrainingSpeed, &QueryTrainingCount, &QueryWriteTest, &Query1})
        q->Close();
}

void TDataModuleDB::OpenWriteTests() {
    QueryWriteTest.Close();
    QueryWriteTest.SQL = "SELECT * FROM mst_WriteTest ORDER BY Type";
    // This statement has no placeholder, so values left from an earlier one must go.
    QueryWriteTest.Params.clear();
    QueryWriteTest.Open();
}

void TDataModuleDB::OpenInstitutions() {
    QueryInstitution.Close();
    QueryInstitution.SQL =
        "SELECT * FROM mst_Institution WHERE Deleted = false AND InstitutionID <> 0 ORDER BY Name";
    QueryInstitution.Params.clear();
    QueryInstitution.Open();
}

void TDataModuleDB::OpenTrainings() {
    QueryTraining.Close();
    QueryTraining.SQL = "SELECT * FROM mst_Training WHERE GroupFlg = true ORDER BY SortNO";
    QueryTraining.Params.clear();
    QueryTraining.Open();
}

// The attribute selects the kind of parameter: 1 and 2 are the two training kinds, 3 the level, 4
// the speed and 5 the count. Values are bound as text, hence the casts. "IS NOT TRUE" also keeps
// rows whose Deleted is NULL, which "= false" would drop.
void TDataModuleDB::OpenPara(CQuery& q, const std::string& trainingId, int attribute) {
    q.Close();
    q.SQL =
        "SELECT * FROM mst_TrainingPara WHERE TrainingID = CAST(? AS integer) AND ParaAttribute = "
        "CAST(? AS integer) AND Deleted IS NOT TRUE ORDER BY SortNO";
    q.SetParams({trainingId, std::to_string(attribute)});
    q.Open();
}

void TDataModuleDB::OpenTrainingKind1(const std::string& id) {
    OpenPara(QueryTrainingKind1, id, 1);
}
void TDataModuleDB::OpenTrainingKind2(const std::string& id) {
    OpenPara(QueryTrainingKind2, id, 2);
}
void TDataModuleDB::OpenTrainingLevel(const std::string& id) {
    OpenPara(QueryTrainingLevel, id, 3);
}
void TDataModuleDB::OpenTrainingSpeed(const std::string& id) {
    OpenPara(QueryTrainingSpeed, id, 4);
}
void TDataModuleDB::OpenTrainingCount(const std::string& id) {
    OpenPara(QueryTrainingCount, id, 5);
}

// A missing row, a mark nobody set and a failed read all come back as 0 here. WriteTestFullMark
// keeps the last two apart from a real 0.
int TDataModuleDB::GetWriteTestPerfectMark(const std::string& writeTestId) {
    return ReadWriteTestPerfectMark(writeTestId).value_or(0);
}

std::optional<int> TDataModuleDB::WriteTestFullMark(const std::string& writeTestId) {
    bool unset = false;
    const std::optional<int> mark = ReadWriteTestPerfectMark(writeTestId, &unset);
    // Empty when the mark is NULL or the read failed; a test that does not exist still gives 0.
    // After a failed read unset may still be false, but mark is then empty itself.
    return unset ? std::nullopt : mark;
}

// Shows a failure itself and returns empty. It runs on the shared Query1, so whatever result was
// open there is lost.
std::optional<int> TDataModuleDB::ReadWriteTestPerfectMark(const std::string& writeTestId,
                                                           bool* unset) {
    try {
        Query1.Close();
        Query1.SQL = "SELECT PerfectMark FROM mst_WriteTest WHERE WriteTestID = CAST(? AS integer)";
        Query1.SetParams({writeTestId});
        Query1.Open();
        // NULL is a full mark nobody set: not 0, which would refuse every score.
        const bool none = !Query1.IsEmpty() && Query1.FieldByName("PerfectMark").IsNull();
        if (unset) *unset = none;
        int mark = Query1.IsEmpty() || none ? 0 : Query1.FieldByName("PerfectMark").AsInteger();
        Query1.Close();
        return mark;
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return std::nullopt;
    }
}

// Unlike the mark, a failure here is thrown to the caller. An unknown test gives an empty name.
// This also reuses Query1.
std::string TDataModuleDB::GetWriteTestName(const std::string& writeTestId) {
    Query1.Close();
    Query1.SQL = "SELECT WriteTestName FROM mst_WriteTest WHERE WriteTestID = CAST(? AS integer)";
    Query1.SetParams({writeTestId});
    Query1.Open();
    std::string name =
        Query1.IsEmpty() ? std::string() : Query1.FieldByName("WriteTestName").AsString();
    Query1.Close();
    return name;
}

// Doubles single quotes, then backslashes: a'b\c becomes a''b\\c. Neither pass adds the character
// the other looks for, so their order does not change the result. The surrounding quotes are left
// to the caller.
std::string TDataModuleDB::EscapeSql(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    std::string out;
    for (char c : quoted) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

// Writes two upper-case digits per byte, high half first: 0x3F becomes "3F". HexToBin accepts
// upper case only, so the two must stay in step.
std::string TDataModuleDB::BinToHex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

// Reads pairs of digits, "3F" giving 3 * 16 + 15 = 63. A last unpaired character is ignored, and
// an empty text succeeds with no bytes. On false the vector already has its full size but is only
// partly filled, so its content must not be used.
bool TDataModuleDB::HexToBin(const std::string& text, std::vector<unsigned char>& bytes) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const size_t n = text.size() / 2;
    bytes.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        int hi = value(text[2 * i]);
        int lo = value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

// One value over libpq; libpq failures are not data-access errors of the
// ODBC layer, so they throw plain text ("E001").
std::string TDataModuleDB::ReadOneValue(const char* sql, const std::string& id) {
    // Reconnects with the parameters of the original connection and restores the encoding of the
    // new session.
    auto reopen = [this] {
        PQreset(PgConn);
        if (PQstatus(PgConn) == CONNECTION_OK)
            PQclear(PQexec(PgConn, "SET CLIENT_ENCODING TO 'SJIS'"));
    };
    // A connection known to be broken is reopened before the read.
    if (PgConn && PQstatus(PgConn) != CONNECTION_OK) reopen();
    if (!PgConn || PQstatus(PgConn) != CONNECTION_OK)
        throw std::runtime_error(PgConn ? PQerrorMessage(PgConn) : "no connection");
    // The single parameter points into id's own buffer, which outlives both runs of the query.
    const char* params[] = {id.c_str()};
    auto run = [&] {
        // The owner frees the result on every way out, including the throws below.
        return std::unique_ptr<PGresult, decltype(&PQclear)>(
            PQexecParams(PgConn, sql, 1, nullptr, params, nullptr, nullptr, 0), &PQclear);
    };
    auto res = run();
    // One the server dropped while the program was idle shows only now; a
    // read loses nothing by running again on a new one.
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK && PQstatus(PgConn) == CONNECTION_BAD) {
        reopen();
        if (PQstatus(PgConn) == CONNECTION_OK) res = run();
    }
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQerrorMessage(PgConn));
    // A type of its own, so callers can treat a missing row as normal while connection and
    // statement errors pass through.
    if (PQntuples(res.get()) == 0) throw std::out_of_range("no row");
    // A NULL column has length 0 and gives an empty string.
    return std::string(PQgetvalue(res.get(), 0, 0),
                       static_cast<size_t>(PQgetlength(res.get(), 0, 0)));
}

std::string TDataModuleDB::GetPhotoFile(const std::string& userId) {
    // A user without a row and a user without a photo both give an empty string; other errors go
    // to the caller.
    try {
        return ReadOneValue("SELECT PhotoFile FROM mst_User WHERE UserID = $1::integer", userId);
    } catch (const std::out_of_range&) {
        return {};
    }
}

// The stream is output when reading and input when writing. Reading uses the libpq connection and
// writing the ODBC one.
void TDataModuleDB::ReadingTextBlob(const std::string& readingTextId, std::string& stream,
                                    const std::string& column, bool write) {
    // The column is a name in the statement, so it is taken only from this list.
    static const std::array<const char*, 1> kColumns = {"ReadingText"};
    const char* col = nullptr;
    // Takes the list's own literal, so the caller's text never becomes part of the statement.
    for (const char* c : kColumns)
        if (column == c) col = c;
    if (!col) throw std::invalid_argument("unknown column: " + column);

    if (!write) {
        std::string sql = std::string("SELECT ") + col +
                          " FROM mst_ReadingText WHERE ReadingTextID = $1::integer";
        try {
            stream = ReadOneValue(sql.c_str(), readingTextId);
        } catch (const std::out_of_range&) {
            // no row: the stream stays as it is
        }
        return;
    }
    CQuery q(&Database);
    q.SQL = std::string("UPDATE mst_ReadingText SET ") + col +
            " = ? WHERE ReadingTextID = CAST(? AS integer)";
    // Reading delivers the text in Shift_JIS, so writing converts it back from that encoding for
    // the ODBC side.
    q.SetParams({platform::FromCp932(stream), readingTextId});
    long n = q.ExecSQL();
    // No matching row is no error to the database, so the row count is what reveals that nothing
    // was stored.
    if (n != 1) throw EDatabaseError("the reading text " + readingTextId + " was not stored");
}

std::string TDataModuleDB::InstallationID() {
    CQuery q(&Database);
    q.SQL = "SELECT InstallationID FROM mst_Installation LIMIT 1";
    q.Open();
    const std::string id = q.Eof() ? std::string() : q.Fields(0).AsString();
    q.Close();
    return id;
}

// PostgreSQL holds this lock until the transaction ends, so it must be taken inside one; otherwise
// it is gone when the statement finishes. A second program asking for the same lock waits here.
void TDataModuleDB::LockFingerprints(CDatabase& db) {
    CQuery q(&db);
    q.SQL = "SELECT pg_advisory_xact_lock(CAST(? AS integer), 0)";
    q.SetParams({std::to_string(platform::kFingerprintLock)});
    q.ExecSQL();
}

// Walks the same result twice: first to collect the templates for the comparison, then to fetch
// the name and login of the user it found. Only finger 1 of users not deleted is considered. The
// holder is left untouched when the result is false.
bool TDataModuleDB::FindFingerHolder(CDatabase& db, int userId,
                                     const std::vector<unsigned char>& templ,
                                     FingerHolder& holder) {
    CQuery q(&db);
    q.SQL =
        "SELECT f.UserID, f.FingerPrintData, u.FamilyName, u.Name, u.LoginID FROM mst_FingerPrint "
        "f INNER JOIN mst_User u ON u.UserID = f.UserID WHERE u.Deleted = false AND f.No = 1";
    q.Open();
    std::vector<client::StoredFinger> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back(
            {q.FieldByName("UserID").AsInteger(), q.FieldByName("FingerPrintData").AsString()});
    const auto held = client::FingerHeldByAnother(rows, templ, userId);
    if (!held) return false;
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName("UserID").AsInteger() == *held) {
            holder = {
                *held,
                q.FieldByName("FamilyName").AsString() + " " + q.FieldByName("Name").AsString(),
                q.FieldByName("LoginID").AsString()};
            break;
        }
    return true;
}

// Checks and replaces in one transaction under the lock, so two managers cannot both find a finger
// free and store it. False has two meanings: the finger belongs to another user, reported through
// heldBy without a message, or an error occurred, which is shown and leaves heldBy untouched.
bool TDataModuleDB::SaveFingerprint(int userId, const unsigned char* templ, int length,
                                    FingerHolder* heldBy) {
    try {
        Database.StartTransaction();
        LockFingerprints(Database);
        FingerHolder holder;
        // A negative length is taken as 0, which gives an empty template and not a reversed range.
        if (FindFingerHolder(Database, userId,
                             std::vector<unsigned char>(templ, templ + std::max(length, 0)),
                             holder)) {
            Database.Rollback();
            if (heldBy) *heldBy = holder;
            return false;
        }
        // Delete and insert go through the shared helper, which start-up attached to this same
        // connection; attached elsewhere, they would fall outside this transaction.
        gCommonFunc.DeleteFingerPrint(std::to_string(userId));
        gCommonFunc.InsertFingerPrint(
            std::to_string(userId), BinToHex(templ, length > 0 ? static_cast<size_t>(length) : 0));
        Database.Commit();
        return true;
    } catch (...) {
        if (Database.InTransaction()) {
            try {
                // A failed rollback is swallowed so the error that caused it is the one shown.
                Database.Rollback();
            } catch (...) {
            }
        }
        ShowErrorFor(std::current_exception());
        return false;
    }
}

void TDataModuleDB::LoadFingerprints() {
    if (!TryLoadFingerprints()) ShowErrorFor(lastFingerError_);
}

// The quiet form: a failure is kept in lastFingerError_ for LoadFingerprints to show. Success does
// not clear it, so it is meaningful only after false.
bool TDataModuleDB::TryLoadFingerprints() {
    // The local templates are replaced only once the rows have been read.
    try {
        UseFingerprints(ReadFingerprints(Database));
        return true;
    } catch (...) {
        lastFingerError_ = std::current_exception();
        return false;
    }
}

// Works on the connection it is given and touches no member.
std::vector<TDataModuleDB::StoredFinger> TDataModuleDB::ReadFingerprints(CDatabase& db) {
    CQuery q(&db);
    q.SQL =
        "SELECT a.UserID, b.No, b.FingerPrintData FROM mst_User a INNER JOIN mst_FingerPrint b "
        "ON a.UserID = b.UserID WHERE a.Deleted = false AND b.No = 1";
    q.Open();
    std::vector<StoredFinger> out;
    for (q.First(); !q.Eof(); q.Next()) {
        StoredFinger f;
        f.UserID = q.FieldByName("UserID").AsInteger();
        const std::string hex = q.FieldByName("FingerPrintData").AsString();
        // Two digits or fewer count as no template. Such a user, or one with unreadable digits, is
        // still listed with an empty template, and the bytes HexToBin partly filled are dropped.
        if (hex.size() > 2 && HexToBin(hex, f.Template))
            out.push_back(std::move(f));
        else
            out.push_back({f.UserID, {}});
    }
    q.Close();
    return out;
}

// Rebuilds the local store from scratch. Each user is entered under the decimal UserID, so user 42
// is named "42" and a match leads back to the database row. The store's own userNo is a separate
// number, used only to attach the finger. A user the store refuses is skipped and the rest still
// load.
void TDataModuleDB::UseFingerprints(const std::vector<StoredFinger>& fingers) {
    CDBMain* main = CDBMain::Instance();
    main->Recreate();
    for (const StoredFinger& f : fingers) {
        const std::string name = std::to_string(f.UserID);
        uint32_t userNo = 0;
        if (!main->AddUser(name.c_str(), &userNo)) continue;
        if (!f.Template.empty()) main->AddFinger(userNo, f.Template);
    }
}

// Copies the settings but not the two handlers, so opening the other connection does not touch
// this module's queries.
void TDataModuleDB::CopySettingsTo(CDatabase& db) const {
    db.DatabaseName = Database.DatabaseName;
    db.UserName = Database.UserName;
    db.ServerHosts = Database.ServerHosts;
}

}  // namespace manager
