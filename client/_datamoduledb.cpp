#include "client/_datamoduledb.h"

#include <QFileInfo>
#include <QIODevice>
#include <QString>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Fingerholder.h"
#include "client/Libpqclass.h"
#include "client/Runvaluesload.h"
#include "client/Sqlite3ex.h"
#include "platform/Clock.h"
#include "platform/Historylock.h"
#include "platform/MessageBox.h"
#include "platform/OneShotTimer.h"
#include "platform/Password.h"
#include "platform/Serverlink.h"

namespace client {

TDataModuleDB* DataModuleDB = nullptr;

namespace {

// Two writers drawing the same MAX + 1 at once: the loser tries again.
constexpr int kNumberAttempts = 8;
using platform::kPatientHistoryLock;
const char* const kHistoryNotSaved =
    "トレーニングの結果を保存できませんでした。\nこの結果は記録されていません。";
// %1: the reason's line, when there is one.
const char* const kHistoryNotSavedAskAgain =
    "トレーニングの結果を保存できませんでした。%1\nもう一度保存しますか？\n"
    "（「いいえ」を選ぶと、今回の成績は残りません。）";
// The same when the run is kept for later.
const char* const kHistoryNotSavedAskAgainKept =
    "トレーニングの結果を保存できませんでした。%1\nもう一度保存しますか？\n"
    "（「いいえ」を選ぶと、書き込めるようになったときに保存します。）";
// Decides after a failed attempt of a save whether it tries again: a key
// clash a few times; a held tablet file (which every statement already
// waits for, Sqlite3ex) again until the save's bound, as the engine may give
// up at once where waiting could not help it.
class CSaveRetry {
public:
    CSaveRetry() : deadline_(BusyWait().NowMs() + BusyWait().SaveBoundMs) {
        BusyWait().Saving = true;
        BusyWait().NoticeShown = false;
    }
    ~CSaveRetry() { Done(); }
    // The screen stops saying it saves.
    void Done() {
        TabletBusyWait& wait = BusyWait();
        if (wait.NoticeShown && wait.Notice) wait.Notice(false);
        wait.NoticeShown = false;
        wait.Saving = false;
    }
    bool Again(const EDatabaseError& e) {
        last_ = e;
        if (e.IsUniqueViolation()) return ++clashes_ < kNumberAttempts;
        if (!e.IsBusy() || BusyWait().Quick) return false;
        TabletBusyWait& wait = BusyWait();
        if (wait.NowMs() >= deadline_) return false;
        wait.Pause(wait.StepMs);
        return true;
    }
    int Clashes() const { return clashes_; }
    const EDatabaseError& Last() const { return last_; }

private:
    int clashes_ = 0;
    int64_t deadline_;
    EDatabaseError last_{""};
};

// Why a run could not be stored in the tablet's file, in the patient's words
// (the file's path is the log's); empty for any other failure.
QString TabletSaveFault(const EDatabaseError& e) {
    if (TabletMode != 1) return {};
    const QString file =
        QFileInfo(QString::fromStdString(TDataModuleDB::TabletDatabaseFile())).absoluteFilePath();
    QString why;
    if (e.IsBusy())
        why = QStringLiteral(
            "タブレット用のデータベースを他のプログラムが使っていて、"
            "しばらく待っても書き込めませんでした。");
    else if (e.IsReadOnly())
        why = QStringLiteral("タブレット用のデータベースは読み取り専用のため、書き込めません。");
    else if (e.IsFileGone() || !QFileInfo::exists(file))
        why = QStringLiteral("タブレット用のデータベースが見つかりません。");
    else if (e.IsDamaged())
        why = QStringLiteral("タブレット用のデータベースが壊れているため、書き込めません。");
    else if (e.IsDiskFull())
        why = QStringLiteral("このパソコンの記憶領域がいっぱいのため、書き込めませんでした。");
    else if (e.IsIoError())
        why = QStringLiteral("タブレット用のデータベースを読み書きできませんでした。");
    if (!why.isEmpty())
        std::fprintf(stderr, "ZENTClient: tablet file %s: %s\n", file.toUtf8().constData(),
                     why.toUtf8().constData());
    return why;
}

// Why a run could not be stored on the server: a server that cannot be reached (or is not the
// installation's) is named; empty for any other failure.
QString ServerSaveFault(const TDataModuleDB& dm) {
    if (TabletMode == 1) return {};
    return QString::fromStdString(dm.LastServerFaultText());
}

const char* const kKeptNotice = "サーバーにつながるまで、結果はこのパソコンに預かっています。";
const char* const kKeptNoticeTablet =
    "データベースに書き込めるようになるまで、結果は別に預かっています。";

std::string Stamp(const char* format) {
    return platform::LocalNow().toString(QString::fromLatin1(format)).toStdString();
}

// The server's words go to the log (the program's standard error), never into a box.
void LogServerWords(const char* what, const std::exception& e) {
    std::fprintf(stderr, "ZENTClient: %s: %s\n", what, e.what());
}

const char* const kNowDate = "to_char(timestamp 'now','YYYYMMDD') AS NowDate";
const char* const kNowTime = "to_char(timestamp 'now','HH24MISS') AS NowTime";

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

int32_t TrainingIdOfKind(int32_t kind) {
    if (kind == 0) return 14;
    if (kind == 1) return 26;
    return kind;
}

CDBMain& Main() { return *CDBMain::Instance(); }

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::string EncodeHexTemplate(const uint8_t* data, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 0x0F];
    }
    return hex;
}

