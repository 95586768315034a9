/*
 * Turns an EngineNode into the paths, environment and argument vectors that pg_autoctl is started
 * with, and turns the engine's JSON report into text for a person; no process is started here. The
 * path functions derive from node.var, and the environment, the monitor's URI and the arguments
 * are built on them, so one call's settings match another's. In the other direction
 * ParseEngineState fills an EngineState, WritableNodes counts its servers, and EngineStateText
 * joins both into sentences. The wording and the cautious write test both come from the table
 * kStates.
 */
#include "platform/Failoverengine.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace platform {

// The one place where the folder is chosen: with var "/srv/v" the password file is
// "/srv/v/engine/pgpass". The password file, the certificates and HOME follow this path, so a
// change here moves them together.
std::string EngineHome(const EngineNode& node) { return node.var + "/engine"; }
std::string EnginePgData(const EngineNode& node) { return node.var + "/pg/data"; }
std::string EngineSocket(const EngineNode& node) { return node.var + "/pg"; }
std::string EnginePassFile(const EngineNode& node) { return EngineHome(node) + "/pgpass"; }
std::string EngineCa(const EngineNode& node) { return EngineHome(node) + "/ca.crt"; }
std::string EngineCrl(const EngineNode& node) { return EngineHome(node) + "/crl.pem"; }
std::string EngineCert(const EngineNode& node) { return EngineHome(node) + "/node.crt"; }
std::string EngineKey(const EngineNode& node) { return EngineHome(node) + "/node.key"; }
// "office" gives "autoctl_office". MonitorUri does not call this: it uses node.monitorUser, whose
// default is "autoctl_node", so the caller has to store the result there for the node to connect
// under its own role.
std::string MonitorRoleOf(const std::string& nodeName) { return "autoctl_" + nodeName; }
std::string EngineReportFile(const std::string& var) { return var + "/engine.state"; }

// PGPASSFILE is what lets MonitorUri leave the password out. pg_autoctl looks for its
// configuration under the XDG folders, so the commands that give only --pgdata have to run with
// the same environment the node was created with.
std::vector<std::string> EngineEnvironment(const EngineNode& node) {
    const std::string home = EngineHome(node);
    return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/share", "XDG_RUNTIME_DIR=" + home,
            "PGPASSFILE=" + EnginePassFile(node),
            // The database's socket stays in the machine's own folder, so that two machines on
            // one host (the tests') never meet in the system's socket folder.
            "PGHOST=" + EngineSocket(node), "PG_REGRESS_SOCK_DIR=" + EngineSocket(node),
            "PATH=/usr/lib/postgresql/15/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8"};
}

// The base list sets no PGCONNECT_TIMEOUT, so the entry added here, "PGCONNECT_TIMEOUT=15", has no
// rival earlier in the vector.
std::vector<std::string> EngineCommandEnvironment(const EngineNode& node) {
    std::vector<std::string> env = EngineEnvironment(node);
    env.push_back("PGCONNECT_TIMEOUT=" + std::to_string(kEngineCommandConnectSeconds));
    return env;
}

// The keepalives cover an idle connection: 4 s of silence, then 3 probes 2 s apart, 4 + 3 * 2 = 10
// s. tcp_user_timeout covers data sent but not acknowledged and is in milliseconds, 10 * 1000 =
// 10000. Only the second follows kMonitorDeadPeerSeconds, so a new value there needs the keepalive
// numbers changed by hand. With verify-full the monitor's certificate must carry monitorAddress.
std::string MonitorUri(const EngineNode& node) {
    // A monitor gone from under a connection (its address changed, its cable pulled) is found
    // dead as the programs find a server dead, not after the system's quarter of an hour: the
    // keeper's statement in flight would otherwise hold it that long.
    return "postgres://" + node.monitorUser + "@" + node.monitorAddress + ":" +
           std::to_string(node.monitorPort) +
           "/pg_auto_failover?sslmode=verify-full&sslrootcert=" + EngineCa(node) +
           "&sslcrl=" + EngineCrl(node) +
           "&keepalives=1&keepalives_idle=4&keepalives_interval=2&keepalives_count=3"
           "&tcp_user_timeout=" +
           std::to_string(kMonitorDeadPeerSeconds * 1000);
}

