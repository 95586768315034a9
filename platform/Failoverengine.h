#pragma once
// The failover engine under the live copy (pg_auto_failover): how its monitor and its two data
// nodes are made and run on a machine of the installation (argument vectors and environment for
// pg_autoctl, never a shell, no secret among the arguments), and what the engine says about its
// nodes, read whole from `pg_autoctl show state --json`, in Japanese.
#include <string>
#include <vector>

namespace platform {

// One machine of the engine: a data node (the server or the standby) or the monitor.
struct EngineNode {
    std::string var;      // the machine's var/
    std::string name;     // the node's name in the engine ("server", "office")
    std::string address;  // its address in the care home's network
    int port = 5432;
    std::string monitorAddress;  // the monitor's address (data nodes)
    int monitorPort = 5432;
    // The data node's own role on the monitor (a member of the engine's autoctl_node).
    std::string monitorUser = "autoctl_node";
    // Whether a save on the server waits until the standby has it (the engine's replication
    // quorum).
    bool synchronous = true;
};

// The engine's folders and files on the machine, all under var/.
std::string EngineHome(const EngineNode& node);      // var/engine: pg_autoctl's configuration
std::string EnginePgData(const EngineNode& node);    // var/pg/data
std::string EngineSocket(const EngineNode& node);    // var/pg: the database's local socket
std::string EnginePassFile(const EngineNode& node);  // var/engine/pgpass (0600)
std::string EngineCa(const EngineNode& node);        // var/engine/ca.crt
std::string EngineCrl(const EngineNode& node);       // var/engine/crl.pem
std::string EngineCert(const EngineNode& node);      // var/engine/node.crt
std::string EngineKey(const EngineNode& node);       // var/engine/node.key (0600)

// The environment pg_autoctl runs in ("NAME=value"): its home and configuration under var/, the
// password file that holds the engine's passwords, the socket folder.
std::vector<std::string> EngineEnvironment(const EngineNode& node);
// The same for a command a person gives (the state, a switchover): the monitor's machine, busy
// with other work, may take longer to take a connection than the 2 s the engine's tools allow by
// default. The keeper keeps that default, which its timing of a lost node is built on.
constexpr int kEngineCommandConnectSeconds = 15;
std::vector<std::string> EngineCommandEnvironment(const EngineNode& node);
// A monitor that stops answering under a connection is found dead within about this many
// seconds (as the programs find a server dead).
constexpr int kMonitorDeadPeerSeconds = 10;
// The monitor's address for the data nodes: TLS checked against the installation's CA, the
// password from the password file (never in the address).
std::string MonitorUri(const EngineNode& node);

// The role a data node of that name has on the monitor.
std::string MonitorRoleOf(const std::string& nodeName);

// pg_autoctl's argument vectors (argv[0] is "pg_autoctl"). The access rules of every node are
// the installation's own (the administration program writes them whole): the engine never
// edits them, so it never opens `trust`.
std::vector<std::string> CreateMonitorArguments(const EngineNode& node);
std::vector<std::string> CreateDataNodeArguments(const EngineNode& node);
std::vector<std::string> RunArguments(const EngineNode& node);
std::vector<std::string> StopArguments(const EngineNode& node);
std::vector<std::string> ShowStateArguments(const EngineNode& node);
std::vector<std::string> SwitchoverArguments(const EngineNode& node);
// The standby's node put in maintenance (the server stops waiting for it before it goes) or
// taken out of it again; the engine refuses it for the node that takes writes.
std::vector<std::string> MaintenanceArguments(const EngineNode& node, bool enter);
// The role the monitor's health checks name on the data nodes; a check only needs an answer,
// not a session, so the role can log in nowhere.
inline constexpr const char* kHealthCheckRole = "pgautofailover_monitor";
// The data node `name`, whose machine is gone, taken off the monitor from this node.
std::vector<std::string> DropLostNodeArguments(const EngineNode& node, const std::string& name);
// This data node taken off a monitor that is gone (no answer is waited for) and registered with
// the monitor of node.monitorAddress, while its keeper runs on.
std::vector<std::string> DisableMonitorArguments(const EngineNode& node);
std::vector<std::string> EnableMonitorArguments(const EngineNode& node);
// The running keeper told to read its configuration again (it takes a new monitor only then).
std::vector<std::string> ReloadArguments(const EngineNode& node);
// This data node's address as the monitor and the other node reach it, told to the monitor (the
// running keeper reads it again).
std::vector<std::string> SetAddressArguments(const EngineNode& node);
// Whether a save waits for the node named when it is the standby (its replication quorum).
std::vector<std::string> ReplicationQuorumArguments(const EngineNode& node,
                                                    const std::string& nodeName, bool wait);

// The access rules every data node holds for the others (pg_hba.conf lines): the copy and the
// engine's rewind of an old server come from whichever node is the server then, and a new
// standby asks the server's database (`database`) whether its slot is there.
std::string EnginePeerRules(const std::vector<std::string>& dataNodeAddresses,
                            const std::string& database);

// A node as the engine's monitor reports it.
struct EngineNodeState {
    std::string name, host;
    int port = 0;
    std::string reported;  // the node's own state ("primary", "secondary", "demoted", ...)
    std::string assigned;  // the state the monitor wants it in
    bool healthy = false;  // the monitor's last health check reached it
    bool quorum = false;   // a save waits for it when it is the standby
    std::string lsn;       // where its keeper last said it was ("0/0" until it reports)
};

struct EngineState {
    bool read = false;  // the monitor answered and what it said could be read whole
    std::vector<EngineNodeState> nodes;
};

// The engine's state from `pg_autoctl show state --json`; read=false when it is not that.
EngineState ParseEngineState(const std::string& json);
// Whether a node in that state takes writes (primary, wait_primary, single).
bool TakesWrites(const std::string& state);
// How many nodes the engine reports as taking writes (primary, wait_primary, single).
int WritableNodes(const EngineState& state);
// Whether a node in that state takes writes or may be on its way to them: promoted, in an
// election, a state the engine does not name.
bool MayTakeWrites(const std::string& state);
// The state in Japanese for a person: one line per node, what trouble it is in where the engine
// reports one.
std::string EngineStateText(const EngineState& state);
// One node's state in Japanese.
std::string EngineNodeText(const EngineNodeState& node);

// The engine's report as the machine's keeper last heard it from the monitor, for the machine's
// programs (var/engine.state: `show state --json` as it came, empty when the monitor did not
// answer; no secret in it), written every kEngineReportSeconds.
std::string EngineReportFile(const std::string& var);
constexpr int kEngineReportSeconds = 5;

}  // namespace platform