bool DecodeHexTemplate(const std::string& hex, std::vector<uint8_t>& out) {
    out.clear();
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const size_t n = hex.size() / 2;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int hi = digit(hex[2 * i]);
        const int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

TDataModuleDB::InstallSettings TDataModuleDB::ReadInstallSettings() {
    return {EnvOr("SOLVANE_PG_DBNAME", "velmora"), EnvOr("SOLVANE_PG_APPUSER", "velmora")};
}

std::string TDataModuleDB::TabletDatabaseFile() {
    return ReadInstallSettings().DatabaseName + ".db";
}

TDataModuleDB::TDataModuleDB(QObject* owner) : QObject(owner) {
    std::string host;
    Main().Server.GetServerName(host);
    TabletMode = ReadTabletMode();
    const InstallSettings settings = ReadInstallSettings();
    if (TabletMode == 1) {
        auto db = std::make_unique<CLibSQLite3Database>();
        db->Host = host;
        db->DatabaseName = settings.DatabaseName;
        Database = std::move(db);
        Query1 = std::make_unique<CLibSQLite3ExQuery>();
        Query2 = std::make_unique<CLibSQLite3ExQuery>();
    } else {
        auto db = std::make_unique<CLibpqDatabase>();
        db->Host = host;
        db->DatabaseName = settings.DatabaseName;
        db->User = settings.User;
        db->ConnectTimeout = 1;
        db->TryConnect();  // a failure shows itself at the first operation
        Database = std::move(db);
        Query1 = std::make_unique<CLibpqQuery>();
        Query2 = std::make_unique<CLibpqQuery>();
    }
    Query1->Database = Database.get();
    Query2->Database = Database.get();
    if (!DataModuleDB) DataModuleDB = this;
    // What an earlier run of the client could not store goes out now, when the server is up (or
    // the tablet's file takes it).
    Unsent.Load();
    if (TabletMode != 0 || Database->IsConnected()) SendUnsent();
}

TDataModuleDB::~TDataModuleDB() {
    if (sendKeptTimer_) platform::KillOneShot(sendKeptTimer_);
    Query1.reset();
    Query2.reset();
    Database.reset();
    if (DataModuleDB == this) DataModuleDB = nullptr;
}

void TDataModuleDB::NewStatement(ILibDBQuery& q) {
    q.SQL.Clear();
    q.Params.Clear();
}

void TDataModuleDB::Finish(std::initializer_list<ILibDBQuery*> released) {
    for (ILibDBQuery* q : released) q->Release();
    EndOperation();
}

void TDataModuleDB::EndOperation() {
    // The server's connection is kept between operations (opening one costs
    // more than most statements); a transaction never outlives its operation.
    if (TabletMode == 0)
        RollbackQuietly();
    else
        Database->Disconnect();
}

void TDataModuleDB::RollbackQuietly() {
    try {
        Database->Rollback();
    } catch (...) {
    }
}

void TDataModuleDB::ShowError(const std::exception& e) {
    // Ours only: the server's words (English) go to the log.
    LogServerWords("save", e);
    ServerFaultOf(e);
    const std::string why = LastServerFaultText();
    platform::ShowMessageBox(nullptr,
                             QStringLiteral("データベースに保存できませんでした。") +
                                 (why.empty() ? QString() : "\n" + QString::fromStdString(why)),
                             QStringLiteral("エラー"), platform::MsgIcon::None,
                             platform::MsgButtons::Ok);
}

std::string TDataModuleDB::ServerName() const {
    if (Database && !Database->Host.empty()) return Database->Host;
    return EnvOr("PGHOST", "");
}

std::string TDataModuleDB::LastServerFaultText() const {
    return platform::ServerFaultText(LastServerFault, ServerName());
}

bool TDataModuleDB::ServerFaultOf(const std::exception& e) {
    LastServerFault = platform::ServerFault::None;
    if (TabletMode != 0) return false;
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    const std::string state = db ? db->SqlState : "";
    // Without a state on a connection that stands, the driver refused the statement itself.
    if (!state.empty() || !Database->IsConnected())
        LastServerFault = platform::ClassifyServerFailure(e.what(), state);
    // A connection that is gone says more than the words of what failed on it.
    if (LastServerFault == platform::ServerFault::None && !Database->IsConnected())
        LastServerFault = platform::ServerFault::Unreachable;
    return LastServerFault != platform::ServerFault::None;
}

bool TDataModuleDB::MayMendItself(const std::exception& e) {
    if (TabletMode == 0) return ServerFaultOf(e);
    // The tablet's file itself (held, full, gone, read-only, damaged), not the statement.
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    return db && (db->IsBusy() || db->IsReadOnly() || db->IsFileGone() || db->IsDamaged() ||
                  db->IsDiskFull() || db->IsIoError());
}

void TDataModuleDB::KeepStore() {
    if (!Unsent.Save())
        std::fprintf(stderr, "ZENTClient: %s: %s\n", CUnsentStore::kFileName,
                     Unsent.LastError.c_str());
    ArmSendKept();
}

void TDataModuleDB::ArmSendKept() {
    // A session this machine left open waits for the next start, not for a timer.
    if (sendKeptTimer_ || (Unsent.Runs.empty() && Unsent.Sessions.empty())) return;
    sendKeptTimer_ = platform::SetOneShot(SendKeptDelayMs, this, WM_SEND_KEPT);
}

void TDataModuleDB::WndProc(platform::WindowMessage& msg) {
    if (msg.id != WM_SEND_KEPT || static_cast<uint32_t>(msg.wParam) != sendKeptTimer_) return;
    sendKeptTimer_ = 0;
    // Not inside another operation: a box that asks runs an event loop of its own in the middle
    // of one.
    if (!sending_ && QThread::currentThread()->loopLevel() <= 1) SendUnsent(true);
    ArmSendKept();
}

// ---------------------------------------------------------------------------
// Login and user lookups

int32_t TDataModuleDB::LoginByPassword(const std::string& loginId, const std::string& password) {
    int32_t result = 0;
    LastLoginHashUnusable = false;
    LastServerFault = platform::ServerFault::None;
    try {
        // The row is fetched by its login ID; the password is verified here,
        // never compared by a statement.
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT * FROM mst_User");
        Query1->SQL.Add("WHERE Deleted = false AND LoginID = $1");
        Query1->Params.Add(loginId);
        Query1->Open();
        platform::PasswordCheck check = platform::PasswordCheck::Mismatch;
        bool unusable = false;
        for (; !Query1->Eof(); Query1->Next()) {
            const std::string stored = Query1->FieldAsString("Passwd");
            check = platform::VerifyPassword(password, stored);
            if (check != platform::PasswordCheck::Mismatch) break;
            unusable |= platform::IsPasswordHash(stored) && !platform::IsUsablePasswordHash(stored);
        }
        LastLoginHashUnusable = check == platform::PasswordCheck::Mismatch && unusable;
        if (check != platform::PasswordCheck::Mismatch) {
            const std::string stored = Query1->FieldAsString("Passwd");
            const int32_t userId = Query1->FieldAsInteger("UserID");
            result = ReadLoginUser();
            if (check == platform::PasswordCheck::MatchLegacy) {
                // An older installation's plain password: replace it by its hash,
                // unless someone changed it meanwhile.
                try {
                    const std::string hash = platform::HashPassword(password);
                    NewStatement(*Query1);
                    Query1->SQL.Add("UPDATE mst_User SET Passwd = $1");
                    Query1->SQL.Add("WHERE UserID = $2 AND Passwd = $3");
                    Query1->Params.Add(hash);
                    Query1->Params.Add(userId);
                    Query1->Params.Add(stored);
                    Query1->ExecSQL();
                } catch (const std::exception&) {
                    // The login stands; the next one tries again.
                }
            }
        }
    } catch (const std::exception& e) {
        LogServerWords("login", e);
        ServerFaultOf(e);
        result = 0;
    }
    Finish({Query1.get()});
    if (result != 0) SendUnsent();
    return result;
}

int32_t TDataModuleDB::LoginByUserID(int32_t userId) {
    int32_t result = 0;
    LastServerFault = platform::ServerFault::None;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT * FROM mst_User");
        Query1->SQL.Add("WHERE Deleted = false AND UserID = $1");
        Query1->Params.Add(userId);
        Query1->Open();
        result = ReadLoginUser();
    } catch (const std::exception& e) {
        LogServerWords("login", e);
        ServerFaultOf(e);
        result = 0;
    }
    Finish({Query1.get()});
    if (result != 0) SendUnsent();
    return result;
}

int32_t TDataModuleDB::ReadLoginUser() {
    if (Query1->Eof()) return 0;
    const int32_t userId = Query1->FieldAsInteger("UserID");
    const int32_t institutionId = Query1->FieldAsInteger("InstitutionID");
    const std::string loginId = Query1->FieldAsString("LoginID");
    const std::string familyName = Query1->FieldAsString("FamilyName");
    const std::string name = Query1->FieldAsString("Name");
    const std::string familyNameKana = Query1->FieldAsString("FamilyNameKana");
    const std::string nameKana = Query1->FieldAsString("NameKana");
    const bool admin = Query1->FieldAsBoolean("AdminFlg");
    const bool trainer = Query1->FieldAsBoolean("TrainerFlg");
    const int32_t textFontSize = Query1->FieldAsInteger("TextFontSize");
    if (admin || trainer) {
        Main().SetStaff(userId, institutionId, loginId, familyName, name, familyNameKana, nameKana);
        return 2;
    }
    Main().SetPatient(userId, institutionId, loginId, familyName, name, familyNameKana, nameKana);
    Main().Patient.TextFontSize = textFontSize == 0 ? 2 : textFontSize;
    return 1;
}

std::string TDataModuleDB::MakeKanaFilter(const std::string& alias, int32_t kanaRow) {
    const std::string column =
        alias.empty() ? std::string("FamilyNameKana") : alias + ".FamilyNameKana";
    auto condition = [&](int row) {
        return column + " SIMILAR TO '(" + KanaRowPatternList(row) + ")%'";
    };
    if (kanaRow >= 1 && kanaRow <= 10) return " AND " + condition(kanaRow);
    if (kanaRow == 11) {
        std::string text = " AND NOT (";
        for (int row = 1; row <= 10; ++row) {
            if (row > 1) text += " OR ";
            text += condition(row);
        }
        return text + ")";
    }
    return {};
}