namespace {

// What both kinds of node are made with: TLS, the installation's CA and its revocation list,
// the machine's own certificate, every peer's certificate checked against its address; the
// access rules (scram-sha-256 only) are the installation's.
std::vector<std::string> Secured(const EngineNode& node) {
    // Options and their values alternate after the leading --skip-pg-hba, which takes none; an
    // entry added or removed has to keep each value right behind its option.
    return {"--skip-pg-hba",  "--ssl-mode",     "verify-full",   "--ssl-ca-file",
            EngineCa(node),   "--ssl-crl-file", EngineCrl(node), "--server-cert",
            EngineCert(node), "--server-key",   EngineKey(node)};
}

// Takes the first list by value because it is extended in place. The order counts: the program
// name and subcommand are in the first list and must stay ahead of the options.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Uses the node's own address and port; the monitor fields of EngineNode play no part when the
// node is the monitor itself.
std::vector<std::string> CreateMonitorArguments(const EngineNode& node) {
    return Joined({"pg_autoctl", "create", "monitor", "--pgdata", EnginePgData(node), "--pgport",
                   std::to_string(node.port), "--hostname", node.address},
                  Secured(node));
}

// The database name is fixed here, while EnginePeerRules takes it from its caller; the two have to
// agree, or the access rule does not match the database this node serves.
std::vector<std::string> CreateDataNodeArguments(const EngineNode& node) {
    return Joined({"pg_autoctl", "create", "postgres", "--pgdata", EnginePgData(node), "--pgport",
                   std::to_string(node.port), "--hostname", node.address, "--name", node.name,
                   "--username", "postgres", "--dbname", "velmora", "--monitor", MonitorUri(node),
                   "--replication-quorum", node.synchronous ? "true" : "false"},
                  Secured(node));
}

std::vector<std::string> RunArguments(const EngineNode& node) {
    return {"pg_autoctl", "run", "--pgdata", EnginePgData(node)};
}

std::vector<std::string> StopArguments(const EngineNode& node) {
    return {"pg_autoctl", "stop", "--pgdata", EnginePgData(node)};
}

// The monitor is given by its URI instead of --pgdata, so the command does not depend on this
// node's stored configuration. The node removed is `name`, not node.name.
std::vector<std::string> DropLostNodeArguments(const EngineNode& node, const std::string& name) {
    // Forced: a machine that is gone never answers the monitor's request to leave.
    return {"pg_autoctl",     "drop",        "node",    "--force", "--monitor",
            MonitorUri(node), "--formation", "default", "--name",  name};
}

// First of three steps in moving to a new monitor: disable, then EnableMonitorArguments, then
// ReloadArguments for the running keeper.
std::vector<std::string> DisableMonitorArguments(const EngineNode& node) {
    return {"pg_autoctl", "disable", "monitor", "--force", "--pgdata", EnginePgData(node)};
}

// The URI is built from node.monitorAddress, which must hold the new monitor's address before this
// is called.
std::vector<std::string> EnableMonitorArguments(const EngineNode& node) {
    return {"pg_autoctl", "enable", "monitor", "--pgdata", EnginePgData(node), MonitorUri(node)};
}

std::vector<std::string> ReloadArguments(const EngineNode& node) {
    return {"pg_autoctl", "reload", "--pgdata", EnginePgData(node)};
}

// ParseEngineState depends on --json; the plain table pg_autoctl prints without it would come back
// as read=false.
std::vector<std::string> ShowStateArguments(const EngineNode& node) {
    return {"pg_autoctl", "show", "state", "--pgdata", EnginePgData(node), "--json"};
}

std::vector<std::string> SwitchoverArguments(const EngineNode& node) {
    return {"pg_autoctl", "perform", "switchover", "--pgdata", EnginePgData(node)};
}

std::vector<std::string> MaintenanceArguments(const EngineNode& node, bool enter) {
    return {"pg_autoctl", enter ? "enable" : "disable", "maintenance", "--pgdata",
            EnginePgData(node)};
}

// node.address must already be the new address; the old one is not needed, as the node is found by
// its data folder.
std::vector<std::string> SetAddressArguments(const EngineNode& node) {
    return {"pg_autoctl",       "set",        "node",      "metadata", "--pgdata",
            EnginePgData(node), "--hostname", node.address};
}

// `node` supplies the data folder through which the monitor is found, and nodeName says whose
// setting changes, so one machine can change it for the other.
std::vector<std::string> ReplicationQuorumArguments(const EngineNode& node,
                                                    const std::string& nodeName, bool wait) {
    return {"pg_autoctl",       "set",    "node",   "replication-quorum",   "--pgdata",
            EnginePgData(node), "--name", nodeName, wait ? "true" : "false"};
}

// Each address gives three lines, one per database, so two nodes give six; an empty list gives an
// empty string. The word replication stays unquoted because pg_hba.conf gives it its special
// meaning only then. The caller's database name is quoted so that it is read as a name even if it
// equals a keyword.
std::string EnginePeerRules(const std::vector<std::string>& dataNodeAddresses,
                            const std::string& database) {
    std::string rules;
    for (const std::string& a : dataNodeAddresses) {
        // A colon occurs in IPv6 addresses and not in IPv4 ones; the full-length mask, 128 or 32
        // bits, limits the rule to that one host.
        const std::string host = a.find(':') == std::string::npos ? a + "/32" : a + "/128";
        for (const std::string& db :
             {std::string("replication"), std::string("postgres"), "\"" + database + "\""})
            rules += "hostssl " + db + " pgautofailover_replicator " + host + " scram-sha-256\n";
    }
    return rules;
}

// All or nothing: read turns true only after the last node has been taken. An early return from
// the loop can leave earlier nodes in the list, so callers must look at read before they use
// nodes.
EngineState ParseEngineState(const std::string& json) {
    EngineState state;
    // pg_autoctl may write its log lines before the document.
    const size_t at = json.find('[');
    if (at == std::string::npos) return state;
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.substr(at)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return state;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) return state;
        const QJsonObject o = v.toObject();
        // Only these three are required, as a node means nothing without them. Other fields fall
        // back when absent: port 0, quorum false, an empty host or lsn.
        if (!o.value("nodename").isString() || !o.value("current_group_state").isString() ||
            !o.value("assigned_group_state").isString())
            return state;
        EngineNodeState n;
        n.name = o.value("nodename").toString().toStdString();
        n.host = o.value("nodehost").toString().toStdString();
        n.port = o.value("nodeport").toInt();
        n.reported = o.value("current_group_state").toString().toStdString();
        n.assigned = o.value("assigned_group_state").toString().toStdString();
        // Only 1 counts as healthy; 0, a negative value and a missing field all come out as false.
        n.healthy = o.value("health").toInt() == 1;
        n.quorum = o.value("replication_quorum").toBool();
        n.lsn = o.value("reported_lsn").toString().toStdString();
        state.nodes.push_back(n);
    }
    // An empty array also gets here: read is true with no nodes, which EngineStateText words
    // differently from a monitor that could not be asked.
    state.read = true;
    return state;
}

