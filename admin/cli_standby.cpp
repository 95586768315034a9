#include "admin/cli_standby.h"

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

#include "admin/Installstate.h"
#include "admin/Messages.h"
#include "admin/Tlsfiles.h"
#include "admin/cli_machines.h"
#include "admin/cli_systemd.h"
#include "platform/ExclusiveFile.h"
#include "platform/Serverlink.h"

namespace admin {

bool EngineNodeHere(const CInstallation& at, platform::EngineNode& node) {
    node = {};
    node.var = at.Var;
    return Exists(platform::EngineHome(node)) && Exists(platform::EnginePgData(node));
}

CToolResult RunEngine(const platform::EngineNode& node, const std::vector<std::string>& argv) {
    std::vector<std::string> all = {"env", "-i"};
    for (const std::string& e : platform::EngineCommandEnvironment(node)) all.push_back(e);
    all.insert(all.end(), argv.begin(), argv.end());
    return RunAsServerAccount(all);
}

platform::EngineState AskEngine(const platform::EngineNode& node) {
    const CToolResult r = RunEngine(node, platform::ShowStateArguments(node));
    if (!r.Ok()) return {};
    return platform::ParseEngineState(r.Out);
}

namespace {

// Trouble the engine reports: no node or two taking writes, a node it cannot reach, a node on
// its way between states.
bool Trouble(const platform::EngineState& st) {
    if (!st.read || platform::WritableNodes(st) != 1 || st.nodes.size() < 2) return true;
    for (const auto& n : st.nodes)
        if (!n.healthy || n.reported != n.assigned) return true;
    return false;
}

// ---- a switchover's saves ----
//
// The engine (2.0) reads the old server's own report before it waits for a switchover's change
// to be made; a report that crosses it gives the old server its writes back without the standby
// (wait_primary) while the standby is promoted, and what it takes then the rewind throws away.
// So from the moment a switchover is asked the old server takes no save until the engine has
// settled: its database's default is read-only, set on this machine alone (the setting is not
// copied to the other node), and the programs' sessions are ended so that none writes on.

std::string NodePort(const CInstallation& at) {
    return ClusterPort(at).empty() ? "5432" : ClusterPort(at);
}

// Statements on this node's own database, each on its own (ALTER SYSTEM takes no transaction).
CToolResult LocalSql(const platform::EngineNode& node, const std::string& port,
                     const std::vector<std::string>& statements) {
    std::vector<std::string> argv = {"psql", "-X", "-A", "-t",      "-q", "-v", "ON_ERROR_STOP=1",
                                     "-p",   port, "-d", "postgres"};
    for (const std::string& s : statements) {
        argv.push_back("-c");
        argv.push_back(s);
    }
    return RunEngine(node, argv);
}

bool HoldsSaves(const CInstallation& at) {
    std::string conf, error;
    return ReadSmallFile(at.Data() + "/postgresql.auto.conf", conf, error) &&
           conf.find("default_transaction_read_only") != std::string::npos;
}

bool HoldSaves(const platform::EngineNode& node, const std::string& port, std::string& why) {
    CToolResult r = LocalSql(
        node, port,
        {"ALTER SYSTEM SET default_transaction_read_only = on", "SELECT pg_reload_conf()"});
    // A new session has it once the database has read its settings again; the sessions already
    // open then end, so that every one after is read-only.
    bool read = false;
    for (int i = 0; r.Ok() && i < 100 && !read; ++i) {
        const CToolResult shown = LocalSql(node, port, {"SHOW default_transaction_read_only"});
        read = shown.Ok() && shown.Out.rfind("on", 0) == 0;
        if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (read)
        r = LocalSql(node, port,
                     {"SELECT count(pg_terminate_backend(a.pid)) FROM pg_stat_activity a JOIN "
                      "pg_roles r ON r.rolname = a.usename WHERE a.backend_type = 'client "
                      "backend' AND a.pid <> pg_backend_pid() AND NOT r.rolsuper AND r.rolname "
                      "NOT LIKE 'pgautofailover%'"});
    why = r.Ok() && !read ? Text(Msg::SavesNotHeld) : r.Err;
    return r.Ok() && read;
}

bool TakeSavesAgain(const platform::EngineNode& node, const std::string& port) {
    return LocalSql(node, port,
                    {"ALTER SYSTEM RESET default_transaction_read_only", "SELECT pg_reload_conf()"})
        .Ok();
}

// Whether the saves held here may be taken again: this node follows the other now, or no other
// node takes writes or is on its way to them (the switchover refused, or ended the other way).
bool MayTakeSavesAgain(const platform::EngineNode& node, const std::string& port,
                       const std::string& name, const platform::EngineState& st) {
    const CToolResult standby = LocalSql(node, port, {"SELECT pg_is_in_recovery()"});
    if (standby.Ok() && standby.Out.rfind("t", 0) == 0) return true;
    if (!st.read || name.empty()) return false;
    bool here = false;
    for (const platform::EngineNodeState& n : st.nodes) {
        if (n.name == name)
            here = true;
        else if (platform::MayTakeWrites(n.reported) || platform::MayTakeWrites(n.assigned))
            return false;
    }
    return here;
}

// Held by the switchover that holds the saves for as long as it runs (let go with its process),
// opened as the database's account, which the keeper runs as. False, errno EWOULDBLOCK: another
// holds it.
bool TakeSwitchoverLock(const CInstallation& at, platform::ExclusiveFile& lock) {
    CAsServerAccount as;
    return lock.OpenForWrite(at.Var + "/engine/switchover.lock");
}

// The keeper's part: saves a switchover held here and left so (cut short, or its bound passed),
// taken again once they may be.
void TakeLeftSavesAgain(const CInstallation& at, const platform::EngineNode& node,
                        const std::string& name, const std::string& report) {
    platform::ExclusiveFile lock;
    if (!HoldsSaves(at) || !TakeSwitchoverLock(at, lock)) return;
    const std::string port = NodePort(at);
    if (MayTakeSavesAgain(node, port, name, platform::ParseEngineState(report)) &&
        TakeSavesAgain(node, port))
        Say(Text(Msg::SavesTakenAgain));
}

int Status(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const platform::EngineState st = AskEngine(node);
    Say(platform::EngineStateText(st));
    if (HoldsSaves(at)) Say(Text(Msg::SavesHeldHere));
    // What the engine does not report: on the server, a standby whose changes it gave up at the
    // keep-limit can never catch up from them.
    const CToolResult lost = RunEngine(
        node, {"psql", "-X", "-A", "-t", "-q", "-p", NodePort(at), "-d", "postgres", "-c",
               "SELECT count(*) FROM pg_replication_slots WHERE wal_status = 'lost' AND NOT "
               "pg_is_in_recovery()"});
    if (lost.Ok() && !lost.Out.empty() && lost.Out[0] != '0') {
        for (const platform::EngineNodeState& n : st.nodes)
            if (platform::WritableNodes({true, {n}}) == 0)
                Say(Text(Msg::StandbyCannotCatchUp, {n.name}));
        return 3;
    }
    return Trouble(st) ? 3 : 0;
}

std::string EngineSetting(const platform::EngineNode& node, const std::string& key);

// The switchover waits this long for the engine to settle before it leaves the saves it held to
// the keeper.
constexpr int kSettleSeconds = 120;

int Switchover(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const platform::EngineState before = AskEngine(node);
    if (Trouble(before)) {
        Complain(platform::EngineStateText(before));
        return Fail(Text(Msg::SwitchoverNotNow));
    }
    // Only on the machine that takes the saves can they be held.
    const std::string name = EngineSetting(node, "pg_autoctl.name");
    std::string server;
    for (const platform::EngineNodeState& n : before.nodes)
        if (platform::WritableNodes({true, {n}}) == 1) server = n.name;
    if (name.empty() || name != server) return Fail(Text(Msg::SwitchoverOnTheServer, {server}));
    platform::ExclusiveFile lock;
    if (!TakeSwitchoverLock(at, lock))
        return Fail(errno == EWOULDBLOCK
                        ? Text(Msg::SwitchoverRunning)
                        : Text(Msg::FileNotWritten,
                               {at.Var + "/engine/switchover.lock", std::strerror(errno)}));
    Say(Text(Msg::SwitchoverStarted));
    const std::string port = NodePort(at);
    std::string why;
    if (!HoldSaves(node, port, why)) {
        TakeSavesAgain(node, port);
        return Fail(Text(Msg::SwitchoverFailed, {why}));
    }
    // The engine waits until the standby has every save, promotes it and makes the old server
    // its standby; the programs follow by themselves.
    const CToolResult r = RunEngine(node, platform::SwitchoverArguments(node));
    bool taken = false;
    for (int i = 0; i < kSettleSeconds && !taken; ++i) {
        taken = !HoldsSaves(at) || (MayTakeSavesAgain(node, port, name, AskEngine(node)) &&
                                    TakeSavesAgain(node, port));
        if (!taken) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    lock.Close();
    const platform::EngineState after = AskEngine(node);
    Say(platform::EngineStateText(after));
    if (!taken) Say(Text(Msg::SavesHeldHere));
    if (!r.Ok() || Trouble(after)) return Fail(Text(Msg::SwitchoverFailed, {r.Err}));
    Say(Text(Msg::SwitchoverDone));
    return 0;
}

// ---- forming the engine ----

// The name the server's own node has in the engine.
const char* const kServerNode = "server";

bool IsAddress(const std::string& a) {
    unsigned char buf[16];
    return inet_pton(AF_INET, a.c_str(), buf) == 1 || inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

std::string SanOf(const std::string& a) { return (IsAddress(a) ? "IP:" : "DNS:") + a; }

// A certificate for a node of the engine, recorded as that machine's (a shut-out takes it back).
bool IssueNodeCertificate(const CKeyAndCertificate& ca, CInstallState& state,
                          const std::string& machine, std::vector<std::string> addresses,
                          CKeyAndCertificate& out) {
    std::vector<std::string> names = {"DNS:localhost", "IP:127.0.0.1"};
    for (const auto& a : addresses)
        if (std::find(names.begin(), names.end(), SanOf(a)) == names.end())
            names.push_back(SanOf(a));
    if (!IssueServerCertificate(ca, machine, names, out)) return false;
    state.Certificates.push_back({out.Serial, machine, false});
    return true;
}

std::string Verifier(CDbLink& su, const std::string& password, const std::string& role) {
    char* v = PQencryptPasswordConn(su.Conn(), password.c_str(), role.c_str(), "scram-sha-256");
    if (!v) return "";
    const std::string out = v;
    PQfreemem(v);
    return out;
}

// The engine's own files of this machine (var/engine, the server's account's): the CA, its list
// of certificates taken back, the node's certificate and key, and the password file that holds
// the engine's roles of this machine.
bool WriteEngineFiles(const platform::EngineNode& node, const std::string& ca,
                      const std::string& crl, const std::string& key, const std::string& cert,
                      const std::string& pgpass, std::string& error) {
    if (!MakeServerAccountFolder(node.var + "/pg", error) ||
        !MakeServerAccountFolder(platform::EngineHome(node), error))
        return false;
    CAsServerAccount as;
    return WriteSharedFile(platform::EngineCa(node), ca, error) &&
           WriteSharedFile(platform::EngineCrl(node), crl, error) &&
           WritePrivateFile(platform::EngineKey(node), key, error) &&
           WriteSharedFile(platform::EngineCert(node), cert, error) &&
           WritePrivateFile(platform::EnginePassFile(node), pgpass, error);
}

// The database's port where the installation's tools look for it (`network serve`, the
// superuser's link): a copy made by the engine has the engine's, and no such file.
bool KeepPortFile(const CInstallation& at, int port, std::string& error) {
    if (!ClusterPort(at).empty()) return true;
    CAsServerAccount as;
    return WritePrivateFile(at.Pg() + "/port", std::to_string(port) + "\n", error);
}

bool StopDatabase(const platform::EngineNode& node) {
    if (!Exists(platform::EnginePgData(node) + "/postmaster.pid")) return true;
    const CToolResult r = RunAsServerAccount(
        {PgBin("pg_ctl"), "-D", platform::EnginePgData(node), "-m", "fast", "-w", "stop"});
    return r.Ok() || !Exists(platform::EnginePgData(node) + "/postmaster.pid");
}

// The machine's service (where systemd runs and this is root), else the words how it starts.
void InstallService(const CInstallation& at) {
    if (::geteuid() == 0) RunCommandLine({"systemd", "install", at.Pg()});
}

// What the server keeps for a standby that does not follow (its slot's WAL), never more than
// the limit, so that a standby off for weeks cannot fill the server's disk.
bool WriteKeepLimit(const CInstallation& at, const std::string& size, std::string& error) {
    CAsServerAccount as;
    // The engine keeps wal_keep_size (8 GB) of changes whatever a slot needs; read after its
    // settings, ours holds that to the limit too, or the limit would never be reached.
    return WritePrivateFile(at.Data() + "/standby.conf",
                            "# solvane-admin が書きます(standby keep)。\n"
                            "max_slot_wal_keep_size = " +
                                size + "\nwal_keep_size = " + size + "\n",
                            error);
}

bool ValidSize(const std::string& s) {
    const size_t digits = s.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string::npos &&
           (s.substr(digits) == "MB" || s.substr(digits) == "GB" || s.substr(digits) == "TB");
}

// The limit changed on this data node; no password, no role and no copy is touched.
int Keep(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("standby");
    if (!ValidSize(args[0])) return Fail(Text(Msg::KeepSizeBad, {args[0]}));
    platform::EngineNode node;
    if (!EngineNodeHere(at, node) || !Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    std::string error;
    if (!WriteKeepLimit(at, args[0], error)) return Fail(error);
    // The setting takes effect on a reload, without a restart.
    if (Exists(at.Data() + "/postmaster.pid"))
        RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"});
    Say(Text(Msg::KeepSet, {args[0]}));
    return 0;
}

// Whether a save waits until the standby has it. Set for both data nodes, so that it holds
// whichever of them is the standby after a failover; the engine rewrites the server's
// synchronous_standby_names itself.
int Synchronous(const CInstallation& at, const Args& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return WrongUse("standby");
    const bool wait = args[0] == "on";
    platform::EngineNode node;
    if (!EngineNodeHere(at, node) || !Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const platform::EngineState st = AskEngine(node);
    if (!st.read || st.nodes.empty()) {
        Complain(platform::EngineStateText(st));
        return Fail(Text(Msg::SynchronousNotNow));
    }
    for (const platform::EngineNodeState& n : st.nodes) {
        const CToolResult r =
            RunEngine(node, platform::ReplicationQuorumArguments(node, n.name, wait));
        if (!r.Ok())
            return Fail(Text(Msg::EngineToolFailed, {"set node replication-quorum", r.Err}));
    }
    Say(Text(wait ? Msg::SynchronousOn : Msg::SynchronousOff));
    return 0;
}

// A standby's joining file: a machine of the network (its own programs) with the engine's part;
// its copy asks the server for a fast checkpoint.
CJoinPlan StandbyJoinPlan(const std::string& name, const std::string& address,
                          const std::string& monitorAddress, const std::string& passwordOnMonitor,
                          const std::string& replication) {
    CJoinPlan plan;
    plan.Name = name;
    plan.File = JoinFilePathFor(name);
    plan.From = {address};
    plan.Use = "scripts/standby make このファイル";
    plan.Grants = {"pg_checkpoint"};
    plan.Extra = "kind=standby\naddress=" + address + "\nmonitor=" + monitorAddress +
                 "\nmonitor_user=" + platform::MonitorRoleOf(name) +
                 "\nmonitor_password=" + passwordOnMonitor +
                 "\nreplication_password=" + replication + "\n";
    return plan;
}

// A data node as the monitor's joining file names it: its name, its address, the verifier of its
// role there.
struct CMonitorPeer {
    std::string Name, Address, Verifier;
};

// The monitor's joining file: a machine of the network kept for the monitor (no right on the
// programs' tables unless it is joined for them too), the data nodes' roles it lets in.
CJoinPlan MonitorJoinPlan(const std::string& name, const std::string& address,
                          const std::string& ownPassword, const std::string& ownVerifier,
                          const CMonitorPeer& server, const CMonitorPeer& standby) {
    CJoinPlan plan;
    plan.Name = name;
    plan.File = JoinFilePathFor(name);
    plan.From = {address};
    plan.Use = "scripts/standby make このファイル";
    plan.Programs = false;
    plan.Extra = "kind=monitor\naddress=" + address + "\nmonitor_password=" + ownPassword +
                 "\nmonitor_verifier=" + ownVerifier + "\nnode_server=" + server.Name + ";" +
                 server.Address + ";" + server.Verifier + "\nnode_standby=" + standby.Name + ";" +
                 standby.Address + ";" + standby.Verifier + "\n";
    return plan;
}

// The copy's role, the engine's one role on both data nodes: made where it is not, logging in with
// the password of `verifier`, and named as the standby's (a shut-out of that machine ends it).
bool KeepCopyRole(CDbLink& su, const std::string& verifier, const std::string& standby) {
    std::vector<std::vector<std::string>> rows;
    const std::string rep = su.Ident("pgautofailover_replicator");
    return su.Exec("SELECT 1 FROM pg_roles WHERE rolname = 'pgautofailover_replicator'", {},
                   &rows) &&
           (!rows.empty() || su.Exec("CREATE ROLE " + rep + " LOGIN REPLICATION")) &&
           su.Exec("ALTER ROLE " + rep + " LOGIN REPLICATION PASSWORD " + su.Literal(verifier)) &&
           su.Exec("COMMENT ON ROLE " + rep + " IS " + su.Literal("solvane engine: " + standby));
}

// On the server machine: the two joining files of the engine's other machines, each with only
// what that machine needs (its certificate and key, the CA, the monitor's address, the
// passwords of its own roles), and this machine's own engine files.
int Prepare(const CInstallation& at, const Args& args) {
    if (args.size() != 4) return WrongUse("standby");
    const std::string monitor = args[0], monitorAddress = args[1], standby = args[2],
                      standbyAddress = args[3];
    for (const std::string& n : {monitor, standby})
        if (!ValidMachineName(n) || n == kServerNode) return Fail(Text(Msg::EngineBadName, {n}));
    for (const std::string& a : {monitorAddress, standbyAddress})
        if (!IsAddress(a)) return Fail(Text(Msg::NotAnAddress, {a}));
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    if (!Exists(at.Data()) || !Exists(at.Tls() + "/ca.key"))
        return Fail(Text(Msg::EngineNotServer));
    if (state.Served.empty()) return Fail(Text(Msg::NotServing));
    if (const CEngineMachine* m = state.EngineMachine("monitor"))
        return Fail(
            Text(Msg::EngineAlreadyPrepared,
                 {m->Name, state.EngineMachine("standby") ? state.EngineMachine("standby")->Name
                                                          : std::string()}));
    // Two machines cannot decide alone which of them is the server.
    std::vector<std::string> seen = state.Served;
    for (const std::string& a : {monitorAddress, standbyAddress}) {
        if (std::find(seen.begin(), seen.end(), a) != seen.end() || monitor == standby)
            return Fail(Text(Msg::EngineNeedsThree, {a}));
        seen.push_back(a);
    }
    const std::string monitorFile = JoinFilePathFor(monitor);
    for (const std::string& f : {monitorFile, JoinFilePathFor(standby)})
        if (Exists(f)) return Fail(Text(Msg::JoinFileExists, {f}));
    CKeyAndCertificate ca, monitorCert, standbyCert, serverCert;
    if (!ReadCa(at, ca, error)) return Fail(error);
    std::string crl;
    if (!ReadSmallFile(at.Tls() + "/crl.pem", crl, error)) return Fail(error);
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    const std::string port = ClusterPort(at);
    // Each machine's own roles: its role on the monitor; the copy's role, which both data nodes
    // use (the engine has one).
    const std::string monitorOwn = RandomSecret(24), serverOnMonitor = RandomSecret(24),
                      standbyOnMonitor = RandomSecret(24), replication = RandomSecret(24);
    const std::string vMonitor = Verifier(su, monitorOwn, "autoctl_node"),
                      vServer = Verifier(su, serverOnMonitor, platform::MonitorRoleOf(kServerNode)),
                      vStandby = Verifier(su, standbyOnMonitor, platform::MonitorRoleOf(standby)),
                      vReplication = Verifier(su, replication, "pgautofailover_replicator");
    if (vMonitor.empty() || vServer.empty() || vStandby.empty() || vReplication.empty())
        return Fail(Text(Msg::StatementFailed, {su.ConnError()}));
    std::vector<std::string> serverNames = state.Served;
    if (!IssueNodeCertificate(ca, state, monitor, {monitorAddress}, monitorCert) ||
        !IssueNodeCertificate(ca, state, standby, {standbyAddress}, standbyCert) ||
        !IssueNodeCertificate(ca, state, kEngineServerCertificate, serverNames, serverCert))
        return Fail(Text(Msg::TlsNotMade));
    state.Engine = {{"monitor", monitor, monitorAddress},
                    {"server", kServerNode, state.Served[0]},
                    {"standby", standby, standbyAddress}};
    // The copy's role exists before the engine would make it without a password.
    const std::string rep = su.Ident("pgautofailover_replicator");
    if (!KeepCopyRole(su, vReplication, standby))
        return Fail(Text(Msg::StatementFailed, {su.Error()}));
    // A former server is rewound by that role, no superuser (the functions pg_rewind reads the
    // server's files with), where pg_rewind and the engine connect.
    for (const std::string& db : {std::string("postgres"), at.Database()}) {
        CDbLink in = db == "postgres" ? SuperuserLink(at) : SuperuserLink(at, db);
        for (const char* fn :
             {"pg_ls_dir(text, boolean, boolean)", "pg_stat_file(text, boolean)",
              "pg_read_binary_file(text)", "pg_read_binary_file(text, bigint, bigint, boolean)"})
            if (!in.Exec(std::string("GRANT EXECUTE ON FUNCTION pg_catalog.") + fn + " TO " + rep))
                return Fail(Text(Msg::StatementFailed, {in.Error()}));
    }

    const char* keep = std::getenv("SOLVANE_STANDBY_KEEP");
    if (!WriteKeepLimit(at, keep && ValidSize(keep) ? keep : "4GB", error)) return Fail(error);
    platform::EngineNode own;
    own.var = at.Var;
    if (!WriteEngineFiles(own, ca.CertificatePem, crl, serverCert.KeyPem, serverCert.CertificatePem,
                          PgpassLines({monitorAddress}, "5432",
                                      platform::MonitorRoleOf(kServerNode), serverOnMonitor) +
                              PgpassLines({"*"}, port, "pgautofailover_replicator", replication),
                          error) ||
        !state.Save(at, error))
        return Fail(error);

    // The standby's: a machine of the network too (its own programs), with the engine's part.
    CJoinPlan plan =
        StandbyJoinPlan(standby, standbyAddress, monitorAddress, standbyOnMonitor, replication);
    plan.ExtraBlocks = standbyCert.KeyPem + standbyCert.CertificatePem;
    if (const int rc = MakeMachineJoin(at, plan); rc != 0) return rc;

    // The monitor's: a machine of the network as every machine is, whose role's password is
    // changed at its first use (so a copy of the file is refused); the verifiers of the data
    // nodes' roles there, and no password of theirs.
    CJoinPlan monitorPlan = MonitorJoinPlan(monitor, monitorAddress, monitorOwn, vMonitor,
                                            {kServerNode, state.Served[0], vServer},
                                            {standby, standbyAddress, vStandby});
    monitorPlan.ExtraBlocks = monitorCert.KeyPem + monitorCert.CertificatePem;
    if (const int rc = MakeMachineJoin(at, monitorPlan); rc != 0) return rc;
    Say(Text(Msg::EnginePrepared, {monitor, monitorFile, standby, plan.File}));
    // The kit of before knows no engine: a new standby after the server's disk needs this one.
    Say(Text(Msg::KitAgain));
    return 0;
}

// The role of the monitor's health checks on the server (what reaches the standby with its
// copy): a check needs only the server's answer to a connection, not a session, so the role may
// not log in and holds no right and no role, whatever the engine made it with. Kept by each
// keeper with the access rules; nothing on a standby, which takes it from the server.
bool KeepHealthCheckRoleLeast(const platform::EngineNode& node, const std::string& port) {
    const std::string role = platform::kHealthCheckRole;
    const std::string sql =
        "DO $$ DECLARE g text; BEGIN IF pg_is_in_recovery() THEN RETURN; END IF; "
        "IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" +
        role +
        "' AND (rolcanlogin OR rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication OR "
        "rolbypassrls)) THEN ALTER ROLE " +
        role +
        " NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS; END IF; "
        "FOR g IN SELECT a.rolname FROM pg_auth_members m JOIN pg_roles a ON a.oid = m.roleid "
        "JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = '" +
        role + "' LOOP EXECUTE format('REVOKE %I FROM " + role + "', g); END LOOP; END $$";
    const CToolResult r = RunEngine(node, {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-p", port,
                                           "-d", "postgres", "-c", sql});
    if (!r.Ok()) Complain(Text(Msg::EngineToolFailed, {"roles", r.Err}));
    return r.Ok();
}

// On the server machine: the installation's own cluster (var/pg) registered as the engine's
// first data node; from then on the engine's keeper runs it.
int Register(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    const CEngineMachine* monitor = state.EngineMachine("monitor");
    const CEngineMachine* server = state.EngineMachine("server");
    platform::EngineNode node;
    node.var = at.Var;
    // The monitor's machine and the standby's have an engine of their own but no standby
    // prepared: the command is for the server.
    if ((!monitor || !server) && Exists(platform::EngineHome(node)))
        return Fail(Text(Msg::RegisterNotHere));
    if (!monitor || !server || !Exists(platform::EnginePassFile(node)))
        return Fail(Text(Msg::EngineNotPrepared));
    if (EngineNodeHere(at, node) && Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::EngineAlreadyHere, {at.Var}));
    node.name = server->Name;
    node.address = server->Address;
    node.port = std::stoi(NodePort(at));
    node.monitorAddress = monitor->Address;
    node.monitorUser = platform::MonitorRoleOf(server->Name);
    Say(Text(Msg::EngineRegistering));
    if (!WriteTlsConf(at, error)) return Fail(error);
    // The engine starts the database itself, with its socket in the machine's own folder.
    if (!StopDatabase(node))
        return Fail(Text(Msg::ToolFailed, {"pg_ctl stop", platform::EnginePgData(node)}));
    const CToolResult r = RunEngine(node, platform::CreateDataNodeArguments(node));
    StopDatabase(node);
    if (!r.Ok()) return Fail(Text(Msg::EngineToolFailed, {"create postgres", r.Err}));
    InstallService(at);
    Say(Text(Msg::EngineRegistered));
    return 0;
}

std::string Value(const CJoinFile& j, const char* key) {
    auto it = j.Values.find(key);
    return it == j.Values.end() ? std::string() : it->second;
}

// The key and the machine's own certificate among the file's blocks (the CA is the first).
void NodeBlocks(const CJoinFile& j, std::string& key, std::string& cert) {
    bool first = true;
    for (const std::string& b : j.Blocks) {
        if (b.find("PRIVATE KEY-----") != std::string::npos) key = b;
        if (b.rfind("-----BEGIN CERTIFICATE-----", 0) == 0) {
            if (!first) cert = b;
            first = false;
        }
    }
}

std::string SqlLiteral(const std::string& v) {
    std::string out = "'";
    for (char c : v) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

int MakeMonitor(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    node.var = at.Var;
    node.name = Value(j, "machine");
    node.address = Value(j, "address");
    std::string key, cert, error;
    NodeBlocks(j, key, cert);
    struct Peer {
        std::string name, address, verifier;
    };
    std::vector<Peer> peers;
    for (const char* k : {"node_server", "node_standby"}) {
        const std::string v = Value(j, k);
        const size_t a = v.find(';'), b = v.find(';', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            return Fail(Text(Msg::EngineWrongFile, {file}));
        peers.push_back({v.substr(0, a), v.substr(a + 1, b - a - 1), v.substr(b + 1)});
    }
    const std::string verifier = Value(j, "monitor_verifier");
    for (const Peer& p : peers)
        if (!ValidMachineName(p.name) || !IsAddress(p.address) ||
            p.verifier.rfind("SCRAM-SHA-256$", 0) != 0)
            return Fail(Text(Msg::EngineWrongFile, {file}));
    if (!ValidMachineName(node.name) || !IsAddress(node.address) || key.empty() || cert.empty() ||
        verifier.rfind("SCRAM-SHA-256$", 0) != 0 || Value(j, "monitor_password").empty())
        return Fail(Text(Msg::EngineWrongFile, {file}));
    // Its role on the server first: the file's password is changed there, so that a copy of the
    // file is refused before any monitor is made from it.
    if (const int rc = ApplyJoinFile(at, file, false, false); rc != 0) return rc;
    if (!MakePrivateFolder(at.Var, error) ||
        !WriteEngineFiles(node, j.Ca, j.Crl, key, cert,
                          PgpassLines({node.address, platform::EngineSocket(node)}, "5432",
                                      "autoctl_node", Value(j, "monitor_password")),
                          error))
        return Fail(error);
    const CToolResult r = RunEngine(node, platform::CreateMonitorArguments(node));
    if (!r.Ok()) return Fail(Text(Msg::EngineToolFailed, {"create monitor", r.Err}));
    StopDatabase(node);
    // Who may come in: this machine's account through its own socket, and each data node's
    // role from its own address over TLS; nothing by `trust`.
    std::string hba =
        "# solvane-admin が書きます。\n"
        "local pg_auto_failover autoctl_node scram-sha-256\nlocal all all peer\n"
        "hostssl pg_auto_failover autoctl_node " +
        node.address + (node.address.find(':') == std::string::npos ? "/32" : "/128") +
        " scram-sha-256\n";
    std::string sql = "ALTER ROLE autoctl_node PASSWORD " + SqlLiteral(verifier) + ";\n";
    // How the server shuts a data node out (`network revoke`): its role here ends, only a data
    // node's role, never the caller's own. One line: the single-user server ends a statement at
    // the line's end.
    sql += std::string(
               "CREATE FUNCTION public.solvane_shut_out(node text) RETURNS void LANGUAGE plpgsql "
               "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$ DECLARE r text := "
               "'") +
           platform::MonitorRoleOf("") +
           "' || node; BEGIN IF r = session_user OR NOT EXISTS (SELECT 1 FROM pg_auth_members m "
           "JOIN pg_roles a ON a.oid = m.roleid JOIN pg_roles u ON u.oid = m.member WHERE "
           "a.rolname = 'autoctl_node' AND u.rolname = r) THEN RAISE EXCEPTION 'no data node: %', "
           "node; END IF; EXECUTE format('ALTER ROLE %I NOLOGIN PASSWORD NULL', r); PERFORM "
           "pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = r; END $f$;\n"
           "REVOKE ALL ON FUNCTION public.solvane_shut_out(text) FROM PUBLIC;\n";
    for (const Peer& p : peers) {
        const std::string role = platform::MonitorRoleOf(p.name);
        hba += "hostssl pg_auto_failover " + role + " " + p.address +
               (p.address.find(':') == std::string::npos ? "/32" : "/128") + " scram-sha-256\n";
        // Quoted: a machine's name may hold '-' (its letters are checked above, no quote among
        // them), and the single-user server has no connection to quote it for us.
        sql += "CREATE ROLE \"" + role + "\" LOGIN IN ROLE autoctl_node PASSWORD " +
               SqlLiteral(p.verifier) + ";\n";
    }
    // Only the server's node (where the installation's state is kept) may shut the other out.
    sql += "GRANT EXECUTE ON FUNCTION public.solvane_shut_out(text) TO \"" +
           platform::MonitorRoleOf(peers[0].name) + "\";\n";
    {
        CAsServerAccount as;
        if (!WritePrivateFile(platform::EnginePgData(node) + "/pg_hba.conf", hba, error))
            return Fail(error);
    }
    // The roles go in with the server stopped: one statement a line, no connection at all.
    const CToolResult roles = RunAsServerAccount(
        {PgBin("postgres"), "--single", "-D", platform::EnginePgData(node), "pg_auto_failover"},
        sql);
    if (!roles.Ok() || roles.Out.find("ERROR") != std::string::npos ||
        roles.Err.find("ERROR") != std::string::npos)
        return Fail(Text(Msg::EngineToolFailed, {"roles", roles.Out}));
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    InstallService(at);
    Say(Text(Msg::EngineMonitorMade, {node.address}));
    return 0;
}

// What pg_basebackup says through the engine, for a person: the checkpoint it waits for (asked
// to be done at once) and how far the copy is.
class CCopyWatch {
public:
    explicit CCopyWatch(std::function<void()> fastCheckpoint)
        : fastCheckpoint_(std::move(fastCheckpoint)) {}
    ~CCopyWatch() {
        if (checkpoint_.joinable()) checkpoint_.join();
    }
    void Line(const std::string& line) {
        if (line.find("waiting for checkpoint") != std::string::npos && !asked_) {
            asked_ = true;
            Say(Text(fastCheckpoint_ ? Msg::CopyWaitingCheckpoint
                                     : Msg::CopyWaitingServersCheckpoint));
            if (fastCheckpoint_) checkpoint_ = std::thread(fastCheckpoint_);
            return;
        }
        const size_t kb = line.find(" kB (");
        if (kb != std::string::npos) {
            const size_t slash = line.rfind('/', kb), start = line.find_last_of(" \t", slash);
            long done = 0, total = 0;
            int percent = 0;
            if (slash != std::string::npos &&
                std::sscanf(line.c_str() + (start == std::string::npos ? 0 : start + 1),
                            "%ld/%ld kB (%d%%)", &done, &total, &percent) == 3 &&
                percent != shown_) {
                shown_ = percent;
                Say(Text(Msg::CopyProgress, {std::to_string(percent), std::to_string(done / 1024),
                                             std::to_string(total / 1024)}));
            }
            return;
        }
        if (line.find("base backup completed") != std::string::npos) Say(Text(Msg::CopyDone));
    }

private:
    std::function<void()> fastCheckpoint_;
    std::thread checkpoint_;
    bool asked_ = false;
    int shown_ = -1;
};

// The standby's node made by the engine, its database copied from the server (hosts, port,
// database and user as the machine's joining file gave them).
bool CopyFromServer(const CInstallation& at, const platform::EngineNode& node,
                    const std::string& hosts, const std::string& port, const std::string& database,
                    const std::string& user, std::string& error) {
    // The copy: the engine runs pg_basebackup from the server; the server's checkpoint it waits
    // for is asked to be done at once (the machine's role may ask for one).
    const std::string passfile = at.Var + "/pgpass", rootcert = at.Tls() + "/ca.crt";
    // Set before any thread starts: the environment is the process's.
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    ::setenv("PGSSLROOTCERT", rootcert.c_str(), 1);
    // A machine that never joined (the first server) has no role to ask with.
    CCopyWatch watch(user.empty() ? std::function<void()>() : [=] {
        platform::ServerTarget t;
        t.hosts = hosts;
        t.port = port;
        t.database = database;
        t.user = user;
        t.application = "solvane-admin";
        CDbLink link(platform::ConnectServer(t));
        if (link.Ok() && link.Exec("SET ROLE NONE")) link.Exec("CHECKPOINT");
    });
    const CToolResult r = RunAsServerAccountWatching(
        [&] {
            std::vector<std::string> all = {"env", "-i"};
            for (const std::string& e : platform::EngineCommandEnvironment(node)) all.push_back(e);
            for (const std::string& a : platform::CreateDataNodeArguments(node)) all.push_back(a);
            return all;
        }(),
        [&](const std::string& line) { watch.Line(line); });
    StopDatabase(node);
    if (!r.Ok()) error = Text(Msg::EngineToolFailed, {"create postgres", r.Err});
    return r.Ok();
}

// The node's role on the monitor given a password of its own in place of its joining file's
// (passFile holds the file's), so that a second use of the file is refused: 0, or what the
// command ends with.
int OwnMonitorPassword(const platform::EngineNode& node, const std::string& file,
                       const std::string& fresh, const std::string& passFile) {
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    ::setenv("PGSSLROOTCERT", platform::EngineCa(node).c_str(), 1);
    platform::ServerTarget t;
    t.hosts = node.monitorAddress;
    t.port = "5432";
    t.database = "pg_auto_failover";
    t.user = node.monitorUser;
    t.application = "solvane-admin";
    t.connectTimeout = platform::kEngineCommandConnectSeconds;
    bool used = false;
    CDbLink mon = ConnectFirstUse(t, used);
    if (!mon.Ok()) {
        if (used) return Fail(Text(Msg::JoinFileUsed, {file}));
        return Fail(Text(Msg::MonitorNotReached, {node.monitorAddress, mon.ConnError()}));
    }
    char* v =
        PQencryptPasswordConn(mon.Conn(), fresh.c_str(), node.monitorUser.c_str(), "scram-sha-256");
    if (!v) return Fail(Text(Msg::StatementFailed, {mon.ConnError()}));
    const std::string verifier = mon.Literal(v);
    PQfreemem(v);
    if (!mon.Exec("ALTER ROLE SESSION_USER PASSWORD " + verifier))
        return Fail(Text(Msg::StatementFailed, {mon.Error()}));
    return 0;
}

int MakeStandby(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    node.var = at.Var;
    node.name = Value(j, "machine");
    node.address = Value(j, "address");
    node.monitorAddress = Value(j, "monitor");
    node.monitorUser = Value(j, "monitor_user");
    const std::string port = Value(j, "port");
    std::string key, cert, error;
    NodeBlocks(j, key, cert);
    if (!ValidMachineName(node.name) || !IsAddress(node.address) ||
        !IsAddress(node.monitorAddress) || node.monitorUser != platform::MonitorRoleOf(node.name) ||
        key.empty() || cert.empty() || port.empty() ||
        port.find_first_not_of("0123456789") != std::string::npos ||
        Value(j, "monitor_password").empty() || Value(j, "replication_password").empty())
        return Fail(Text(Msg::EngineWrongFile, {file}));
    node.port = std::stoi(port);
    // Its programs first: what they read, and its role on the server (the file's password
    // changed there, so that a second use is refused).
    if (const int rc = ApplyJoinFile(at, file, false, false); rc != 0) return rc;
    // Then its role on the monitor, with a password of its own from now on.
    const std::string fresh = RandomSecret(24);
    if (!WriteEngineFiles(node, j.Ca, j.Crl, key, cert,
                          PgpassLines({node.monitorAddress}, "5432", node.monitorUser,
                                      Value(j, "monitor_password")),
                          error))
        return Fail(error);
    if (const int rc = OwnMonitorPassword(node, file, fresh, platform::EnginePassFile(node));
        rc != 0)
        return rc;
    if (!WriteEngineFiles(node, j.Ca, j.Crl, key, cert,
                          PgpassLines({node.monitorAddress}, "5432", node.monitorUser, fresh) +
                              PgpassLines({"*"}, port, "pgautofailover_replicator",
                                          Value(j, "replication_password")),
                          error))
        return Fail(error);
    if (!CopyFromServer(at, node, Value(j, "hosts"), port, Value(j, "database"), Value(j, "user"),
                        error) ||
        !KeepPortFile(at, node.port, error))
        return Fail(error);
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    InstallService(at);
    Say(Text(Msg::StandbyMade, {node.name, node.address}));
    return 0;
}

// The lines of a password file but those for `user`.
std::string PgpassWithout(const std::string& text, const std::string& user) {
    std::string kept;
    for (size_t from = 0; from < text.size();) {
        const size_t eol = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, eol - from);
        // host:port:database:user:password, ':' escaped in a field only by '\'.
        size_t field = 0, start = 0;
        for (size_t i = 0; i < line.size() && field < 3; ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == ':' && ++field == 3)
                start = i + 1;
        }
        if (!line.empty() && line.compare(start, user.size() + 1, user + ":") != 0)
            kept += line + "\n";
        from = eol + 1;
    }
    return kept;
}

// The engine's password file of this node with `lines` in place of those for `user`.
bool SetEnginePassword(const platform::EngineNode& node, const std::string& user,
                       const std::string& lines, std::string& error) {
    CAsServerAccount as;
    std::string pass;
    return ReadSmallFile(platform::EnginePassFile(node), pass, error) &&
           WritePrivateFile(platform::EnginePassFile(node), PgpassWithout(pass, user) + lines,
                            error);
}

// This data node as a file for it names its role on the monitor (node.name, monitorAddress,
// monitorUser) and that role's password: a file of this installation's CA for this node.
int NodeOfMonitorFile(const CInstallation& at, const std::string& file, const CJoinFile& j,
                      platform::EngineNode& node, std::string& password) {
    if (!EngineNodeHere(at, node) || !Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    std::string ownCa, error;
    if (!ReadSmallFile(platform::EngineCa(node), ownCa, error)) return Fail(error);
    node.name = EngineSetting(node, "pg_autoctl.name");
    node.monitorAddress = Value(j, "monitor");
    node.monitorUser = platform::MonitorRoleOf(node.name);
    password = Value(j, "monitor_password");
    if (FirstCertificate(ownCa) != FirstCertificate(j.Ca) || node.name.empty() ||
        node.name != Value(j, "machine") || !IsAddress(node.monitorAddress) || password.empty() ||
        password.find_first_of(":\\\n") != std::string::npos)
        return Fail(Text(Msg::EngineWrongFile, {file}));
    return 0;
}

// The node's role on the monitor (node.monitorAddress, node.monitorUser) given a password of
// its own in place of the file's: the file's tried from a file of its own first, so that a
// second use of the file is refused before the keeper's password file is touched.
int TakeMonitorPassword(const platform::EngineNode& node, const std::string& file,
                        const std::string& password) {
    const std::string fresh = RandomSecret(24),
                      first = platform::EngineHome(node) + "/pgpass.first";
    std::string error;
    {
        CAsServerAccount as;
        if (!WritePrivateFile(
                first, PgpassLines({node.monitorAddress}, "5432", node.monitorUser, password),
                error))
            return Fail(error);
    }
    const int owned = OwnMonitorPassword(node, file, fresh, first);
    platform::RemoveFileName(first);
    if (owned != 0) return owned;
    if (!SetEnginePassword(node, node.monitorUser,
                           PgpassLines({node.monitorAddress}, "5432", node.monitorUser, fresh),
                           error))
        return Fail(error);
    return 0;
}

// This machine's node of the engine, where the installation's CA and state are (the first
// server, or one the recovery kit came back to), the state and the monitor it names.
int EngineWithCa(const CInstallation& at, platform::EngineNode& node, CInstallState& state,
                 const CEngineMachine*& monitor) {
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    if (!Exists(at.Tls() + "/ca.key")) return Fail(Text(Msg::EngineReplaceNoKit));
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    monitor = state.EngineMachine("monitor");
    return monitor ? 0 : Fail(Text(Msg::EngineNotPrepared));
}

// On the machine that is the server now, after the other data node's machine is gone (its disk
// with it) and the installation's CA came back from the recovery kit: the lost node taken off the
// monitor by the engine, and the joining files that make a fresh machine the new standby (one
// for the monitor's machine, which lets that machine's role in, one for the fresh machine).
int Replace(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("standby");
    const std::string name = args[0], address = args[1];
    if (!ValidMachineName(name)) return Fail(Text(Msg::EngineBadName, {name}));
    if (!IsAddress(address)) return Fail(Text(Msg::NotAnAddress, {address}));
    platform::EngineNode node;
    CInstallState state;
    const CEngineMachine* monitor = nullptr;
    if (const int rc = EngineWithCa(at, node, state, monitor); rc != 0) return rc;
    std::string error;
    const platform::EngineState st = AskEngine(node);
    const platform::EngineNodeState* self = nullptr;
    const platform::EngineNodeState* lost = nullptr;
    // This machine is the node that takes writes by the monitor's own word (assigned as well as
    // reported, and reached); every other node is the lost one.
    const auto takes = platform::TakesWrites;
    for (const auto& n : st.nodes) {
        if (!self && n.healthy && takes(n.reported) && takes(n.assigned))
            self = &n;
        else
            lost = &n;
    }
    // Only on the one node that takes writes; its own name and address are the engine's.
    CEngineMachine own;
    for (const auto& e : state.Engine)
        if (self && e.Name == self->name) own = e;
    if (!self || own.Name.empty() || !IsAddress(own.Address)) {
        Complain(platform::EngineStateText(st));
        return Fail(Text(Msg::EngineReplaceNotServer));
    }
    node.name = own.Name;
    node.address = own.Address;
    node.monitorAddress = monitor->Address;
    node.monitorUser = platform::MonitorRoleOf(own.Name);
    if (lost && lost->healthy) return Fail(Text(Msg::EngineReplaceAlive, {lost->name}));
    const std::string lostName = lost ? lost->name : name;
    if (lost) {
        const CToolResult r = RunEngine(node, platform::DropLostNodeArguments(node, lostName));
        if (!r.Ok()) return Fail(Text(Msg::EngineToolFailed, {"drop node", r.Err}));
        // The monitor removes it in its own time; the fresh machine may take its name after.
        bool gone = false;
        for (int i = 0; i < 120 && !gone; ++i) {
            const platform::EngineState now = AskEngine(node);
            gone = now.read && std::none_of(now.nodes.begin(), now.nodes.end(),
                                            [&](const auto& n) { return n.name == lostName; });
            if (!gone) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        if (!gone) return Fail(Text(Msg::EngineToolFailed, {"drop node", r.Err + r.Out}));
    }
    // The lost node's certificates are taken back before a fresh one may carry its name: its key
    // went with a machine nobody holds any more. The server's first node presented the server's
    // own certificates.
    std::vector<std::string> holders = {lostName}, revoked;
    if (lostName == kServerNode) holders.insert(holders.end(), {kEngineServerCertificate, ""});
    if (!RevokeCertificates(at, state, holders, revoked, error)) return Fail(error);
    const std::string monitorFile = JoinFilePathFor(monitor->Name);
    for (const std::string& f : {monitorFile, JoinFilePathFor(name)})
        if (Exists(f)) return Fail(Text(Msg::JoinFileExists, {f}));
    if (PasswordInFile(platform::EnginePassFile(node), "pgautofailover_replicator").empty())
        return Fail(Text(Msg::EngineNotPrepared));
    if (!KeepPortFile(at, node.port, error)) return Fail(error);
    CKeyAndCertificate ca, cert;
    if (!ReadCa(at, ca, error)) return Fail(error);
    if (!IssueNodeCertificate(ca, state, name, {address}, cert)) return Fail(Text(Msg::TlsNotMade));
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    // This database refuses the lost node's certificates from now on.
    if (!su.Exec("SELECT pg_reload_conf()")) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    const std::string onMonitor = RandomSecret(24);
    const std::string verifier = Verifier(su, onMonitor, platform::MonitorRoleOf(name));
    if (verifier.empty()) return Fail(Text(Msg::StatementFailed, {su.ConnError()}));
    // This machine is the server now; the fresh one is its standby.
    std::vector<CEngineMachine> engine = {
        *monitor, {"server", own.Name, own.Address}, {"standby", name, address}};
    state.Engine = engine;
    state.Served = {own.Address};
    if (!state.Save(at, error)) return Fail(error);
    // A lost machine that the fresh one does not stand in for by name: its login to this server
    // ends, and its role on the monitor with the monitor's file (a same name gets new passwords
    // from the files instead). Its password went with a disk that may turn up in other hands.
    const bool otherName = lostName != name;
    if (otherName &&
        !ShutOutMachine(at, state, su, lostName, revoked, error, "pgautofailover_replicator"))
        return Fail(error);
    // The copy's role is the engine's one role on both nodes, and the lost disk holds its
    // password too: a new one for this node and the fresh machine. It logs in again also when a
    // shut-out of the standby before had ended it.
    const std::string replication = RandomSecret(24);
    const std::string vReplication = Verifier(su, replication, "pgautofailover_replicator");
    if (vReplication.empty() || !KeepCopyRole(su, vReplication, name))
        return Fail(Text(Msg::StatementFailed, {su.Error()}));
    if (!SetEnginePassword(
            node, "pgautofailover_replicator",
            PgpassLines({"*"}, std::to_string(node.port), "pgautofailover_replicator", replication),
            error))
        return Fail(error);

    CJoinPlan plan = StandbyJoinPlan(name, address, monitor->Address, onMonitor, replication);
    plan.ExtraBlocks = cert.KeyPem + cert.CertificatePem;
    if (const int rc = MakeMachineJoin(at, plan); rc != 0) return rc;

    std::string crl;
    if (Exists(at.Tls() + "/crl.pem") && !ReadSmallFile(at.Tls() + "/crl.pem", crl, error))
        return Fail(error);
    platform::WholeFile out(monitorFile, platform::FileMode::Private);
    if (!OpenNewJoinFile(out, error)) return Fail(error);
    const std::string text =
        JoinFileHead(monitor->Name, "scripts/standby make このファイル") +
        "kind=node\nmachine=" + monitor->Name + "\nnode=" + name + ";" + address + ";" + verifier +
        "\n" + (otherName ? "lost=" + lostName + "\n" : std::string()) + ca.CertificatePem + crl;
    if (!out.Write(text) || !out.Commit())
        return Fail(Text(Msg::FileNotWritten, {monitorFile, out.Error()}));
    for (const std::string& line : revoked) Say(line);
    Say(Text(Msg::EngineReplaced, {lostName, out.FinalPath(), name, plan.File}));
    Say(Text(Msg::KitAgain));
    return 0;
}

std::string ListText(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

// On the server machine: the engine's certificate of the standby's or the monitor's machine
// made anew for its addresses of now (one added, one changed), in a file carried to that machine.
// The one it had stays good until the machine is shut out: its key never left that machine.
int Certificate(const CInstallation& at, const Args& args) {
    if (args.size() < 2) return WrongUse("standby");
    const std::string name = args[0];
    std::vector<std::string> addresses;
    for (size_t i = 1; i < args.size(); ++i)
        for (size_t from = 0; from <= args[i].size();) {
            const size_t comma = std::min(args[i].find(',', from), args[i].size());
            const std::string a = args[i].substr(from, comma - from);
            if (!IsAddress(a)) return Fail(Text(Msg::NotAnAddress, {a}));
            if (std::find(addresses.begin(), addresses.end(), a) == addresses.end())
                addresses.push_back(a);
            from = comma + 1;
        }
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    if (!Exists(at.Tls() + "/ca.key")) return Fail(Text(Msg::ServeNeedsCaKey));
    const CEngineMachine* machine = nullptr;
    std::vector<std::string> known;
    for (const CEngineMachine& e : state.Engine)
        if (e.Kind != "server") {
            known.push_back(e.Name);
            if (e.Name == name) machine = &e;
        }
    if (!machine)
        return Fail(
            Text(Msg::EngineNotOtherMachine,
                 {name, known.empty() ? Text(Msg::NoMachinesShort) : ListText(known, ", ")}));
    // The address the engine knows the machine by stays named: its peers reach it there until
    // the engine is told another.
    if (std::find(addresses.begin(), addresses.end(), machine->Address) == addresses.end())
        addresses.insert(addresses.begin(), machine->Address);
    const std::string file = JoinFilePathFor(name);
    platform::WholeFile out(file, platform::FileMode::Private);
    if (!OpenNewJoinFile(out, error)) return Fail(error);
    CKeyAndCertificate ca, cert;
    std::string crl;
    if (!ReadCa(at, ca, error) ||
        (Exists(at.Tls() + "/crl.pem") && !ReadSmallFile(at.Tls() + "/crl.pem", crl, error)))
        return Fail(error);
    if (!IssueNodeCertificate(ca, state, name, addresses, cert)) return Fail(Text(Msg::TlsNotMade));
    if (!state.Save(at, error)) return Fail(error);
    const std::string text =
        "# ソルヴァーネの証明書ファイル(機械「" + name +
        "」用)。秘密鍵が入っています。\n# その機械へ持って行き、そこで実行してください: "
        "scripts/standby make このファイル\nkind=certificate\nmachine=" +
        name + "\naddress=" + ListText(addresses, ",") + "\n" + ca.CertificatePem + crl +
        cert.KeyPem + cert.CertificatePem;
    if (!out.Write(text) || !out.Commit())
        return Fail(Text(Msg::FileNotWritten, {file, out.Error()}));
    Say(Text(Msg::EngineCertificateIssued, {name, ListText(addresses, ", "), out.FinalPath()}));
    return 0;
}

// On the standby's or the monitor's machine: that file's certificate and key presented by this
// machine's engine from now on (its database reads them at a reload, its keeper at its next
// connection).
int TakeCertificate(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    std::string key, cert, ownCa, error;
    NodeBlocks(j, key, cert);
    if (!ReadSmallFile(platform::EngineCa(node), ownCa, error)) return Fail(error);
    // Only a certificate of this installation's CA, for this machine's engine.
    if (key.empty() || cert.empty() || FirstCertificate(ownCa) != FirstCertificate(j.Ca) ||
        Value(j, "machine").empty())
        return Fail(Text(Msg::EngineWrongFile, {file}));
    bool reloadReads = false;
    {
        CAsServerAccount as;
        if (!WritePrivateFile(platform::EngineKey(node), key, error) ||
            !WriteSharedFile(platform::EngineCert(node), cert, error))
            return Fail(error);
    }
    if ((!j.Crl.empty() && !TakeNewerCrl(at, j.Crl, reloadReads, error)) ||
        !KeepPortFile(at, node.port, error))
        return Fail(error);
    if (Exists(at.Data() + "/postmaster.pid"))
        RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"});
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    Say(Text(Msg::EngineCertificateTaken, {Value(j, "address")}));
    return 0;
}

// On the monitor's machine: a data node's role let in (made, or given its new password) and its
// address in the monitor's access rules, while the monitor runs.
int AddMonitorNode(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    if (!EngineNodeHere(at, node) || Exists(at.Var + "/pgpass.postgres"))
        return Fail(Text(Msg::EngineWrongFile, {file}));
    node.name = Value(j, "machine");
    const std::string v = Value(j, "node");
    const size_t a = v.find(';'), b = v.find(';', a + 1);
    if (a == std::string::npos || b == std::string::npos)
        return Fail(Text(Msg::EngineWrongFile, {file}));
    const std::string name = v.substr(0, a), address = v.substr(a + 1, b - a - 1),
                      verifier = v.substr(b + 1);
    if (!ValidMachineName(name) || !IsAddress(address) ||
        verifier.rfind("SCRAM-SHA-256$", 0) != 0 ||
        verifier.find_first_of("'\\\n") != std::string::npos)
        return Fail(Text(Msg::EngineWrongFile, {file}));
    const std::string role = platform::MonitorRoleOf(name);
    // The lost node this one replaces under another name: its role here ends with its rules.
    const std::string lost = Value(j, "lost");
    if (!lost.empty() && (!ValidMachineName(lost) || lost == name || lost == node.name))
        return Fail(Text(Msg::EngineWrongFile, {file}));
    const std::string lostRole = lost.empty() ? std::string() : platform::MonitorRoleOf(lost);
    const std::string hbaPath = platform::EnginePgData(node) + "/pg_hba.conf";
    std::string hba, error;
    // The list that takes back the lost node's certificates, read at the reload below.
    bool reloadReads = false;
    if (!j.Crl.empty() && !TakeNewerCrl(at, j.Crl, reloadReads, error)) return Fail(error);
    {
        CAsServerAccount as;
        if (!ReadSmallFile(hbaPath, hba, error)) return Fail(error);
    }
    const std::string line = "hostssl pg_auto_failover " + role + " " + address +
                             (address.find(':') == std::string::npos ? "/32" : "/128") +
                             " scram-sha-256\n";
    // The role's earlier line (the lost machine's address) goes; its own comes in.
    std::string kept;
    for (size_t at0 = 0; at0 < hba.size();) {
        size_t eol = hba.find('\n', at0);
        if (eol == std::string::npos) eol = hba.size() - 1;
        const std::string l = hba.substr(at0, eol - at0 + 1);
        if (l.rfind("hostssl pg_auto_failover " + role + " ", 0) != 0 &&
            (lostRole.empty() || l.rfind("hostssl pg_auto_failover " + lostRole + " ", 0) != 0))
            kept += l;
        at0 = eol + 1;
    }
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    {
        CAsServerAccount as;
        if (!WritePrivateFile(hbaPath, kept + line, error)) return Fail(error);
    }
    const std::string sql =
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = " + SqlLiteral(role) +
        ") THEN CREATE ROLE \"" + role +
        "\" LOGIN IN ROLE autoctl_node; END IF; END $$;\n"
        "ALTER ROLE \"" +
        role + "\" LOGIN PASSWORD " + SqlLiteral(verifier) + ";\n" +
        (lostRole.empty()
             ? std::string()
             : "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = " +
                   SqlLiteral(lostRole) + ") THEN ALTER ROLE \"" + lostRole +
                   "\" NOLOGIN PASSWORD NULL; END IF; END $$;\n"
                   "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = " +
                   SqlLiteral(lostRole) + ";\n") +
        "SELECT pg_reload_conf();\n";
    const CToolResult r =
        RunAsServerAccount({PgBin("psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h",
                            platform::EngineSocket(node), "-p", "5432", "-d", "pg_auto_failover"},
                           sql);
    if (!r.Ok()) return Fail(Text(Msg::EngineToolFailed, {"roles", r.Err}));
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    Say(Text(Msg::EngineNodeAdded, {name, address}));
    return 0;
}

// On the machine that is the server now: the standby's machine, at a new address in the care
// home's network, made known there to the engine. The access rules here let its copy in from that
// address at once; the monitor's file lets its role in from there (with a new password), and the
// machine's own file brings its engine certificate for the address and that password, with which
// it tells the engine where it is now. The server's own address moves the same way once the
// engine has made it the standby (it fails over from a server it cannot reach, or a switchover).
int Move(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("standby");
    const std::string name = args[0], address = args[1];
    if (!IsAddress(address)) return Fail(Text(Msg::NotAnAddress, {address}));
    platform::EngineNode node;
    CInstallState state;
    const CEngineMachine* monitor = nullptr;
    if (const int rc = EngineWithCa(at, node, state, monitor); rc != 0) return rc;
    std::string error;
    if (name == monitor->Name) return Fail(Text(Msg::EngineMoveMonitor, {name}));
    const platform::EngineState st = AskEngine(node);
    const auto takes = platform::TakesWrites;
    const platform::EngineNodeState* self = nullptr;
    const platform::EngineNodeState* moved = nullptr;
    for (const auto& n : st.nodes) {
        if (n.name == name)
            moved = &n;
        else if (!self && n.healthy && takes(n.reported) && takes(n.assigned))
            self = &n;
    }
    // Only from the node that takes writes by the monitor's own word, for the other one (which
    // may still be reported as the server it was when it lost its address: the monitor's word is
    // what it is to be).
    if (!self || (moved && takes(moved->assigned))) {
        Complain(platform::EngineStateText(st));
        return Fail(Text(Msg::EngineMoveNotServer));
    }
    CEngineMachine* entry = nullptr;
    std::vector<std::string> known;
    for (CEngineMachine& e : state.Engine)
        if (e.Kind != "monitor" && e.Name != self->name) {
            known.push_back(e.Name);
            if (e.Name == name) entry = &e;
        }
    if (!entry || !moved)
        return Fail(
            Text(Msg::EngineMoveNotStandby,
                 {name, known.empty() ? Text(Msg::NoMachinesShort) : ListText(known, ", ")}));
    if (moved->host == address && moved->healthy)
        return Fail(Text(Msg::EngineMoveDone, {name, address}));
    for (const CEngineMachine& e : state.Engine)
        if (e.Name != name && e.Address == address)
            return Fail(Text(Msg::EngineNeedsThree, {address}));
    const std::string monitorFile = JoinFilePathFor(monitor->Name),
                      movedFile = JoinFilePathFor(name);
    for (const std::string& f : {monitorFile, movedFile})
        if (Exists(f)) return Fail(Text(Msg::JoinFileExists, {f}));
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    const std::string password = RandomSecret(24);
    const std::string verifier = Verifier(su, password, platform::MonitorRoleOf(name));
    if (verifier.empty()) return Fail(Text(Msg::StatementFailed, {su.ConnError()}));
    CKeyAndCertificate ca, cert;
    std::string crl;
    if (!ReadCa(at, ca, error) ||
        (Exists(at.Tls() + "/crl.pem") && !ReadSmallFile(at.Tls() + "/crl.pem", crl, error)))
        return Fail(error);
    if (!IssueNodeCertificate(ca, state, name, {address}, cert)) return Fail(Text(Msg::TlsNotMade));
    // Both files written before anything here changes; they take their names only once it has.
    platform::WholeFile toMonitor(monitorFile, platform::FileMode::Private),
        toMoved(movedFile, platform::FileMode::Private);
    if (!OpenNewJoinFile(toMonitor, error) || !OpenNewJoinFile(toMoved, error)) return Fail(error);
    const std::string use = "scripts/standby make このファイル";
    if (!toMonitor.Write(JoinFileHead(monitor->Name, use) + "kind=node\nmachine=" + monitor->Name +
                         "\nnode=" + name + ";" + address + ";" + verifier + "\n" +
                         ca.CertificatePem + crl))
        return Fail(Text(Msg::FileNotWritten, {monitorFile, toMonitor.Error()}));
    if (!toMoved.Write(JoinFileHead(name, use) + "kind=move\nmachine=" + name +
                       "\naddress=" + address + "\nmonitor=" + monitor->Address +
                       "\nmonitor_password=" + password + "\n" + ca.CertificatePem + crl +
                       cert.KeyPem + cert.CertificatePem))
        return Fail(Text(Msg::FileNotWritten, {movedFile, toMoved.Error()}));
    // The machine's programs, let in from its old address only, come in from the new one; the
    // machines joined from now on find it there (the served addresses the kit brought name the
    // first server's).
    if (CMachineEntry* programs = state.Find(name))
        std::replace(programs->Addresses.begin(), programs->Addresses.end(), entry->Address,
                     address);
    std::replace(state.Served.begin(), state.Served.end(), entry->Address, address);
    entry->Address = address;
    if (!state.Save(at, error) || !WriteAccessRules(at, state, error)) return Fail(error);
    if (!toMonitor.Commit())
        return Fail(Text(Msg::FileNotWritten, {monitorFile, toMonitor.Error()}));
    if (!toMoved.Commit()) return Fail(Text(Msg::FileNotWritten, {movedFile, toMoved.Error()}));
    Say(Text(Msg::EngineMoved, {name, address, toMonitor.FinalPath(), toMoved.FinalPath(),
                                monitor->Name + ".solvane-join", name + ".solvane-join"}));
    Say(Text(Msg::KitAgain));
    return 0;
}

// On the standby's machine at its new address: its engine certificate for it presented from now
// on, its new password on the monitor taken (the file's own changed there, so that a copy of the
// file opens nothing), and its address told to the engine by the engine's own command while the
// keeper runs on.
int TakeMove(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    std::string password, key, cert, error;
    if (const int rc = NodeOfMonitorFile(at, file, j, node, password); rc != 0) return rc;
    NodeBlocks(j, key, cert);
    node.address = Value(j, "address");
    if (!IsAddress(node.address) || key.empty() || cert.empty())
        return Fail(Text(Msg::EngineWrongFile, {file}));
    if (const int owned = TakeMonitorPassword(node, file, password); owned != 0) {
        Complain(Text(Msg::EngineMoveMonitorFirst));
        return owned;
    }
    {
        CAsServerAccount as;
        if (!WritePrivateFile(platform::EngineKey(node), key, error) ||
            !WriteSharedFile(platform::EngineCert(node), cert, error))
            return Fail(error);
    }
    bool reloadReads = false;
    if (!j.Crl.empty() && !TakeNewerCrl(at, j.Crl, reloadReads, error)) return Fail(error);
    if (Exists(at.Data() + "/postmaster.pid"))
        RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"});
    const CToolResult told = RunEngine(node, platform::SetAddressArguments(node));
    if (!told.Ok()) return Fail(Text(Msg::EngineToolFailed, {"set node metadata", told.Err}));
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    Say(Text(Msg::EngineCertificateTaken, {node.address}));
    return 0;
}

// One setting of this machine's node as the engine keeps it ("" when it has none).
std::string EngineSetting(const platform::EngineNode& node, const std::string& key) {
    CToolResult r = RunEngine(
        node, {"pg_autoctl", "config", "get", "--pgdata", platform::EnginePgData(node), key});
    while (!r.Out.empty() && (r.Out.back() == '\n' || r.Out.back() == ' ')) r.Out.pop_back();
    return r.Ok() ? r.Out : "";
}

// The engine's tool waits until the node has reached the state it asked for: into maintenance
// that is the moment the server no longer waits for it (a stop goes on regardless after the
// bound); out of it, the asking is enough (the catching up can take minutes, or never end when
// the server gave up what the standby needs, and the keeper's reports wait meanwhile).
constexpr int kEnterMaintenanceSeconds = 60, kLeaveMaintenanceSeconds = 15;
std::vector<std::string> Bounded(int seconds, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"timeout", std::to_string(seconds)});
    return argv;
}

// Every planned stop of a data node's keeper goes through here (the stop command, the service's
// stop, a cluster stop): a standby the server waits for is first put in maintenance through the
// engine, which makes the server stop waiting for it, so that no save waits while it is off. A
// server is stopped as it is; the monitor has no node of its own.
bool StopNode(const platform::EngineNode& at) {
    platform::EngineNode node = at;
    node.name = EngineSetting(node, "pg_autoctl.name");
    if (!node.name.empty()) {
        const platform::EngineState st = AskEngine(node);
        bool waitedFor = false, otherWrites = false;
        for (const platform::EngineNodeState& n : st.nodes) {
            if (n.name == node.name)
                waitedFor = n.reported == "secondary" && n.assigned == "secondary";
            else if (platform::WritableNodes({true, {n}}) == 1)
                otherWrites = true;
        }
        if (waitedFor && otherWrites) {
            Say(Text(Msg::StandbyToMaintenance));
            const CToolResult r = RunEngine(
                node,
                Bounded(kEnterMaintenanceSeconds, platform::MaintenanceArguments(node, true)));
            if (!r.Ok()) Complain(Text(Msg::MaintenanceNotEntered, {r.Err}));
        }
    }
    const CToolResult r = RunEngine(node, platform::StopArguments(node));
    if (!r.Ok()) Complain(Text(Msg::EngineNotStopped, {r.Err}));
    return r.Ok();
}

int Stop(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    if (!StopNode(node)) return 1;
    Say(Text(Msg::EngineStopped));
    return 0;
}

// Back from the maintenance a planned stop put this node in, once its keeper runs again; false
// while that is still to be done.
bool LeftMaintenance(const platform::EngineNode& node, const std::string& name,
                     const std::string& report) {
    const platform::EngineState st = platform::ParseEngineState(report);
    for (const platform::EngineNodeState& n : st.nodes) {
        if (n.name != name) continue;
        if (n.reported == "maintenance" && n.assigned == "maintenance") {
            const CToolResult r = RunEngine(
                node,
                Bounded(kLeaveMaintenanceSeconds, platform::MaintenanceArguments(node, false)));
            // 124: asked, and still on its way when the bound ended.
            if (r.Ok() || r.Status == 124) Say(Text(Msg::StandbyBackFromMaintenance));
            return r.Ok();
        }
        // On its way in or out: looked at again with the next report.
        return n.reported.find("maintenance") == std::string::npos &&
               n.assigned.find("maintenance") == std::string::npos;
    }
    return st.read;
}

// On the standby's machine: its copy given up and made again from the server through the engine
// (the node dropped with its database, then made anew), for a standby that cannot catch up from
// what the server kept. Never on the machine that takes the saves.
int CopyAgain(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node) || !Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    node.name = EngineSetting(node, "pg_autoctl.name");
    node.address = EngineSetting(node, "pg_autoctl.hostname");
    const std::string port = EngineSetting(node, "postgresql.port");
    const std::string monitor = EngineSetting(node, "pg_autoctl.monitor");
    // postgres://ROLE@ADDRESS:PORT/...
    const size_t at1 = monitor.find('@'), colon = monitor.find(':', at1 + 1),
                 scheme = monitor.find("://");
    if (at1 == std::string::npos || colon == std::string::npos || scheme == std::string::npos ||
        port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    node.monitorUser = monitor.substr(scheme + 3, at1 - scheme - 3);
    node.monitorAddress = monitor.substr(at1 + 1, colon - at1 - 1);
    node.port = std::stoi(port);
    // The first server never joined: its copy waits for the server's own checkpoint.
    std::string joined, error;
    if (Exists(at.Var + "/joined.conf") && !ReadSmallFile(at.Var + "/joined.conf", joined, error))
        return Fail(error);
    auto line = [&](const std::string& key) {
        const size_t from = joined.find(key + "=");
        if (from == std::string::npos) return std::string();
        const size_t start = from + key.size() + 1;
        return joined.substr(start, joined.find('\n', start) - start);
    };
    const platform::EngineState st = AskEngine(node);
    bool here = false, otherWrites = false;
    for (const platform::EngineNodeState& n : st.nodes) {
        const bool writes = platform::WritableNodes({true, {n}}) == 1;
        if (n.name == node.name) here = !writes;
        if (n.name != node.name && writes) otherWrites = true;
    }
    if (!st.read || !here || !otherWrites) {
        Complain(platform::EngineStateText(st));
        return Fail(Text(Msg::CopyAgainNotHere));
    }
    Say(Text(Msg::CopyAgainStarted));
    // The keeper stopped the planned way first: a running one can be busy (on its way out of
    // maintenance) when the drop asks it to end, which then kills it and cannot confirm the drop;
    // with none running, the drop tells the monitor itself. The machine's service ends with it
    // (scripts/run starts it again).
    if (RunEngine(node, {"pg_autoctl", "status", "--pgdata", platform::EnginePgData(node)}).Ok())
        StopNode(node);
    // The engine drops the node and removes the old copy.
    const CToolResult dropped = RunEngine(node, {"pg_autoctl", "drop", "node", "--destroy",
                                                 "--pgdata", platform::EnginePgData(node)});
    if (!dropped.Ok()) return Fail(Text(Msg::EngineToolFailed, {"drop node", dropped.Err}));
    if (!CopyFromServer(at, node, line("hosts"), line("port"), line("database"), line("user"),
                        error))
        return Fail(error);
    Say(Text(Msg::StandbyMade, {node.name, node.address}));
    return 0;
}

// On the machine that is the server now, after the monitor's machine is gone (its disk with
// it): a fresh machine made the monitor. The lost monitor's certificates are taken back; the
// fresh machine gets its joining file (a machine kept for the monitor, its certificate, the
// verifiers of the data nodes' new roles there), and each data node a file that moves it to the
// new monitor through the engine (`disable monitor`, `enable monitor`) with its role's password
// there. The data nodes go on serving meanwhile.
int NewMonitor(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("standby");
    const std::string name = args[0], address = args[1];
    if (!ValidMachineName(name) || name == kServerNode)
        return Fail(Text(Msg::EngineBadName, {name}));
    if (!IsAddress(address)) return Fail(Text(Msg::NotAnAddress, {address}));
    platform::EngineNode node;
    if (!EngineNodeHere(at, node) || !Exists(platform::EngineHome(node) + "/config"))
        return Fail(Text(Msg::NoEngineHere, {at.Var}));
    if (!Exists(at.Tls() + "/ca.key")) return Fail(Text(Msg::EngineReplaceNoKit));
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    const CEngineMachine* lostMonitor = state.EngineMachine("monitor");
    if (!lostMonitor) return Fail(Text(Msg::EngineNotPrepared));
    // Never beside a monitor that still answers: two monitors would each pick a server.
    if (AskEngine(node).read) return Fail(Text(Msg::EngineMonitorAlive));
    const std::string port = NodePort(at);
    const CToolResult recovery = RunEngine(node, {"psql", "-X", "-A", "-t", "-q", "-p", port, "-d",
                                                  "postgres", "-c", "SELECT pg_is_in_recovery()"});
    if (!recovery.Ok() || recovery.Out.rfind("f", 0) != 0)
        return Fail(Text(Msg::EngineNewMonitorNotServer));
    // This node and the other by the engine's own names and addresses.
    CEngineMachine own, other;
    own.Name = EngineSetting(node, "pg_autoctl.name");
    own.Address = EngineSetting(node, "pg_autoctl.hostname");
    for (const CEngineMachine& e : state.Engine)
        if (e.Kind != "monitor" && e.Name != own.Name) other = e;
    if (own.Name.empty() || !IsAddress(own.Address) || other.Name.empty() ||
        !IsAddress(other.Address))
        return Fail(Text(Msg::EngineNotPrepared));
    if (address == own.Address || address == other.Address)
        return Fail(Text(Msg::EngineNeedsThree, {address}));
    const std::string monitorFile = JoinFilePathFor(name), ownFile = JoinFilePathFor(own.Name),
                      otherFile = JoinFilePathFor(other.Name);
    for (const std::string& f : {monitorFile, ownFile, otherFile})
        if (Exists(f)) return Fail(Text(Msg::JoinFileExists, {f}));
    if (!KeepPortFile(at, std::stoi(port), error)) return Fail(error);
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    // The lost monitor's key and password went with a disk nobody holds, which may yet turn up
    // in other hands: its certificates are taken back before a fresh one may carry a name, and
    // its login ends. A fresh machine of the same name gets a new password with its file.
    std::vector<std::string> revoked;
    const std::string lostName = lostMonitor->Name;
    if (lostName != name ? !ShutOutMachine(at, state, su, lostName, revoked, error)
                         : !RevokeCertificates(at, state, {lostName}, revoked, error))
        return Fail(error);
    if (!su.Exec("SELECT pg_reload_conf()")) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    const std::string monitorOwn = RandomSecret(24), ownOnMonitor = RandomSecret(24),
                      otherOnMonitor = RandomSecret(24);
    const std::string vMonitor = Verifier(su, monitorOwn, "autoctl_node"),
                      vOwn = Verifier(su, ownOnMonitor, platform::MonitorRoleOf(own.Name)),
                      vOther = Verifier(su, otherOnMonitor, platform::MonitorRoleOf(other.Name));
    if (vMonitor.empty() || vOwn.empty() || vOther.empty())
        return Fail(Text(Msg::StatementFailed, {su.ConnError()}));
    CKeyAndCertificate ca, monitorCert;
    if (!ReadCa(at, ca, error)) return Fail(error);
    if (!IssueNodeCertificate(ca, state, name, {address}, monitorCert))
        return Fail(Text(Msg::TlsNotMade));
    for (CEngineMachine& e : state.Engine)
        if (e.Kind == "monitor") e = {"monitor", name, address};
    if (!state.Save(at, error)) return Fail(error);
    std::string crl;
    if (!ReadSmallFile(at.Tls() + "/crl.pem", crl, error)) return Fail(error);

    CJoinPlan plan =
        MonitorJoinPlan(name, address, monitorOwn, vMonitor, {own.Name, own.Address, vOwn},
                        {other.Name, other.Address, vOther});
    plan.ExtraBlocks = monitorCert.KeyPem + monitorCert.CertificatePem;
    if (const int rc = MakeMachineJoin(at, plan); rc != 0) return rc;
    // Each data node's file: only its own role's password on the new monitor.
    for (const auto& [machine, file, password] :
         {std::tuple{own, ownFile, ownOnMonitor}, std::tuple{other, otherFile, otherOnMonitor}}) {
        platform::WholeFile out(file, platform::FileMode::Private);
        if (!OpenNewJoinFile(out, error)) return Fail(error);
        const std::string text = JoinFileHead(machine.Name, "scripts/standby make このファイル") +
                                 "kind=monitor-move\nmachine=" + machine.Name +
                                 "\naddress=" + machine.Address + "\nmonitor=" + address +
                                 "\nmonitor_password=" + password + "\n" + ca.CertificatePem + crl;
        if (!out.Write(text) || !out.Commit())
            return Fail(Text(Msg::FileNotWritten, {file, out.Error()}));
    }
    for (const std::string& line : revoked) Say(line);
    Say(Text(Msg::EngineNewMonitorMade,
             {name, address, monitorFile, ownFile, otherFile, own.Name + ".solvane-join",
              other.Name + ".solvane-join"}));
    Say(Text(Msg::KitAgain));
    return 0;
}

// On a data node: its keeper moved to the new monitor by the engine, its role's password there
// from the file, the list that takes back the lost monitor's certificates.
int MoveMonitor(const CInstallation& at, const std::string& file, const CJoinFile& j) {
    platform::EngineNode node;
    std::string password, error;
    if (const int rc = NodeOfMonitorFile(at, file, j, node, password); rc != 0) return rc;
    bool reload = false;
    if (!j.Crl.empty() && !TakeNewerCrl(at, j.Crl, reload, error)) return Fail(error);
    if (reload && Exists(at.Data() + "/postmaster.pid"))
        RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"});
    if (const int owned = TakeMonitorPassword(node, file, password); owned != 0) return owned;
    // The lost monitor never answers; the node leaves it and registers with the new one, its
    // keeper running on.
    const CToolResult off = RunEngine(node, platform::DisableMonitorArguments(node));
    if (!off.Ok() && EngineSetting(node, "pg_autoctl.monitor").find("postgres") == 0)
        return Fail(Text(Msg::EngineToolFailed, {"disable monitor", off.Err}));
    const CToolResult on = RunEngine(node, platform::EnableMonitorArguments(node));
    if (!on.Ok()) return Fail(Text(Msg::EngineToolFailed, {"enable monitor", on.Err}));
    // The running keeper goes on reporting to nobody until it reads its configuration again.
    const CToolResult reread = RunEngine(node, platform::ReloadArguments(node));
    if (!reread.Ok()) return Fail(Text(Msg::EngineToolFailed, {"reload", reread.Err}));
    // A reload the keeper takes while it is still busy with the lost monitor is lost, and the
    // keeper can then write its own view (no monitor) over the new one in its configuration: the
    // new monitor set and the reload asked again until the keeper reports there (the monitor has
    // the node's position; the registration alone leaves it at 0/0), a minute at most (the
    // engine goes on without that, and status tells).
    const std::string uri = platform::MonitorUri(node);
    for (int round = 0; round < 20; ++round) {
        const platform::EngineState st = AskEngine(node);
        if (std::any_of(st.nodes.begin(), st.nodes.end(), [&](const auto& n) {
                return n.name == node.name && n.healthy && n.reported == n.assigned &&
                       !n.lsn.empty() && n.lsn != "0/0";
            }))
            break;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        if (EngineSetting(node, "pg_autoctl.monitor") != uri)
            RunEngine(node, {"pg_autoctl", "config", "set", "--pgdata",
                             platform::EnginePgData(node), "pg_autoctl.monitor", uri});
        RunEngine(node, platform::ReloadArguments(node));
    }
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    Say(Text(Msg::EngineMonitorMoved, {node.monitorAddress}));
    return 0;
}

// On the monitor's machine and on the standby's: the machine made from its joining file.
int Make(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("standby");
    const std::string file = args[0];
    if (!Exists(file)) return Fail(Text(Msg::NoJoinFile, {file}));
    std::string text, error;
    if (!ReadJoinFile(file, text, error)) return Fail(error);
    CJoinFile j;
    if (!ParseJoinFile(text, j) || FirstCertificate(j.Ca).empty())
        return Fail(Text(Msg::NotAJoinFile, {file}));
    const std::string kind = Value(j, "kind");
    if (kind == "node") return AddMonitorNode(at, file, j);
    if (kind == "monitor-move") {
        std::string own;
        if (!IsThisMachine(Value(j, "address"), own))
            return Fail(Text(Msg::EngineFileForOther,
                             {file, Value(j, "machine"), Value(j, "address"), own}));
        return MoveMonitor(at, file, j);
    }
    if (kind == "move") {
        std::string own;
        if (!IsThisMachine(Value(j, "address"), own))
            return Fail(Text(Msg::EngineFileForOther,
                             {file, Value(j, "machine"), Value(j, "address"), own}));
        return TakeMove(at, file, j);
    }
    if (kind == "certificate") {
        // Made for one machine: carried to another, it is refused before anything is written.
        std::string own;
        const std::string address = Value(j, "address").substr(0, Value(j, "address").find(','));
        if (!IsThisMachine(address, own))
            return Fail(Text(Msg::EngineFileForOther, {file, Value(j, "machine"), address, own}));
        return TakeCertificate(at, file, j);
    }
    if (kind != "monitor" && kind != "standby") return Fail(Text(Msg::EngineWrongFile, {file}));
    // Each file makes one machine, the one at its address: carried to another, it is refused
    // before anything is written.
    std::string own;
    if (!IsThisMachine(Value(j, "address"), own))
        return Fail(
            Text(Msg::EngineFileForOther, {file, Value(j, "machine"), Value(j, "address"), own}));
    if (Exists(at.Var + "/engine")) return Fail(Text(Msg::EngineAlreadyHere, {at.Var}));
    if (kind == "monitor") return MakeMonitor(at, file, j);
    if (kind == "standby") return MakeStandby(at, file, j);
    return Fail(Text(Msg::EngineWrongFile, {file}));
}

// This data node's access rules as the database keeps them: the keeper runs it as the server's
// account, so a machine let in on the server is let in here too, before and after a promotion.
int Access(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const std::string port = NodePort(at);
    // Named from the data folder (the database reads them from there), as the same path names
    // each node's own file on either node: a rewind's copy of the settings from the other node is
    // right here from its first start, before this command runs again.
    auto fromData = [&at](const std::string& file) {
        return std::filesystem::path(file).lexically_relative(at.Data()).string();
    };
    const int rc = KeepAccessRules(at, platform::EngineSocket(node), port,
                                   {{"ssl_ca_file", fromData(platform::EngineCa(node))},
                                    {"ssl_crl_file", fromData(platform::EngineCrl(node))},
                                    {"ssl_cert_file", fromData(platform::EngineCert(node))},
                                    {"ssl_key_file", fromData(platform::EngineKey(node))}});
    // A database that is not up is left as it is, as its rules are.
    if (rc != 0 || !ClusterRunning(at)) return rc;
    return KeepHealthCheckRoleLeast(node, port) ? 0 : 1;
}

std::string ThisProgram() {
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The keeper asks the server for its revocation list every this many reports.
constexpr int kRefreshRounds = 6;

std::atomic<bool> gStopping{false};

// The service's stop (SIGTERM) or a person's Ctrl-C: the keeper is stopped the planned way.
void PassOnStop(int) { gStopping = true; }

// The engine's keeper (`pg_autoctl run`) as this machine's service, in the foreground: what
// scripts/run and the machine's service start on the server, the standby and the monitor
// instead of the database itself. The keeper gives up when it cannot reach the monitor at its
// start (a cable out); it is started again until it ends cleanly (`pg_autoctl stop`, or this
// command told to stop).
int Keeper(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    // One keeper a machine: a second start (scripts/run again) leaves the first one be.
    if (RunEngine(node, {"pg_autoctl", "status", "--pgdata", platform::EnginePgData(node)}).Ok()) {
        Say(Text(Msg::KeeperAlreadyRunning));
        return 0;
    }
    std::vector<std::string> argv = {"env", "-i"};
    for (const std::string& e : platform::EngineEnvironment(node)) argv.push_back(e);
    for (const std::string& a : platform::RunArguments(node)) argv.push_back(a);
    if (::geteuid() == 0) {
        if (ServerAccountUid() < 0) return Fail(Text(Msg::KeeperNotStarted, {"postgres"}));
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    }
    struct sigaction stop {};
    stop.sa_handler = PassOnStop;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    // What the monitor says, for the machine's programs (ZENTBackup's line).
    std::atomic<bool> reporting{true};
    const std::string self = ThisProgram();
    // A data node's name (the monitor has none): a standby a planned stop left in maintenance
    // comes back from it.
    const std::string name = EngineSetting(node, "pg_autoctl.name");
    std::thread reporter([&] {
        bool back = name.empty();
        for (int round = 0; reporting;) {
            const CToolResult r = RunEngine(node, platform::ShowStateArguments(node));
            std::string error;
            WriteSharedFile(platform::EngineReportFile(at.Var), r.Ok() ? r.Out : "", error);
            if (!back && r.Ok() && !gStopping) back = LeftMaintenance(node, name, r.Out);
            if (!name.empty() && r.Ok()) TakeLeftSavesAgain(at, node, name, r.Out);
            if (!self.empty()) {
                const CToolResult kept =
                    RunAsServerAccount({"env", "SOLVANE_VAR=" + at.Var, self, "standby", "access"});
                if (!kept.Out.empty()) Say(kept.Out);
                if (!kept.Ok() && !kept.Err.empty()) Complain(kept.Err);
                // The server's list of the certificates taken back (a machine shut out on the
                // server) reaches this machine's database. Unheard while the server is away,
                // which the engine's state already says.
                if (round++ % kRefreshRounds == 0)
                    RunAsServerAccount(
                        {"env", "SOLVANE_VAR=" + at.Var, self, "network", "refresh"});
            }
            for (int i = 0; i < platform::kEngineReportSeconds * 10 && reporting; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The engine's keeper leads a process group of its own, as it expects: it signals "its
    // group" (a reload while its database is stopped signals group 0), which must never reach
    // this service or whoever started it.
    posix_spawnattr_t own;
    posix_spawnattr_init(&own);
    posix_spawnattr_setflags(&own, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&own, 0);
    while (!gStopping) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, a[0], nullptr, &own, a.data(), environ) != 0)
            return Fail(Text(Msg::KeeperNotStarted, {argv[0]}));
        int status = 0;
        bool asked = false;
        for (;;) {
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR)) break;
            if (gStopping && !asked) {
                asked = true;
                if (!StopNode(node)) ::kill(pid, SIGTERM);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (gStopping || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) break;
        Complain(Text(Msg::KeeperRestarted));
        for (int i = 0; i < 50 && !gStopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    posix_spawnattr_destroy(&own);
    reporting = false;
    reporter.join();
    return 0;
}

const CCommand kCommands[] = {
    {"prepare", "MONITOR_NAME MONITOR_ADDRESS STANDBY_NAME STANDBY_ADDRESS", Prepare},
    {"register", "", Register},
    {"replace", "NAME ADDRESS", Replace},
    {"new-monitor", "NAME ADDRESS", NewMonitor},
    {"certificate", "NAME ADDRESS[,ADDRESS...]", Certificate},
    {"move", "NAME ADDRESS", Move},
    {"make", "FILE", Make},
    {"keep", "SIZE", Keep},
    {"synchronous", "on|off", Synchronous},
    {"copy-again", "", CopyAgain},
    {"status", "", Status},
    {"switchover", "", Switchover},
    {"stop", "", Stop},
    {"keeper", "", Keeper},
    {"access", "", Access},
};

}  // namespace

std::span<const CCommand> StandbyCommands() { return kCommands; }

bool StopEngineNode(const CInstallation& at) {
    platform::EngineNode node;
    return EngineNodeHere(at, node) && StopNode(node);
}

}  // namespace admin