int32_t TDataModuleDB::GetPatientList(int32_t trainerUserId, int32_t kanaRow, int32_t page,
                                      int32_t pageSize) {
    int32_t result = 0;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(pageSize > 0 ? "SELECT us.UserID, us.FamilyName, us.Name"
                                     : "SELECT COUNT(UserID)");
        Query1->SQL.Add("FROM mst_TrainerInstitution AS ti");
        Query1->SQL.Add(
            "INNER JOIN mst_User AS us ON ti.TrainerUserID = $1 AND ti.InstitutionID = "
            "us.InstitutionID");
        Query1->SQL.Add(
            "WHERE us.Deleted = false AND us.AdminFlg = false AND us.TrainerFlg = false" +
            MakeKanaFilter("us", kanaRow));
        Query1->Params.Add(trainerUserId);
        if (pageSize > 0) {
            Query1->SQL.Add("ORDER BY us.FamilyNameKana, us.NameKana");
            Query1->SQL.Add("OFFSET $2 LIMIT $3");
            Query1->Params.Add(static_cast<int64_t>(page) * pageSize);
            Query1->Params.Add(pageSize);
        }
        Query1->Open();
        if (!Query1->Eof()) result = Query1->FieldAsInteger("COUNT");
    } catch (const std::exception&) {
        Query1->Close();
        result = 0;
    }
    EndOperation();
    // In tablet mode the rows stay for the caller; with PostgreSQL the caller
    // opens the statement again (its text and values are still here).
    if (TabletMode == 0) Query1->Release();
    return result;
}

void TDataModuleDB::GetFingerUserList() {
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(
            "SELECT u.UserID, u.FamilyName, u.Name, u.AdminFlg, u.TrainerFlg, COALESCE(f.No, 0) AS "
            "No");
        Query1->SQL.Add("FROM mst_User AS u LEFT JOIN mst_Fingerprint AS f ON u.UserID = f.UserID");
        Query1->SQL.Add("WHERE u.Deleted = false");
        Query1->SQL.Add("ORDER BY u.FamilyNameKana, u.NameKana");
        Query1->Open();
    } catch (const std::exception&) {
        Query1->Close();
    }
    EndOperation();  // the rows stay in Query1 for the enrolment screen
}

bool TDataModuleDB::SetTextFontSize() {
    if (!Main().IsPatientSet()) return false;
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("UPDATE mst_User SET TextFontSize = $1");
        Query1->SQL.Add("WHERE UserID = $2");
        Query1->Params.Add(Main().Patient.TextFontSize);
        Query1->Params.Add(Main().Patient.UserID);
        Query1->ExecSQL();
        result = true;
    } catch (const std::exception& e) {
        ShowError(e);
        result = false;
    }
    Finish({Query1.get()});
    return result;
}

std::string TDataModuleDB::GetTrainerMessage(int32_t userId) {
    std::string message;
    try {
        if (TabletMode == 1) {
            // One writer at a time on the tablet's file: read and reset under its lock.
            Database->BeginTransaction();
            NewStatement(*Query1);
            Query1->SQL.Add("SELECT TrainerMessage, MessageRead, Logined FROM mst_UserStatus");
            Query1->SQL.Add("WHERE UserID = $1");
            Query1->Params.Add(userId);
            Query1->Open();
            // When only the reset fails, the message is shown and stays waiting.
            if (!Query1->Eof() && Query1->FieldAsInteger("MessageRead") == 1)
                message = Query1->FieldAsString("TrainerMessage");
            Query1->Release();
            NewStatement(*Query1);
            Query1->SQL.Add("UPDATE mst_UserStatus SET MessageRead = 0");
            Query1->SQL.Add("WHERE UserID = $1");
            Query1->Params.Add(userId);
            Query1->ExecSQL();
            Database->EndTransaction();
        } else {
            // Read and mark in one statement: a message written meanwhile stays waiting.
            NewStatement(*Query1);
            Query1->SQL.Add("UPDATE mst_UserStatus SET MessageRead = 0");
            Query1->SQL.Add("WHERE UserID = $1 AND MessageRead = 1");
            Query1->SQL.Add("RETURNING TrainerMessage");
            Query1->Params.Add(userId);
            Query1->Open();
            if (!Query1->Eof()) message = Query1->FieldAsString("TrainerMessage");
        }
    } catch (const std::exception&) {
        RollbackQuietly();
    }
    Finish({Query1.get()});
    return message;
}

void TDataModuleDB::SetLogined(int32_t userId, int32_t state) {
    if (state != 0 && state != 1) return;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("UPDATE mst_UserStatus SET Logined = $1");
        Query1->SQL.Add("WHERE UserID = $2");
        Query1->Params.Add(state);
        Query1->Params.Add(userId);
        Query1->ExecSQL();
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
}

void TDataModuleDB::SetLoginDateTime(int32_t userId, int32_t state) {
    if (state != 0 && state != 1) return;
    const QDateTime now = platform::LocalNow();
    const int32_t date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    const int32_t time =
        now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("UPDATE mst_UserStatus SET LoginDate = $1, LoginTime = $2");
        Query1->SQL.Add("WHERE UserID = $3");
        Query1->Params.Add(date);
        Query1->Params.Add(time);
        Query1->Params.Add(userId);
        Query1->ExecSQL();
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
}

// ---------------------------------------------------------------------------
// Fingerprint rows

// The stored fingers of live people, with their names; on Query1.
bool TDataModuleDB::FindFingerHolder(int32_t userId, const uint8_t* templ, int32_t length,
                                     FingerHolder& holder) {
    NewStatement(*Query1);
    Query1->SQL.Add("SELECT f.UserID, f.FingerPrintData, u.FamilyName, u.Name");
    Query1->SQL.Add("FROM mst_FingerPrint AS f INNER JOIN mst_User AS u ON u.UserID = f.UserID");
    Query1->SQL.Add("WHERE u.Deleted = false AND f.No = 1");
    Query1->Open();
    std::vector<StoredFinger> rows;
    std::map<int32_t, std::string> names;
    for (; !Query1->Eof(); Query1->Next()) {
        const int32_t id = Query1->FieldAsInteger("UserID");
        rows.push_back({id, Query1->FieldAsString("FingerPrintData")});
        names[id] = Query1->FieldAsString("FamilyName") + " " + Query1->FieldAsString("Name");
    }
    Query1->Release();
    const auto held =
        FingerHeldByAnother(rows, std::vector<uint8_t>(templ, templ + std::max(length, 0)), userId);
    if (!held) return false;
    holder = {*held, names[*held]};
    return true;
}

bool TDataModuleDB::FingerHeldBy(int32_t userId, const uint8_t* templ, int32_t length,
                                 FingerHolder& holder) {
    if (!templ || length <= 0) return false;
    bool held = false;
    try {
        held = FindFingerHolder(userId, templ, length, holder);
    } catch (const std::exception&) {
        held = false;
    }
    Finish({Query1.get()});
    return held;
}

bool TDataModuleDB::SaveFingerprint(int32_t userId, const uint8_t* templ, int32_t length,
                                    FingerHolder* heldBy) {
    // An empty template would only destroy the stored one.
    if (!templ || length <= 0) return false;
    bool result = false;
    try {
        const std::string hex = EncodeHexTemplate(templ, static_cast<size_t>(length));
        Database->BeginTransaction();
        // Checked and stored under one lock: another enrolment of this
        // finger, on any machine, waits and then finds it.
        if (TabletMode == 0) {
            NewStatement(*Query1);
            Query1->SQL.Add("SELECT pg_advisory_xact_lock(CAST($1 AS integer), 0)");
            Query1->Params.Add(platform::kFingerprintLock);
            Query1->Open();
            Query1->Release();
        }
        FingerHolder holder;
        if (FindFingerHolder(userId, templ, length, holder)) {
            if (heldBy) *heldBy = holder;
            RollbackQuietly();
            Finish({Query1.get()});
            return false;
        }
        NewStatement(*Query1);
        Query1->SQL.Add("DELETE FROM mst_FingerPrint WHERE UserID = $1");
        Query1->Params.Add(userId);
        Query1->ExecSQL();
        NewStatement(*Query1);
        Query1->SQL.Add("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData)");
        Query1->SQL.Add("VALUES ($1, 1, $2)");
        Query1->Params.Add(userId);
        Query1->Params.Add(hex);
        Query1->ExecSQL();
        Database->EndTransaction();
        result = true;
    } catch (const std::exception&) {
        RollbackQuietly();
        result = false;
    }
    Finish({Query1.get()});
    return result;
}