// The strict test, for a node settled as a server. "prepare_promotion" is false here but true in
// MayTakeWrites.
bool TakesWrites(const std::string& s) {
    return s == "single" || s == "primary" || s == "wait_primary";
}

namespace {

// One row per state name. Find matches `state` exactly, EngineNodeText prints `words`, and
// MayTakeWrites answers with `toWrites`.
struct StateWords {
    const char* state;
    const char* words;
    bool trouble;   // the state needs a person's attention when it lasts
    bool toWrites;  // takes writes, or may be on its way to (promoted, an election, unknown)
};

// Every state of the engine's nodes (pg_auto_failover 2.0).
constexpr StateWords kStates[] = {
    {"init", "作成中です", false, true},
    {"single", "サーバーです（スタンバイはありません）", true, true},
    {"wait_primary", "サーバーです（スタンバイが追従していません。保存はスタンバイを待ちません）",
     true, true},
    {"primary", "サーバーです（スタンバイが追従しています）", false, true},
    {"join_primary", "サーバーです（スタンバイを迎えています）", false, true},
    {"apply_settings", "サーバーです（設定を切り替えています）", false, true},
    {"draining", "サーバーを降りています（書き込みを止めました）", true, false},
    {"demote_timeout", "サーバーを降りています（書き込みを止めました）", true, false},
    {"demoted", "サーバーを降りました（書き込みを受け付けません）", true, false},
    {"prepare_maintenance", "保守のためサーバーを降りています", false, false},
    {"wait_maintenance", "保守に入るのを待っています", false, false},
    {"maintenance", "保守中です（書き込みも追従もしていません）", true, false},
    {"wait_standby", "スタンバイになる準備をしています", false, false},
    {"catchingup", "スタンバイです（追いつこうとしています）", false, false},
    {"secondary", "スタンバイです（追従しています）", false, false},
    {"prepare_promotion", "サーバーに切り替わっています", false, true},
    {"stop_replication", "サーバーに切り替わっています", false, true},
    {"report_lsn", "切り替えのため進み具合を知らせています", false, true},
    {"fast_forward", "切り替えのため追いついています", false, true},
    {"join_secondary", "スタンバイに戻っています", false, false},
    {"dropped", "エンジンから外されました", true, false},
    // What the monitor holds for a node that has not reported yet.
    {"unknown", "状態をまだ知らせていません", true, true},
};

// Null means a name that is not in the table, for instance from a newer engine, and each caller
// must handle it. The pointer stays valid, as it points into a constant table.
const StateWords* Find(const std::string& state) {
    for (const StateWords& s : kStates)
        if (state == s.state) return &s;
    return nullptr;
}

}  // namespace

