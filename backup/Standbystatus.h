#pragma once
// Whether a standby machine keeps a live copy of the database and how far behind it is, as the
// server sees it (pg_stat_replication, the standbys' slots), and ZENTBackup's line that shows it.
#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Failoverengine.h"
#include "platform/Serverlink.h"

class QThread;

namespace backup {

struct StandbyFollowing {
    std::string name;
    long long lagBytes = 0;
    double lagSeconds = 0;
};

struct StandbySlot {
    std::string name;
    bool active = false;
    bool lost = false;  // it fell behind more than the server keeps: it can never catch up
};

struct StandbyStatus {
    bool asked = false;  // the server answered
    // What answered is a read-only copy (a standby, or an old server told another took over):
    // its own slots say nothing about who follows the server.
    bool readOnly = false;
    std::vector<StandbyFollowing> following;
    std::vector<StandbySlot> held;  // the standbys' slots on the server
};

// Asks the server on conn (a connection of the installation's).
StandbyStatus ReadStandbyStatus(PGconn* conn);
// Asks the server the target names.
StandbyStatus AskStandbyStatus(const platform::ServerTarget& target);
// What the status says, in Japanese, one line per standby.
std::string StandbyStatusText(const StandbyStatus& status);

// Where this machine is a node of the failover engine: its keeper's last report of the engine's
// state (var/engine.state). `here` false: the machine is none (the replication line tells).
struct EngineReport {
    bool here = false;
    long long ageSeconds = 0;  // how long ago the keeper wrote it
    platform::EngineState state;
};
EngineReport ReadEngineReport(const std::string& var);
// A report older than this: the machine's keeper has stopped.
constexpr long long kEngineReportStaleSeconds = 30;
std::string EngineReportText(const EngineReport& report);
// The machine's var/ (SOLVANE_VAR, else the working directory, where scripts/run starts the
// programs).
std::string MachineVar();

// The window's line: asks off the window's thread, now and every few seconds.
class TStandbyLabel : public QLabel {
    Q_OBJECT
public:
    TStandbyLabel(QWidget* parent, platform::ServerTarget target);
    ~TStandbyLabel() override;
    void Refresh();
signals:
    // A new answer is shown (its lines may need another height).
    void Told();

public:
    // How the status is asked (replaceable for tests).
    std::function<StandbyStatus(const platform::ServerTarget&)> Ask = AskStandbyStatus;
    QTimer RefreshTimer;

private:
    platform::ServerTarget target_;
    QThread* thread_ = nullptr;
    std::shared_ptr<StandbyStatus> result_;
};

}  // namespace backup