void TDataModuleDB::LoadFingerprints(IFingerTemplateTarget& target) {
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT u.UserID, f.No, f.FingerPrintData");
        Query1->SQL.Add(
            "FROM mst_User AS u INNER JOIN mst_FingerPrint AS f ON u.UserID = f.UserID");
        Query1->SQL.Add("WHERE u.Deleted = false AND f.No = 1");
        Query1->Open();
        target.Recreate();
        std::vector<uint8_t> bytes;
        for (; !Query1->Eof(); Query1->Next()) {
            const std::string name = Query1->FieldAsString("UserID");
            const std::string hex = Query1->FieldAsString("FingerPrintData");
            uint32_t number = 0;
            if (!target.AddUser(name, &number)) continue;
            if (hex.size() <= 2) continue;
            if (!DecodeHexTemplate(hex, bytes)) continue;
            target.AddFinger(number, bytes);
        }
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
}

void TDataModuleDB::LoadFingerprints() {
    struct FingerTarget : IFingerTemplateTarget {
        CDBFinger& finger;
        explicit FingerTarget(CDBFinger& f) : finger(f) {}
        bool Recreate() override { return finger.Recreate(); }
        bool AddUser(const std::string& name, uint32_t* number) override {
            return finger.AddUser(name, number);
        }
        bool AddFinger(uint32_t number, const std::vector<uint8_t>& t) override {
            return finger.AddFinger(number, t);
        }
    } target(Main().Finger);
    LoadFingerprints(target);
}

// ---------------------------------------------------------------------------
// Training history and ranking

