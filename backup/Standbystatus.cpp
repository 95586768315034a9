/*
 * Finds out how the standby copies of the database fare and turns the answer into Japanese text
 * for a label. One path asks PostgreSQL about replication and slots; the other reads the report
 * file that an engine's keeper leaves on this machine, and where that file is present the server
 * is not asked. The label repeats the question on a timer, does the server query in a worker
 * thread, and sets its text back on its own thread. At most one question is out at a time.
 */
#include "backup/Standbystatus.h"

#include <sys/stat.h>

#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/FileLayer.h"

namespace backup {
namespace {

constexpr int kRefreshMs = 5000;

// SQL NULL becomes an empty string, so a comparison with "t" then reads as false.
std::string Value(PGresult* r, int row, int col) {
    return PQgetisnull(r, row, col) ? std::string() : std::string(PQgetvalue(r, row, col));
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

// An unusable connection returns with asked still false. The recovery test comes first because
// pg_current_wal_lsn() raises an error on a server in recovery, and a read-only answer ends the
// questions there with asked true.
StandbyStatus ReadStandbyStatus(PGconn* conn) {
    StandbyStatus out;
    if (PQstatus(conn) != CONNECTION_OK) return out;
    PGresult* r = PQexec(conn, "SELECT pg_is_in_recovery()");
    const bool recoveryOk = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    out.readOnly = recoveryOk && Value(r, 0, 0) == "t";
    PQclear(r);
    if (!recoveryOk || out.readOnly) {
        out.asked = recoveryOk;
        return out;
    }
    // A standby that has caught up and has nothing to replay shows no lag time: none.
    r = PQexec(conn,
               "SELECT application_name, "
               "CAST(COALESCE(pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn), 0) "
               "AS bigint), COALESCE(EXTRACT(epoch FROM replay_lag), 0) "
               "FROM pg_stat_replication ORDER BY 1");
    const bool rowsOk = PQresultStatus(r) == PGRES_TUPLES_OK;
    for (int i = 0; rowsOk && i < PQntuples(r); ++i)
        out.following.push_back(
            {Value(r, i, 0), std::atoll(PQgetvalue(r, i, 1)), std::atof(PQgetvalue(r, i, 2))});
    PQclear(r);
    // The backslash makes the underscore literal in LIKE, and substr from 9 drops the eight
    // characters of the prefix: standby_kita gives kita.
    r = PQexec(conn,
               "SELECT substr(slot_name, 9), active, COALESCE(wal_status, '') = 'lost' "
               "FROM pg_replication_slots WHERE slot_name LIKE 'standby\\_%' ORDER BY 1");
    const bool slotsOk = PQresultStatus(r) == PGRES_TUPLES_OK;
    for (int i = 0; slotsOk && i < PQntuples(r); ++i)
        out.held.push_back({Value(r, i, 0), Value(r, i, 1) == "t", Value(r, i, 2) == "t"});
    PQclear(r);
    // Both queries must succeed; after one failure the text reports no answer, even if the other
    // list was filled.
    out.asked = rowsOk && slotsOk;
    return out;
}

// PQfinish runs whatever the outcome, since a failed connection attempt also has to be released.
StandbyStatus AskStandbyStatus(const platform::ServerTarget& target) {
    PGconn* conn = platform::ConnectServer(target);
    StandbyStatus s = ReadStandbyStatus(conn);
    PQfinish(conn);
    return s;
}

// An active slot that is not lost adds no line. The closing "none" line appears only when neither
// list gave one.
std::string StandbyStatusText(const StandbyStatus& s) {
    if (!s.asked) return "スタンバイ: サーバーに問い合わせできません。";
    if (s.readOnly)
        return "スタンバイ: 接続先のデータベースは読み取り専用で、サーバーとして働いていません。";
    std::string out;
    const auto line = [&](const std::string& text) {
        if (!out.empty()) out += '\n';
        out += text;
    };
    for (const StandbyFollowing& f : s.following) {
        // Its slot's name is the standby machine's (application_name is its name too).
        line("スタンバイ「" + f.name + "」: 追従中　遅れ " + std::to_string(f.lagBytes) +
             " バイト・" + Seconds(f.lagSeconds) + " 秒");
    }
    for (const StandbySlot& slot : s.held) {
        if (slot.lost)
            line("スタンバイ「" + slot.name +
                 "」: サーバーが保てる上限を超えて遅れたため、もう追いつけません。"
                 "作り直してください。");
        else if (!slot.active)
            line("スタンバイ「" + slot.name +
                 "」: 追従していません（電源が切れているか、ネットワークが切れています）。");
    }
    if (out.empty()) line("スタンバイ: なし（データベースはサーバーのマシンだけにあります）。");
    return out;
}

std::string MachineVar() {
    const char* var = std::getenv("SOLVANE_VAR");
    return var && *var ? var : ".";
}

// A file that cannot be examined leaves here false, which sends the label to the server instead.
// One that exists but cannot be read keeps the default state.
EngineReport ReadEngineReport(const std::string& var) {
    EngineReport out;
    const std::string path = platform::EngineReportFile(var);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return out;
    out.here = true;
    out.ageSeconds = static_cast<long long>(std::time(nullptr) - st.st_mtime);
    std::string text;
    if (platform::ReadWholeFile(path, platform::FileKind::Settings, text))
        out.state = platform::ParseEngineState(text);
    return out;
}

// Age is judged before state, so an old state is not shown as current: 30 seconds still passes, 31
// does not.
std::string EngineReportText(const EngineReport& report) {
    if (report.ageSeconds > kEngineReportStaleSeconds)
        return "スタンバイ: この機械のエンジンの番人から " + std::to_string(report.ageSeconds) +
               " 秒知らせがありません（止まっています）。scripts/run で起動してください。";
    std::string text = platform::EngineStateText(report.state);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return "スタンバイのエンジン:\n" + text;
}

TStandbyLabel::TStandbyLabel(QWidget* parent, platform::ServerTarget target)
    : QLabel(parent), target_(std::move(target)) {
    setObjectName("LabelStandby");
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(QStringLiteral("スタンバイ: 確かめています…"));
    target_.connectTimeout = 5;
    // Its names and every host within those seconds together: a silent server never holds the
    // standby's answer, nor a closing window that waits for the question out.
    target_.connectBoundMs = 5000;
    RefreshTimer.setInterval(kRefreshMs);
    connect(&RefreshTimer, &QTimer::timeout, this, &TStandbyLabel::Refresh);
    RefreshTimer.start();
    // The first question waits for the event loop, so an Ask replaced right after construction is
    // already used for it.
    QTimer::singleShot(0, this, &TStandbyLabel::Refresh);
}

// The worker must have ended before its QThread is deleted, so closing waits for a question still
// out.
TStandbyLabel::~TStandbyLabel() {
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void TStandbyLabel::Refresh() {
    if (thread_) return;  // the last question is still out
    // Shared by both lambdas: the worker writes it, and the label reads it only after the thread
    // has finished, so no lock is needed.
    auto result = std::make_shared<StandbyStatus>();
    const auto ask = Ask;
    const platform::ServerTarget target = target_;
    // On a machine of the engine its keeper's report tells; elsewhere the server's replication.
    const EngineReport engine = ReadEngineReport(MachineVar());
    thread_ = QThread::create([result, ask, target, engine] {
        if (!engine.here) *result = ask(target);
    });
    // With the label as context this runs on the label's thread. Clearing thread_ lets the next
    // tick ask again and keeps the destructor from deleting the thread a second time.
    connect(thread_, &QThread::finished, this, [this, result, engine] {
        setText(QString::fromStdString(engine.here ? EngineReportText(engine)
                                                   : StandbyStatusText(*result)));
        thread_->deleteLater();
        thread_ = nullptr;
        emit Told();
    });
    thread_->start();
}

}  // namespace backup