// An unlisted state counts as able to write, so that a doubt falls on the cautious side: "demoted"
// gives false, "fast_forward" true, an unheard-of name true.
bool MayTakeWrites(const std::string& state) {
    const StateWords* s = Find(state);
    return !s || s->toWrites;
}

// Both states have to take writes. A server reported "primary" but assigned "draining" is on its
// way out and not counted, while "wait_primary" assigned "primary" is. Health is not considered.
int WritableNodes(const EngineState& state) {
    int n = 0;
    for (const EngineNodeState& node : state.nodes)
        if (TakesWrites(node.reported) && TakesWrites(node.assigned)) ++n;
    return n;
}

// Adds the assigned state only when it differs from the reported one, so a settled node gets one
// phrase. A name missing from the table is shown raw, so the person can still pass it on. No line
// end is added; EngineStateText does that.
std::string EngineNodeText(const EngineNodeState& node) {
    const StateWords* now = Find(node.reported);
    std::string line = "「" + node.name + "」（" + node.host + "）: ";
    line += now ? now->words : "エンジンの知らない状態です（" + node.reported + "）";
    if (node.assigned != node.reported) {
        const StateWords* next = Find(node.assigned);
        line += "。次に: ";
        line += next ? next->words : node.assigned;
    }
    if (!node.healthy) line += "。監視役から応答がありません（電源とケーブルを確かめてください）";
    return line;
}

// An unread state is tested before an empty list, because nodes may be empty in both cases and the
// advice differs.
std::string EngineStateText(const EngineState& state) {
    if (!state.read)
        return "スタンバイ: 監視役のマシンに問い合わせられません（電源とケーブルを確かめて"
               "ください）。";
    if (state.nodes.empty()) return "スタンバイ: なし（エンジンにデータのマシンがありません）。";
    std::string text;
    for (const EngineNodeState& node : state.nodes) text += EngineNodeText(node) + "\n";
    const int writable = WritableNodes(state);
    if (writable == 0)
        text += "書き込みを受け付けるサーバーがありません。保存は切り替えが済むまで待ちます。\n";
    else if (writable > 1)
        text += "二台がサーバーとされています。どちらにも保存しないでください。\n";
    // Said only when exactly one server is counted; in the middle of a switchover nothing is
    // promised about where a save goes. A standby still in "catchingup" adds no sentence either.
    for (const EngineNodeState& node : state.nodes)
        if (node.reported == "secondary" && writable == 1)
            text += node.quorum ? "保存はスタンバイが受け取るまで待ちます（同期）。\n"
                                : "保存はスタンバイを待ちません（非同期）。サーバー機が壊れると、"
                                  "その直前の保存を失うことがあります。\n";
    if (state.nodes.size() == 1)
        text += "スタンバイがありません: サーバーの故障で失うものはダンプの後の保存すべてです。\n";
    return text;
}

}  // namespace platform