int32_t TDataModuleDB::StoreRun(UnsentRun& run, bool* already) {
    LockPatientHistory(run.UserID);
    if (TabletMode == 0 && !run.RunKey.empty()) {
        // Sent before and stored, though its answer never came back (a cut cable at the commit).
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT HistoryNo, TrainingDate, TrainingTime FROM tbl_TrainingHistory");
        Query1->SQL.Add("WHERE RunKey = $1");
        Query1->Params.Add(run.RunKey);
        Query1->Open();
        if (!Query1->Eof()) {
            const int32_t stored = Query1->FieldAsInteger("HistoryNo");
            run.TrainingDate = Query1->FieldAsString("TrainingDate");
            run.TrainingTime = Query1->FieldAsString("TrainingTime");
            Query1->Release();
            if (already) *already = true;
            return stored;
        }
        Query1->Release();
    }
    if (already) *already = false;
    NewStatement(*Query1);
    Query1->SQL.Add(std::string("SELECT COALESCE(MAX(HistoryNo), 0)+1 AS No, ") + kNowDate + ", " +
                    kNowTime);
    Query1->SQL.Add("FROM tbl_TrainingHistory");
    Query1->SQL.Add("WHERE UserID = $1");
    Query1->Params.Add(run.UserID);
    Query1->Open();
    if (Query1->RecordCount == 0) Query1->RecordCount = 1;
    const int32_t no = Query1->FieldAsInteger("No");
    // A run kept for later holds the time it finished; one stored at once, the server's.
    if (run.TrainingDate.empty()) {
        run.TrainingDate = Query1->FieldAsString("NowDate");
        run.TrainingTime = Query1->FieldAsString("NowTime");
    }
    Query1->Release();

    const PlayConditions& c = run.Conditions;
    const bool keyed = TabletMode == 0;
    NewStatement(*Query1);
    Query1->SQL.Add(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID,");
    Query1->SQL.Add("  GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond,");
    Query1->SQL.Add(
        "  Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, "
        "LevelupSpeed,");
    Query1->SQL.Add(std::string("  ResultMark, ResultTime, ResultAnswer, ResultUnAnswer, "
                                "ResultNotAnswer") +
                    (keyed ? ", RunKey)" : ")"));
    Query1->SQL.Add("VALUES ($1, $2, $3, $4, $5, $6, 0, $7, $8,");
    Query1->SQL.Add("  $9, $10, $11, $12, $13, $14, $15, $16, $17,");
    Query1->SQL.Add(std::string("  $18, $19, $20, $21, $22") + (keyed ? ", $23)" : ")"));
    auto& p = Query1->Params;
    p.Add(run.UserID);
    p.Add(run.TrainingDate);
    p.Add(run.TrainingTime);
    p.Add(no);
    p.Add(c.TrainingID);
    p.Add(run.GroupHistoryNo);
    p.Add(run.TrainerUserID);
    p.Add(run.TrainingSecond);
    p.Add(c.Kind1);
    p.Add(c.Kind2);
    p.Add(c.Level);
    p.Add(c.Speed);
    p.Add(c.Count);
    p.Add(c.Loop);
    p.Add(c.LoopCondition);
    p.Add(c.LevelupLevel);
    p.Add(c.LevelupSpeed);
    p.Add(run.ResultMark);
    p.Add(run.ResultTime);
    p.Add(run.ResultAnswer);
    p.Add(run.ResultUnAnswer);
    p.Add(run.ResultNotAnswer);
    if (keyed) p.Add(run.RunKey);
    Query1->ExecSQL();
    return no;
}

bool TDataModuleDB::SaveHistory(int32_t userId, int32_t trainingSeconds, PlayResult& result) {
    LastRunKept = false;
    int32_t trainer = 0;
    int32_t group = 0;
    CDBTeach& teach = Main().Teach;
    if (teach.Running) {
        teach.CountUp();  // counted before the database is touched
        trainer = Main().Staff.UserID;
        group = teach.GroupHistoryNo;
    }
    UnsentRun run;
    // Each run its own: sent again after a lost answer, it is found and not stored twice.
    if (TabletMode == 0)
        run.RunKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    run.UserID = userId;
    run.GroupHistoryNo = group;
    run.TrainerUserID = trainer;
    run.TrainingSecond = trainingSeconds;
    run.Conditions = result.Conditions;
    // Rounded to six places, as the row keeps it.
    run.ResultMark = std::round(result.ResultMark * 1e6) / 1e6;
    run.ResultTime = result.ResultTime;
    run.ResultAnswer = result.ResultAnswer;
    run.ResultUnAnswer = result.ResultUnAnswer;
    run.ResultNotAnswer = result.ResultNotAnswer;
    // The tablet's file is on this machine, its clock this machine's: the run carries the time
    // it finished, also when it is stored later by the patient's はい after a held file.
    if (TabletMode == 1) {
        run.TrainingDate = Stamp("yyyyMMdd");
        run.TrainingTime = Stamp("HHmmss");
    }
    // Runs kept earlier go first, so the numbers follow the order the runs were played in.
    const bool serverAway = !SendUnsent();
    bool saved = false;
    auto patientStays = [userId] {
        return Main().IsPatientSet() && Main().Patient.UserID == userId;
    };
    for (;;) {
        CSaveRetry retry;
        while (!saved && !serverAway) {
            try {
                // The next number and the insert in one transaction. On the server
                // the patient's lock makes writers for one patient take their
                // turns, so none draws a number another holds; a tablet's write
                // transaction is one writer already. The retry on the key stays
                // as a guard only.
                Database->BeginTransaction();
                UnsentRun attempt = run;
                const int32_t no = StoreRun(attempt, nullptr);
                // The session's row counts the run with it, or neither is stored.
                if (teach.Running && teach.GroupHistoryNo == group) {
                    teach.Stop();
                    WriteGroupRow(teach);
                }
                Database->EndTransaction();
                result.TrainingDate = TextToInteger(attempt.TrainingDate);
                result.TrainingTime = TextToInteger(attempt.TrainingTime);
                saved = true;
                teach.AddHistoryNo(no);
                // The row is newer now than a state kept while the comment was typed.
                if (teach.Running && teach.GroupHistoryNo == group &&
                    Unsent.RemoveSession(userId, group))
                    KeepStore();
            } catch (const EDatabaseError& e) {
                RollbackQuietly();
                if (!retry.Again(e)) break;
            } catch (const std::exception&) {
                RollbackQuietly();
                break;
            }
        }
        Finish({Query1.get()});
        retry.Done();
        if (saved) break;
        // A file held for a while (a copy, a backup) or a server away mends itself: the run is
        // kept. While the patient is still here the tablet offers to try again at once first,
        // the run on the screen.
        const bool mendable = serverAway || MayMendItself(retry.Last());
        QString why = TabletSaveFault(retry.Last());
        if (why.isEmpty()) why = ServerSaveFault(*this);
        const QString reason = why.isEmpty() ? QString() : "\n" + why;
        if (TabletMode == 1 && !serverAway && patientStays()) {
            const platform::MsgResult again = platform::ShowMessageBox(
                nullptr,
                QString::fromUtf8(mendable ? kHistoryNotSavedAskAgainKept
                                           : kHistoryNotSavedAskAgain)
                    .arg(reason),
                QStringLiteral("エラー"), platform::MsgIcon::None, platform::MsgButtons::YesNo);
            if (again == platform::MsgResult::Yes && patientStays()) continue;
            if (!mendable) break;
        }
        if (mendable) {
            if (!serverAway) LogServerWords("run", retry.Last());
            // Kept with the time it finished; stored once the server or the file takes it.
            if (TabletMode == 0) {
                run.TrainingDate = Stamp("yyyyMMdd");
                run.TrainingTime = Stamp("HHmmss");
            }
            Unsent.Runs.push_back(run);
            if (teach.Running && teach.GroupHistoryNo == group) {
                teach.Stop();
                Unsent.KeepSession(SessionState(teach, false));
            }
            KeepStore();
            LastRunKept = true;
            // Told once while it stays so, not after every run (the tablet's box told already).
            if (!keptToldOnce_ && !(TabletMode == 1 && !serverAway && patientStays())) {
                keptToldOnce_ = true;
                const QString named =
                    TabletMode == 1 ? why : QString::fromStdString(LastServerFaultText());
                platform::ShowMessageBox(
                    nullptr,
                    (named.isEmpty() ? QString() : named + "\n") +
                        QString::fromUtf8(TabletMode == 1 ? kKeptNoticeTablet : kKeptNotice),
                    QStringLiteral("お知らせ"), platform::MsgIcon::None, platform::MsgButtons::Ok);
            }
            break;
        }
        // The result page follows either way; a run that was not stored is not
        // passed over in silence.
        LogServerWords("run", retry.Last());
        platform::ShowMessageBox(nullptr, QString::fromUtf8(kHistoryNotSaved) + reason,
                                 QStringLiteral("エラー"), platform::MsgIcon::None,
                                 platform::MsgButtons::Ok);
        break;
    }
    return saved;
}

// In the background the window's thread is held for a moment at most: a held tablet file is
// given up at once, a server that does not answer its connect after a short bound.
TDataModuleDB::BackgroundTry::BackgroundTry(bool background, ILibDatabase* db)
    : wasQuick_(BusyWait().Quick), pg_(background ? dynamic_cast<CLibpqDatabase*>(db) : nullptr) {
    BusyWait().Quick = wasQuick_ || background;
    if (pg_) {
        wasBound_ = pg_->ConnectBoundMs;
        pg_->ConnectBoundMs = SendKeptConnectMs;
    }
}

TDataModuleDB::BackgroundTry::~BackgroundTry() {
    BusyWait().Quick = wasQuick_;
    if (pg_) pg_->ConnectBoundMs = wasBound_;
}

bool TDataModuleDB::SendUnsent(bool background) {
    if (Unsent.Empty() || sending_) return Unsent.Empty();
    struct Sending {
        bool& flag;
        explicit Sending(bool& f) : flag(f) { flag = true; }
        ~Sending() { flag = false; }
    } sending(sending_);
    const BackgroundTry quiet(background, Database.get());
    bool changed = false;
    bool reached = true;
    // Runs first, so a session's row is never completed before its runs are stored.
    while (reached && !Unsent.Runs.empty()) {
        UnsentRun run = Unsent.Runs.front();
        bool stored = false;
        CSaveRetry retry;
        for (;;) {
            try {
                Database->BeginTransaction();
                StoreRun(run, nullptr);
                Database->EndTransaction();
                stored = true;
                break;
            } catch (const EDatabaseError& e) {
                RollbackQuietly();
                if (!retry.Again(e)) break;
            } catch (const std::exception& e) {
                RollbackQuietly();
                retry.Again(EDatabaseError(e.what()));
                break;
            }
        }
        retry.Done();
        if (!stored && MayMendItself(retry.Last())) {
            reached = false;
            break;
        }
        if (!stored) {
            // The server ran the insert and refused this run itself: it stays in the file for
            // the staff, no longer in the way of the others.
            LogServerWords("kept run refused", retry.Last());
            Unsent.SetAside(run);
        }
        Unsent.Runs.erase(Unsent.Runs.begin());
        changed = true;
    }
    while (reached && !Unsent.Sessions.empty()) {
        try {
            WriteSessionRow(Unsent.Sessions.front());
        } catch (const std::exception& e) {
            if (MayMendItself(e)) {
                reached = false;
                break;
            }
            LogServerWords("kept session refused", e);
        }
        Unsent.Sessions.erase(Unsent.Sessions.begin());
        changed = true;
    }
    // Sessions this machine began and never ended (the client killed, the power cut).
    const CDBTeach& teach = Main().Teach;
    for (size_t i = 0; reached && i < Unsent.Open.size();) {
        const OpenSession o = Unsent.Open[i];
        if (teach.Running && teach.GroupHistoryNo == o.GroupHistoryNo && Main().IsPatientSet() &&
            Main().Patient.UserID == o.UserID) {
            ++i;
            continue;
        }
        try {
            CloseOpenSession(o);
        } catch (const std::exception& e) {
            if (MayMendItself(e)) {
                reached = false;
                break;
            }
            LogServerWords("open session", e);
        }
        Unsent.Open.erase(Unsent.Open.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    Finish({Query1.get()});
    if (changed) KeepStore();
    if (reached && Unsent.Runs.empty()) keptToldOnce_ = false;
    // Sent by another operation: the timer has nothing left to send.
    if (sendKeptTimer_ && Unsent.Runs.empty() && Unsent.Sessions.empty()) {
        platform::KillOneShot(sendKeptTimer_);
        sendKeptTimer_ = 0;
    }
    return reached;
}

void TDataModuleDB::CloseOpenSession(const OpenSession& o) {
    NewStatement(*Query1);
    Query1->SQL.Add(
        "DELETE FROM tbl_TrainingGroupHistory WHERE UserID = $1 AND GroupHistoryNo = $2");
    Query1->SQL.Add("  AND NOT EXISTS (SELECT 1 FROM tbl_TrainingHistory h WHERE h.UserID = $1");
    Query1->SQL.Add("  AND h.GroupHistoryNo = $2)");
    Query1->Params.Add(o.UserID);
    Query1->Params.Add(o.GroupHistoryNo);
    Query1->ExecSQL();
}

int32_t TDataModuleDB::GetRanking(int32_t userId, const PlayConditions& conditions, int32_t limit,
                                  RankingRow* rows) {
    int32_t filled = 0;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(
            "SELECT ResultMark, ResultTime, TrainingDate, TrainingTime FROM tbl_TrainingHistory");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2 AND Kind1 = $3 AND Kind2 = $4");
        Query1->SQL.Add("  AND Level = $5 AND Speed = $6");
        Query1->SQL.Add(
            "ORDER BY ResultMark DESC, ResultTime ASC, TrainingDate DESC, TrainingTime DESC");
        Query1->SQL.Add("OFFSET 0 LIMIT $7");
        auto& p = Query1->Params;
        p.Add(userId);
        p.Add(conditions.TrainingID);
        p.Add(conditions.Kind1);
        p.Add(conditions.Kind2);
        p.Add(conditions.Level);
        p.Add(conditions.Speed);
        p.Add(limit);
        Query1->Open();
        while (rows && !Query1->Eof() && filled < 5) {
            RankingRow& r = rows[filled];
            r.ResultMark = Query1->FieldAsFloat("ResultMark");
            r.ResultTime = Query1->FieldAsInteger("ResultTime");
            r.TrainingDate = Query1->FieldAsInteger("TrainingDate");
            r.TrainingTime = Query1->FieldAsInteger("TrainingTime");
            ++filled;
            Query1->Next();
        }
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
    return filled;
}

// ---------------------------------------------------------------------------
// Training menus

void TDataModuleDB::LoadRecommendGroups() {
    Main().PlayParam.ClearRecommendGroups();
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT * FROM mst_TrainingGroup");
        Query1->SQL.Add("WHERE Deleted = false AND Used = true AND TrainingAttribute = 1");
        Query1->SQL.Add("ORDER BY SortNo");
        Query1->Open();
        for (; !Query1->Eof(); Query1->Next()) LoadGroupDetail(1);
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
}

void TDataModuleDB::LoadPatientGroup(int32_t patientUserId) {
    Main().PlayParam.ClearPatientGroups();
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT * FROM mst_Patient");
        Query1->SQL.Add("WHERE PatientUserID = $1");
        Query1->Params.Add(patientUserId);
        Query1->Open();
        const int32_t groupId = Query1->Eof() ? 0 : Query1->FieldAsInteger("TrainingGroupID");
        Query1->Release();
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT * FROM mst_TrainingGroup");
        Query1->SQL.Add("WHERE Deleted = false AND Used = true AND TrainingGroupID = $1");
        Query1->Params.Add(groupId);
        Query1->Open();
        if (!Query1->Eof()) LoadGroupDetail(2);
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
}

void TDataModuleDB::LoadGroupDetail(int32_t kind) {
    try {
        CPlayParamGroup group(Query1->FieldAsInteger("TrainingGroupID"), kind,
                              Query1->FieldAsString("Name"), Query1->FieldAsString("Name2"),
                              Query1->FieldAsString("Note"));
        NewStatement(*Query2);
        Query2->SQL.Add("SELECT * FROM mst_TrainingGroupDetail");
        Query2->SQL.Add("WHERE TrainingGroupID = $1");
        Query2->SQL.Add("ORDER BY DetailNo");
        Query2->Params.Add(group.TrainingGroupID);
        Query2->Open();
        for (; !Query2->Eof(); Query2->Next()) {
            PlayConditions c;
            c.TrainingID = Query2->FieldAsInteger("TrainingID");
            c.Kind1 = Query2->FieldAsInteger("Kind1");
            c.Kind2 = Query2->FieldAsInteger("Kind2");
            c.Level = Query2->FieldAsInteger("Level");
            c.Speed = Query2->FieldAsInteger("Speed");
            c.Count = Query2->FieldAsInteger("Count");
            c.Loop = Query2->FieldAsInteger("Loop");
            c.LoopCondition = Query2->FieldAsInteger("LoopCondition");
            c.LevelupLevel = Query2->FieldAsInteger("LevelupLevel");
            c.LevelupSpeed = Query2->FieldAsInteger("LevelupSpeed");
            group.AddItem(c);
        }
        if (kind == 1)
            Main().PlayParam.AddRecommendGroup(group);
        else if (kind == 2)
            Main().PlayParam.AddPatientGroup(group);
    } catch (const std::exception&) {
    }
    // Query1's rows stay readable for the caller's loop across this disconnect.
    Finish({Query2.get()});
}

std::string TDataModuleDB::GetGroupItemNames(int32_t trainingGroupId, int32_t detailNo,
                                             int32_t count) {
    std::string caption;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(
            "SELECT COALESCE(t.TrainingName, '') AS TrainingName, COALESCE(t.TrainingName2, '') AS "
            "TrainingName2,"
            " COALESCE(c.Name, '') AS Kind1Name, COALESCE(d.Name, '') AS Kind2Name,"
            " COALESCE(e.Name, '') AS LevelName, COALESCE(f.Name, '') AS SpeedName"
            " FROM mst_TrainingGroup AS a"
            " INNER JOIN mst_TrainingGroupDetail AS b ON a.TrainingGroupID = b.TrainingGroupID"
            " LEFT JOIN mst_Training AS t ON b.TrainingID = t.TrainingID"
            " LEFT JOIN mst_TrainingPara AS c ON b.TrainingID = c.TrainingID AND c.ParaAttribute = "
            "1 AND b.Kind1 = c.No"
            " LEFT JOIN mst_TrainingPara AS d ON b.TrainingID = d.TrainingID AND d.ParaAttribute = "
            "2 AND b.Kind2 = d.No"
            " LEFT JOIN mst_TrainingPara AS e ON b.TrainingID = e.TrainingID AND e.ParaAttribute = "
            "3 AND b.Level = e.No"
            " LEFT JOIN mst_TrainingPara AS f ON b.TrainingID = f.TrainingID AND f.ParaAttribute = "
            "4 AND b.Speed = f.No"
            " WHERE a.TrainingGroupID = $1 AND b.DetailNo = $2");
        Query1->Params.Add(trainingGroupId);
        Query1->Params.Add(detailNo);
        Query1->Open();
        if (!Query1->Eof()) caption = ConditionsCaption(count);
    } catch (const std::exception&) {
    }
    Finish({Query1.get()});
    return caption;
}

std::string TDataModuleDB::ConditionsCaption(int32_t count) {
    const std::string ideographicSpace = "\u3000";
    std::string caption = Query1->FieldAsString("TrainingName");
    const std::string kind1 = Query1->FieldAsString("Kind1Name");
    const std::string kind2 = Query1->FieldAsString("Kind2Name");
    const std::string level = Query1->FieldAsString("LevelName");
    const std::string speed = Query1->FieldAsString("SpeedName");
    if (!kind1.empty()) caption += " " + kind1;
    if (!kind2.empty()) caption += ideographicSpace + kind2;
    if (!level.empty()) caption += ideographicSpace + level;
    if (!speed.empty()) caption += ideographicSpace + speed;
    if (count != 0) caption += ideographicSpace + std::to_string(count) + "問";
    return caption;
}

std::string TDataModuleDB::GetPlayedNames(const PlayConditions& played, int32_t count) {
    std::string caption;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(
            "SELECT t.TrainingName, COALESCE(c.Name, '') AS Kind1Name, COALESCE(d.Name, '') AS "
            "Kind2Name, COALESCE(e.Name, '') AS LevelName, COALESCE(f.Name, '') AS SpeedName"
            " FROM mst_Training AS t"
            " LEFT JOIN mst_TrainingPara AS c ON c.TrainingID = t.TrainingID AND c.ParaAttribute "
            "= 1 AND c.No = $2"
            " LEFT JOIN mst_TrainingPara AS d ON d.TrainingID = t.TrainingID AND d.ParaAttribute "
            "= 2 AND d.No = $3"
            " LEFT JOIN mst_TrainingPara AS e ON e.TrainingID = t.TrainingID AND e.ParaAttribute "
            "= 3 AND e.No = $4"
            " LEFT JOIN mst_TrainingPara AS f ON f.TrainingID = t.TrainingID AND f.ParaAttribute "
            "= 4 AND f.No = $5"
            " WHERE t.TrainingID = $1");
        Query1->Params.Add(played.TrainingID);
        Query1->Params.Add(played.Kind1);
        Query1->Params.Add(played.Kind2);
        Query1->Params.Add(played.Level);
        Query1->Params.Add(played.Speed);
        Query1->Open();
        if (!Query1->Eof()) caption = ConditionsCaption(count);
    } catch (const std::exception&) {
        caption.clear();
    }
    Finish({Query1.get()});
    return caption;
}

TDataModuleDB::RulesRead TDataModuleDB::GetTrainingRunRules(int32_t trainingId,
                                                            TrainingRunRules& rules) {
    rules = TrainingRunRules{};
    RulesRead read = RulesRead::Unreadable;
    try {
        const auto trainings = LoadTrainingRunRules(
            [this](const std::string& sql, const std::vector<RuleColumn>& columns,
                   const std::function<void(const std::vector<int64_t>&)>& row) {
                NewStatement(*Query1);
                Query1->SQL.Add(sql);
                Query1->Open();
                std::vector<int64_t> values(columns.size());
                for (; !Query1->Eof(); Query1->Next()) {
                    for (size_t c = 0; c < columns.size(); ++c)
                        values[c] = columns[c].Flag ? Query1->FieldAsBoolean(columns[c].Name)
                                                    : Query1->FieldAsInteger(columns[c].Name);
                    row(values);
                }
                Query1->Release();
            });
        const auto t = trainings.find(trainingId);
        if (t != trainings.end()) rules = t->second;
        read = t != trainings.end() ? RulesRead::Found : RulesRead::NoSuchTraining;
    } catch (const std::exception&) {
        rules = TrainingRunRules{};
        read = RulesRead::Unreadable;
    }
    Finish({Query1.get()});
    return read;
}

// ---------------------------------------------------------------------------
// Reading positions, bookmarks and reading texts

bool TDataModuleDB::GetReadingPosition(int32_t trainingId, int32_t readingTextId, bool& found,
                                       int32_t& position) {
    found = false;
    position = 0;
    if (!Main().IsPatientSet()) return false;
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT Position, Date FROM tbl_ReadingTextPos");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2 AND ReadingTextID = $3");
        Query1->Params.Add(Main().Patient.UserID);
        Query1->Params.Add(trainingId);
        Query1->Params.Add(readingTextId);
        Query1->Open();
        if (!Query1->Eof()) {
            found = true;
            position = Query1->FieldAsInteger("Position");
        }
        result = true;
    } catch (const std::exception&) {
        result = false;
    }
    Finish({Query1.get()});
    return result;
}

bool TDataModuleDB::SetReadingPosition(int32_t trainingId, int32_t readingTextId,
                                       int32_t position) {
    if (!Main().IsPatientSet()) return false;
    const int32_t user = Main().Patient.UserID;
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(std::string("SELECT Position, ") + kNowDate + " FROM tbl_ReadingTextPos");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2 AND ReadingTextID = $3");
        Query1->Params.Add(user);
        Query1->Params.Add(trainingId);
        Query1->Params.Add(readingTextId);
        Query1->Open();
        NewStatement(*Query2);
        if (Query1->Eof()) {
            // The new row's date is the database's, taken in the insertion itself.
            Query2->SQL.Add(
                "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID, Date, "
                "Position)");
            Query2->SQL.Add(
                "VALUES ($1, $2, $3, CAST(to_char(timestamp 'now','YYYYMMDD') AS integer), $4)");
            Query2->Params.Add(user);
            Query2->Params.Add(trainingId);
            Query2->Params.Add(readingTextId);
            Query2->Params.Add(position);
        } else {
            Query2->SQL.Add("UPDATE tbl_ReadingTextPos SET Date = $1, Position = $2");
            Query2->SQL.Add("WHERE UserID = $3 AND TrainingID = $4 AND ReadingTextID = $5");
            Query2->Params.Add(TextToInteger(Query1->FieldAsString("NowDate")));
            Query2->Params.Add(position);
            Query2->Params.Add(user);
            Query2->Params.Add(trainingId);
            Query2->Params.Add(readingTextId);
        }
        Query2->ExecSQL();
        result = true;
    } catch (const std::exception& e) {
        ShowError(e);
        result = false;
    }
    Finish({Query1.get(), Query2.get()});
    return result;
}

bool TDataModuleDB::GetBookmarkPosition(int32_t readingTextId, bool& found, int32_t& position,
                                        int32_t& date, int32_t readingKind) {
    found = false;
    position = 0;
    date = 0;
    if (!Main().IsPatientSet()) return false;
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT Position, Date FROM tbl_ReadingTextPos");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2 AND ReadingTextID = $3");
        Query1->Params.Add(Main().Patient.UserID);
        Query1->Params.Add(TrainingIdOfKind(readingKind));
        Query1->Params.Add(readingTextId);
        Query1->Open();
        if (!Query1->Eof()) {
            found = true;
            position = Query1->FieldAsInteger("Position");
            date = Query1->FieldAsInteger("Date");
        }
        result = true;
    } catch (const std::exception&) {
        result = false;
    }
    Finish({Query1.get()});
    return result;
}

bool TDataModuleDB::GetBookmarkTextID(int32_t& readingTextId, bool& found, int32_t readingKind) {
    found = false;
    if (!Main().IsPatientSet()) return false;
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add("SELECT ReadingTextID FROM tbl_ReadingTextPos");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2");
        Query1->Params.Add(Main().Patient.UserID);
        Query1->Params.Add(TrainingIdOfKind(readingKind));
        Query1->Open();
        if (!Query1->Eof()) {
            found = true;
            readingTextId = Query1->FieldAsInteger("ReadingTextID");
        }
        result = true;
    } catch (const std::exception&) {
        result = false;
    }
    Finish({Query1.get()});
    return result;
}

bool TDataModuleDB::SetBookmark(int32_t readingTextId, int32_t position, int32_t readingKind) {
    if (!Main().IsPatientSet()) return false;
    const int32_t user = Main().Patient.UserID;
    const int32_t trainingId = TrainingIdOfKind(readingKind);
    bool result = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(std::string("SELECT Position, ") + kNowDate + " FROM tbl_ReadingTextPos");
        Query1->SQL.Add("WHERE UserID = $1 AND TrainingID = $2");
        Query1->Params.Add(user);
        Query1->Params.Add(trainingId);
        Query1->Open();
        NewStatement(*Query2);
        if (Query1->Eof()) {
            Query2->SQL.Add(
                "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID, Date, "
                "Position)");
            Query2->SQL.Add(
                "VALUES ($1, $2, $3, CAST(to_char(timestamp 'now','YYYYMMDD') AS integer), $4)");
            Query2->Params.Add(user);
            Query2->Params.Add(trainingId);
            Query2->Params.Add(readingTextId);
            Query2->Params.Add(position);
        } else {
            Query2->SQL.Add(
                "UPDATE tbl_ReadingTextPos SET Date = $1, Position = $2, ReadingTextID = $3");
            Query2->SQL.Add("WHERE UserID = $4 AND TrainingID = $5");
            Query2->Params.Add(TextToInteger(Query1->FieldAsString("NowDate")));
            Query2->Params.Add(position);
            Query2->Params.Add(readingTextId);
            Query2->Params.Add(user);
            Query2->Params.Add(trainingId);
        }
        Query2->ExecSQL();
        result = true;
    } catch (const std::exception& e) {
        ShowError(e);
        result = false;
    }
    Finish({Query1.get(), Query2.get()});
    return result;
}

void TDataModuleDB::GetReadingText(const std::string& readingTextId, QIODevice& stream) {
    try {
        const int32_t id = TextToInteger(readingTextId);
        if (readingTextId.empty() || std::to_string(id) != readingTextId)
            throw EDatabaseError("bad reading text id");
        NewStatement(*Query2);
        Query2->SQL.Add("SELECT readingtext FROM mst_readingtext");
        Query2->SQL.Add("WHERE readingtextid = $1");
        Query2->Params.Add(id);
        Query2->Open();
        if (Query2->RecordCount > 0) {
            // Copied byte for byte: CP932 as the connection delivers it.
            const std::string body = Query2->FieldAsCp932("ReadingText");
            if (!body.empty()) stream.write(body.data(), static_cast<qint64>(body.size()));
        }
    } catch (const std::exception&) {
    }
    Finish({Query2.get()});
}

// ---------------------------------------------------------------------------
// Guided-training history

int32_t TDataModuleDB::NextGroupNumber(int32_t userId, std::string* nowDate, std::string* nowTime) {
    // 1 + the greater of the guided trainings' numbers and the numbers that
    // saved runs carry, so runs whose group row was never written are not
    // merged into the next guided training.
    int32_t greatest = 0;
    const char* tables[] = {"tbl_TrainingGroupHistory", "tbl_TrainingHistory"};
    for (const char* table : tables) {
        NewStatement(*Query1);
        Query1->SQL.Add(std::string("SELECT COALESCE(MAX(GroupHistoryNo), 0)+1 AS No, ") +
                        kNowDate + ", " + kNowTime);
        Query1->SQL.Add(std::string("FROM ") + table);
        Query1->SQL.Add("WHERE UserID = $1");
        Query1->Params.Add(userId);
        Query1->Open();
        if (Query1->RecordCount == 0) Query1->RecordCount = 1;
        greatest = std::max(greatest, Query1->FieldAsInteger("No"));
        if (nowDate && nowDate->empty()) *nowDate = Query1->FieldAsString("NowDate");
        if (nowTime && nowTime->empty()) *nowTime = Query1->FieldAsString("NowTime");
        Query1->Release();
    }
    return greatest;
}

void TDataModuleDB::LockPatientHistory(int32_t userId) {
    // On the server, writers that number this patient's runs and sessions
    // (another client, the tablet import, the exchange) take their turns;
    // a tablet's write transaction is one writer already.
    if (TabletMode != 0) return;
    NewStatement(*Query1);
    Query1->SQL.Add("SELECT pg_advisory_xact_lock(CAST($1 AS integer), CAST($2 AS integer))");
    Query1->Params.Add(kPatientHistoryLock);
    Query1->Params.Add(userId);
    Query1->Open();
    Query1->Release();
}

bool TDataModuleDB::GetNextGroupHistoryNo() {
    if (!Main().IsStaffSet() || !Main().IsPatientSet()) return false;
    CDBTeach& teach = Main().Teach;
    const int32_t patient = Main().Patient.UserID;
    bool result = false;
    LastServerFault = platform::ServerFault::None;
    SendUnsent();  // and a session this machine left without a run goes before a new one
    CSaveRetry retry;
    while (!result) {
        try {
            // The number is drawn and its row written in one transaction under
            // the patient's lock, so no other writer can take the number.
            Database->BeginTransaction();
            LockPatientHistory(patient);
            std::string nowDate, nowTime;
            const int32_t no = NextGroupNumber(patient, &nowDate, &nowTime);
            teach.Start(nowDate, nowTime, no);
            teach.Stop();
            NewStatement(*Query1);
            Query1->SQL.Add(
                "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
                "GroupHistoryNo,");
            Query1->SQL.Add(
                std::string("  TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, "
                            "BrainAge, Comment") +
                (TabletMode == 0 ? ", Completed)" : ")"));
            Query1->SQL.Add(std::string("VALUES ($1, $2, $3, $4, 0, $5, 0, 0, 0, ''") +
                            (TabletMode == 0 ? ", false)" : ")"));
            Query1->Params.Add(patient);
            Query1->Params.Add(nowDate);
            Query1->Params.Add(nowTime);
            Query1->Params.Add(no);
            Query1->Params.Add(Main().Staff.UserID);
            Query1->ExecSQL();
            WriteGroupRow(teach);
            Database->EndTransaction();
            result = true;
        } catch (const EDatabaseError& e) {
            RollbackQuietly();
            teach.Reset();
            if (!retry.Again(e)) {
                LogServerWords("session start", e);
                ServerFaultOf(e);
                break;
            }
        } catch (const std::exception&) {
            RollbackQuietly();
            teach.Reset();
            break;
        }
    }
    Finish({Query1.get()});
    if (result && TabletMode == 0) {
        // Until 指導終了, a session this machine may leave without a run (a kill, a power cut):
        // its row goes at the next start when no run has its number.
        Unsent.AddOpen(patient, teach.GroupHistoryNo);
        KeepStore();
    }
    return result;
}

UnsentSession TDataModuleDB::SessionState(const CDBTeach& teach, bool completed) const {
    UnsentSession s;
    s.UserID = Main().Patient.UserID;
    s.GroupHistoryNo = teach.GroupHistoryNo;
    s.TrainingDate = teach.TrainingDate;
    s.TrainingTime = teach.TrainingTime;
    s.TrainerUserID = Main().Staff.UserID;
    s.TrainingSecond = teach.GetSeconds();
    s.Comment = BuildTeachComment(teach.Comment, teach.StartTime.Hour, teach.StartTime.Minute,
                                  teach.StartTime.Second, teach.EndTime.Hour, teach.EndTime.Minute,
                                  teach.EndTime.Second);
    s.Completed = completed;
    return s;
}

void TDataModuleDB::WriteSessionRow(const UnsentSession& s) {
    // Writing the same state again changes nothing, so a kept one is simply sent again.
    NewStatement(*Query1);
    Query1->SQL.Add("UPDATE tbl_TrainingGroupHistory SET TrainingSecond = $1, Comment = $2");
    // Whether 指導終了 completed it; the tablet's file has no such column.
    if (TabletMode == 0)
        Query1->SQL.Add(s.Completed ? "  , Completed = true" : "  , Completed = false");
    Query1->SQL.Add("WHERE UserID = $3 AND GroupHistoryNo = $4");
    Query1->Params.Add(s.TrainingSecond);
    Query1->Params.Add(s.Comment);
    Query1->Params.Add(s.UserID);
    Query1->Params.Add(s.GroupHistoryNo);
    Query1->ExecSQL();
}

void TDataModuleDB::WriteGroupRow(CDBTeach& teach) { WriteSessionRow(SessionState(teach, false)); }

bool TDataModuleDB::StoreSession(bool completed) {
    CDBTeach& teach = Main().Teach;
    LastSessionKept = false;
    teach.Stop();
    const UnsentSession state = SessionState(teach, completed);
    bool saved = false;
    bool mendable = true;  // behind kept runs it waits for them
    // Kept runs of the session go first; a state kept earlier is replaced by this one.
    if (SendUnsent() || Unsent.Runs.empty()) {
        try {
            // One statement: a lost connection is opened again and it runs once.
            WriteSessionRow(state);
            saved = true;
        } catch (const std::exception& e) {
            LogServerWords("session", e);
            mendable = MayMendItself(e);
        }
        Finish({Query1.get()});
    }
    bool keptBefore = false;
    if (saved) {
        keptBefore = Unsent.RemoveSession(state.UserID, state.GroupHistoryNo);
    } else {
        if (!mendable) return false;
        Unsent.KeepSession(state);
        LastSessionKept = true;
    }
    if (completed) Unsent.RemoveOpen(state.UserID, state.GroupHistoryNo);
    if (!saved || completed || keptBefore) KeepStore();
    return true;
}

void TDataModuleDB::KeepGroupHistory() {
    CDBTeach& teach = Main().Teach;
    if (!teach.Running || !Main().IsPatientSet()) return;
    teach.Stop();
    Unsent.KeepSession(SessionState(teach, false));
    // The comment's own save sends it; no timer of the kept ones for it.
    if (!Unsent.Save())
        std::fprintf(stderr, "ZENTClient: %s: %s\n", CUnsentStore::kFileName,
                     Unsent.LastError.c_str());
}

bool TDataModuleDB::UpdateGroupHistory(bool background) {
    CDBTeach& teach = Main().Teach;
    if (!teach.Running || !Main().IsPatientSet()) return false;
    const BackgroundTry quiet(background, Database.get());
    return StoreSession(false);
}

bool TDataModuleDB::DiscardGroupHistory() {
    CDBTeach& teach = Main().Teach;
    if (!teach.Running || !Main().IsPatientSet()) return false;
    bool removed = false;
    try {
        NewStatement(*Query1);
        Query1->SQL.Add(
            "DELETE FROM tbl_TrainingGroupHistory WHERE UserID = $1 AND "
            "GroupHistoryNo = $2");
        Query1->SQL.Add(
            "  AND NOT EXISTS (SELECT 1 FROM tbl_TrainingHistory h WHERE h.UserID = $1");
        Query1->SQL.Add("  AND h.GroupHistoryNo = $2)");
        Query1->Params.Add(Main().Patient.UserID);
        Query1->Params.Add(teach.GroupHistoryNo);
        Query1->ExecSQL();
        removed = true;
    } catch (const std::exception& e) {
        LogServerWords("session", e);
    }
    Finish({Query1.get()});
    // Not removed now: the next start on this machine removes it.
    if (removed && TabletMode == 0) {
        Unsent.RemoveOpen(Main().Patient.UserID, teach.GroupHistoryNo);
        KeepStore();
    }
    return removed;
}

std::string TDataModuleDB::BuildTeachComment(const std::string& comment, int startHour,
                                             int startMinute, int startSecond, int stopHour,
                                             int stopMinute, int stopSecond) {
    // Lines split at CR LF, CR or LF; a final line end adds no empty line.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < comment.size()) {
        size_t end = comment.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(comment.substr(pos));
            break;
        }
        lines.push_back(comment.substr(pos, end - pos));
        pos = end + ((comment[end] == '\r' && end + 1 < comment.size() && comment[end + 1] == '\n')
                         ? 2
                         : 1);
    }
    lines.push_back("[--TeachStartStopTime--]," + TwoDigits(startHour) + "," +
                    TwoDigits(startMinute) + "," + TwoDigits(startSecond) + "," +
                    TwoDigits(stopHour) + "," + TwoDigits(stopMinute) + "," +
                    TwoDigits(stopSecond));
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

bool TDataModuleDB::SaveGroupHistory() {
    CDBTeach& teach = Main().Teach;
    if (!teach.Running || teach.Count == 0 || !Main().IsPatientSet()) return false;
    return StoreSession(true);
}

}  // namespace client
