#include "admin/cli_machines.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "admin/Installstate.h"
#include "admin/Messages.h"
#include "admin/Recoverykit.h"
#include "admin/Tlsfiles.h"
#include "admin/cli_setup.h"
#include "platform/Failoverengine.h"
#include "platform/FileLayer.h"
#include "platform/IniFile.h"
#include "platform/SafeFolder.h"
#include "platform/Serverlink.h"
#include "platform/WholeFile.h"

namespace admin {

namespace {

const char* const kMachineComment = "solvane machine: ";
// The machines that may log in from any address: a role the database keeps (and a standby's
// copy with it), so a machine joined after the copy was made is let in there too.
const char* const kMachinesGroup = "solvane_machines";

bool EnsureMachinesGroup(CDbLink& su) {
    std::vector<std::vector<std::string>> rows;
    return su.Exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {kMachinesGroup}, &rows) &&
           (!rows.empty() || su.Exec("CREATE ROLE " + su.Ident(kMachinesGroup) + " NOLOGIN"));
}
// A role enters or leaves a group only where that changes something: PostgreSQL otherwise
// speaks, in English, on the administrator's terminal (a join again, a machine of one address).
bool IsMember(CDbLink& su, const std::string& group, const std::string& role, bool& member) {
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                 "JOIN pg_roles r ON r.oid = m.member WHERE g.rolname = $1 AND r.rolname = $2",
                 {group, role}, &rows))
        return false;
    member = !rows.empty();
    return true;
}
bool EnterGroup(CDbLink& su, const std::string& group, const std::string& role) {
    bool member = false;
    return IsMember(su, group, role, member) &&
           (member || su.Exec("GRANT " + su.Ident(group) + " TO " + su.Ident(role)));
}
bool LeaveGroup(CDbLink& su, const std::string& group, const std::string& role) {
    bool member = false;
    return IsMember(su, group, role, member) &&
           (!member || su.Exec("REVOKE " + su.Ident(group) + " FROM " + su.Ident(role)));
}
// Roles of a machine besides its login role (its copy's replication role, its own superuser
// role) carry a comment "solvane KIND: NAME"; a shut-out ends them all.
const char* const kAnyRoleCommentPattern = "solvane %: %";

std::vector<std::string> SplitList(const std::string& text, const char* seps) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t at = text.find_first_of(seps, start);
        const std::string part = text.substr(start, at == std::string::npos ? at : at - start);
        if (!part.empty()) out.push_back(part);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

std::string JoinList(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

bool AllOf(const std::string& s, const char* allowed) {
    return !s.empty() && s.find_first_not_of(allowed) == std::string::npos;
}

const char* const kDigits = "0123456789";
const char* const kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// An address in the binary form inet_pton gives, with its family; false for a name.
struct CAddress {
    int Family = 0;
    unsigned char Bytes[16] = {};
    bool operator==(const CAddress& o) const {
        return Family == o.Family && std::memcmp(Bytes, o.Bytes, 16) == 0;
    }
};
bool ParseAddress(const std::string& text, CAddress& out) {
    out = CAddress();
    if (inet_pton(AF_INET, text.c_str(), out.Bytes) == 1) {
        out.Family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), out.Bytes) == 1) {
        out.Family = AF_INET6;
        return true;
    }
    return false;
}

// This machine's own addresses, as text.
std::vector<std::string> OwnAddresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                      sizeof text);
        else if (a->ifa_addr->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text,
                      sizeof text);
        else
            continue;
        if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool IsOwnAddress(const std::string& text, const std::vector<std::string>& own) {
    CAddress wanted;
    std::vector<CAddress> candidates;
    if (ParseAddress(text, wanted)) {
        // Every loopback address is this machine's (127.0.0.2 stands for another in the tests).
        if (wanted.Family == AF_INET && wanted.Bytes[0] == 127) return true;
        candidates.push_back(wanted);
    } else {
        // A host name serves when it names one of this machine's addresses.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0) return false;
        for (addrinfo* f = found; f; f = f->ai_next) {
            char t[INET6_ADDRSTRLEN] = {};
            if (f->ai_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(f->ai_addr)->sin_addr, t,
                          sizeof t);
            else if (f->ai_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(f->ai_addr)->sin6_addr, t,
                          sizeof t);
            CAddress a;
            if (ParseAddress(t, a)) candidates.push_back(a);
        }
        freeaddrinfo(found);
    }
    for (const auto& o : own) {
        CAddress mine;
        if (!ParseAddress(o, mine)) continue;
        for (const auto& c : candidates)
            if (c == mine) return true;
    }
    return false;
}

bool LooksLikeAddress(const std::string& a) {
    return AllOf(a, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:-");
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

}  // namespace

bool IsThisMachine(const std::string& address, std::string& own) {
    const std::vector<std::string> list = OwnAddresses();
    own = list.empty() ? Text(Msg::NoOwnAddress) : JoinList(list, ", ");
    return IsOwnAddress(address, list);
}

bool WriteTlsConf(const CInstallation& at, std::string& error) {
    // On a node of the failover engine the engine names each node's own certificate, key and
    // revocation list (this file is copied with the database to the other node).
    const bool engine = Exists(at.Var + "/engine");
    const std::string tls =
        std::string("ssl = on\n") +
        (engine ? ""
                : "ssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n"
                  "ssl_crl_file = 'crl.pem'\n") +
        "ssl_min_protocol_version = 'TLSv1.2'\n"
        "password_encryption = 'scram-sha-256'\n"
        "# 消えた機械(抜けたケーブル)は数秒で見つけ、その接続が持っていたものを放します。\n"
        "tcp_keepalives_idle = 4\ntcp_keepalives_interval = 2\ntcp_keepalives_count = 3\n"
        "tcp_user_timeout = 10000\n";
    CAsServerAccount as;
    return WritePrivateFile(at.Data() + "/tls.conf", tls, error);
}

bool ReadCa(const CInstallation& at, CKeyAndCertificate& ca, std::string& error) {
    return ReadSmallFile(at.Tls() + "/ca.key", ca.KeyPem, error) &&
           ReadSmallFile(at.Tls() + "/ca.crt", ca.CertificatePem, error);
}

namespace {

// A file of the server's data folder, written whole as the server's account.
bool WriteDataFile(const CInstallation& at, const std::string& name, const std::string& text,
                   std::string& error) {
    CAsServerAccount as;
    return WritePrivateFile(at.Data() + "/" + name, text, error);
}

bool Running(const CInstallation& at) { return ClusterRunning(at); }

bool StoreAccessRules(CDbLink& su, const std::vector<std::pair<std::string, std::string>>& files);
// The revocation list in the rules the database keeps, which reach the other data node with its
// copy: the list holds on whichever node takes writes after a failover.
const char* const kCrlRule = "crl";
// The host list the joined machines' programs name, kept in the database's settings
// (solvane.hosts) on the data nodes: the server's addresses, then the standby's, so that the
// programs find it after a failover.
const char* const kHostsConf = "hosts.conf";
std::vector<std::string> JoinHosts(const CInstallState& state) {
    std::vector<std::string> hosts = state.Served;
    if (const CEngineMachine* standby = state.EngineMachine("standby"))
        if (std::find(hosts.begin(), hosts.end(), standby->Address) == hosts.end())
            hosts.push_back(standby->Address);
    return hosts;
}
std::string HostsConf(const std::vector<std::string>& hosts) {
    return "solvane.hosts = '" + JoinList(hosts, ",") + "'\n";
}

// The revocation list of every certificate taken back, beside the CA (for this machine's
// programs and the joining files) and in the server's data folder (for the server).
bool WriteCrl(const CInstallation& at, CInstallState& state, const CKeyAndCertificate& ca,
              std::string& error) {
    std::vector<std::string> serials;
    for (const auto& c : state.Certificates)
        if (c.Revoked) serials.push_back(c.Serial);
    std::string crl;
    if (!MakeCrl(ca, serials, ++state.CrlNumber, crl)) {
        error = Text(Msg::TlsNotMade);
        return false;
    }
    // The joined machines take it from the server's settings (refresh); signed, so no one who
    // carries it can change it.
    if (Exists(at.Var + "/engine")) {
        {
            CAsServerAccount as;
            if (!WriteSharedFile(at.Var + "/engine/crl.pem", crl, error)) return false;
        }
        // Kept where the database writes (a copy taking none has its own list from there).
        CDbLink su = SuperuserLink(at);
        std::vector<std::vector<std::string>> rows;
        if (su.Ok() && su.Exec("SELECT pg_is_in_recovery()", {}, &rows) && !rows.empty() &&
            rows[0][0] == "f" && !StoreAccessRules(su, {{kCrlRule, CrlLine(crl)}})) {
            error = Text(Msg::StatementFailed, {su.Error()});
            return false;
        }
    }
    return WriteSharedFile(at.Tls() + "/crl.pem", crl, error) &&
           WriteDataFile(at, "crl.pem", crl, error) &&
           WriteDataFile(at, "revocation.conf",
                         "solvane.revocation_list = '" + CrlLine(crl) + "'\n", error);
}

}  // namespace

bool RevokeCertificates(const CInstallation& at, CInstallState& state,
                        const std::vector<std::string>& holders, std::vector<std::string>& done,
                        std::string& error) {
    bool any = false;
    for (auto& c : state.Certificates)
        if (!c.Revoked && std::find(holders.begin(), holders.end(), c.Machine) != holders.end()) {
            c.Revoked = true;
            any = true;
            done.push_back(Text(Msg::CertificateRevoked, {c.Serial}));
        }
    if (!any) return true;
    CKeyAndCertificate ca;
    return ReadCa(at, ca, error) && WriteCrl(at, state, ca, error) && state.Save(at, error);
}

bool TakeNewerCrl(const CInstallation& at, const std::string& crl, bool& engineChanged,
                  std::string& error) {
    engineChanged = false;
    const long number = CrlNumberOf(crl);
    if (number < 0) return true;
    const auto older = [&](const std::string& path) {
        std::string held, ignored;
        return !Exists(path) || !ReadSmallFile(path, held, ignored) || CrlNumberOf(held) < number;
    };
    if (older(at.Tls() + "/crl.pem") && !WriteSharedFile(at.Tls() + "/crl.pem", crl, error))
        return false;
    // The engine's copy belongs to the database's account, which its database reads it as.
    const std::string engine = at.Var + "/engine/crl.pem";
    if (Exists(at.Var + "/engine") && older(engine)) {
        CAsServerAccount as;
        if (!WriteSharedFile(engine, crl, error)) return false;
        engineChanged = true;
    }
    return true;
}

namespace {

// The login roles of the machines the database knows, by name: {name, role, can log in}.
struct CKnownRole {
    std::string Name, Role, Kind;
    bool CanLogin = false;
};
bool KnownRoles(CDbLink& su, std::vector<CKnownRole>& out) {
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("SELECT split_part(substr(d.description, 9), ':', 1), "
                 "substr(d.description, strpos(d.description, ': ') + 2), r.rolname, "
                 "r.rolcanlogin FROM pg_roles r JOIN pg_shdescription d ON d.objoid = r.oid AND "
                 "d.classoid = 'pg_authid'::regclass WHERE d.description LIKE $1 ORDER BY 2, 1",
                 {kAnyRoleCommentPattern}, &rows))
        return false;
    out.clear();
    for (const auto& r : rows) out.push_back({r[1], r[2], r[0], r[3] == "t"});
    return true;
}

// Where the access rules are kept in the database: in its `postgres` database, readable by the
// superuser alone.
const char* const kRulesTable = "public.solvane_access_rules";
// Held by whoever writes the rules (this program's change of them, a keeper's round that keeps a
// node's files as the table has them), so that a round never puts back the rules a change is
// replacing: an advisory lock of the `postgres` database, which a standby takes too.
const char* const kTakeRulesLock = "SELECT pg_advisory_lock(5846203)";

bool StoreAccessRules(CDbLink& su, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("BEGIN") || !su.Exec("SELECT to_regclass($1) IS NULL", {kRulesTable}, &rows) ||
        rows.empty() ||
        (rows[0][0] == "t" &&
         (!su.Exec(std::string("CREATE TABLE ") + kRulesTable +
                   " (file text PRIMARY KEY, rules text NOT NULL)") ||
          !su.Exec(std::string("REVOKE ALL ON ") + kRulesTable + " FROM PUBLIC")))) {
        su.Exec("ROLLBACK");
        return false;
    }
    for (const auto& [file, rules] : files)
        if (!su.Exec(std::string("INSERT INTO ") + kRulesTable +
                         " VALUES ($1, $2) ON CONFLICT (file) DO UPDATE SET rules = $2",
                     {file, rules})) {
            su.Exec("ROLLBACK");
            return false;
        }
    return su.Exec("COMMIT");
}

// The server's settings files included by its postgresql.conf; added: whether one was not.
bool IncludeConfs(const CInstallation& at, std::string& error, bool* added = nullptr);

// The access rules: on loopback every role; from the network only each machine's login role,
// from its own addresses where it has them, to the installation's database; the standbys'
// replication roles for their copies. Nothing else is let in.
bool WriteHba(const CInstallation& at, CInstallState& state, std::string& error) {
    // Machines joined before the state file was kept are taken from the database once.
    CDbLink su = SuperuserLink(at);
    std::vector<CKnownRole> roles;
    if (su.Ok() && KnownRoles(su, roles)) {
        for (const auto& r : roles)
            if (r.Kind == "machine" && !state.Find(r.Name)) {
                CMachineEntry m;
                m.Name = r.Name;
                m.Joined = true;
                m.Revoked = !r.CanLogin;
                state.Machines.push_back(m);
                if (r.CanLogin && EnsureMachinesGroup(su))
                    su.Exec("GRANT " + su.Ident(kMachinesGroup) + " TO " + su.Ident(r.Role));
            }
    }
    std::map<std::string, std::string> roleOf;
    for (const auto& r : roles)
        if (r.Kind == "machine") roleOf[r.Name] = r.Role;
    std::ostringstream hba;
    hba << "# solvane-admin が書きます。ここを書き換えても置き換えられます。\n"
           "# TYPE  DATABASE  USER  ADDRESS  METHOD\n"
           "host all all 127.0.0.1/32 scram-sha-256\n"
           "host all all ::1/128 scram-sha-256\n";
    const std::string db = "\"" + at.Database() + "\"";
    for (const auto& m : state.Machines) {
        if (m.Revoked) continue;
        const std::string role =
            "\"" + (roleOf.count(m.Name) ? roleOf[m.Name] : MachineRole(m.Name)) + "\"";
        if (m.Addresses.empty()) continue;  // in the group below
        for (const auto& a : m.Addresses) {
            CAddress parsed;
            ParseAddress(a, parsed);
            hba << "hostssl " << db << ' ' << role << ' ' << a
                << (parsed.Family == AF_INET6 ? "/128" : "/32") << " scram-sha-256\n";
        }
    }
    hba << "hostssl " << db << " +" << kMachinesGroup << " all scram-sha-256\n";
    // A copy's replication role of a machine (each a member; revoked with its machine).
    hba << "hostssl replication +solvane_standby all scram-sha-256\n";
    // The live copy's engine: its keeper here as the server's own account, through the
    // machine's own socket (the account the system says it is, no password), and the copy and
    // the rewind of a former server between the two data nodes.
    const std::vector<std::string> dataNodes = state.DataNodeAddresses();
    std::string ident;
    if (!dataNodes.empty()) {
        hba << "local all postgres peer map=solvane\n"
            << platform::EnginePeerRules(dataNodes, at.Database());
        ident = "# solvane-admin が書きます。\nsolvane postgres postgres\n";
        if (const std::string account = ServerAccountName();
            !account.empty() && account != "postgres")
            ident += "solvane " + account + " postgres\n";
    }
    // The data nodes' addresses for the joined machines' host lists (their refresh), so that a
    // node told to the engine at a new address is found there.
    const std::string hosts = HostsConf(JoinHosts(state));
    // The same rules kept in the database, which the standby's copy holds too: each data node's
    // keeper writes them into its own files, so they hold on whichever node is the server. The
    // table first, under the lock, so that no keeper's round writes the old ones back meanwhile
    // (the lock goes with the connection).
    if (su.Ok() && !dataNodes.empty()) {
        if (!su.Exec(kTakeRulesLock) ||
            !StoreAccessRules(
                su, {{"pg_hba.conf", hba.str()}, {"pg_ident.conf", ident}, {kHostsConf, hosts}})) {
            error = Text(Msg::StatementFailed, {su.Error()});
            return false;
        }
    }
    if (!dataNodes.empty() &&
        (!WriteDataFile(at, "pg_ident.conf", ident, error) ||
         !WriteDataFile(at, kHostsConf, hosts, error) || !IncludeConfs(at, error)))
        return false;
    if (!WriteDataFile(at, "pg_hba.conf", hba.str(), error)) return false;
    if (su.Ok() && !su.Exec("SELECT pg_reload_conf()")) {
        error = Text(Msg::StatementFailed, {su.Error()});
        return false;
    }
    return true;
}

// postgresql.conf includes the network's and TLS's settings files (once).
bool IncludeConfs(const CInstallation& at, std::string& error, bool* added) {
    CAsServerAccount as;
    std::string conf;
    if (!ReadSmallFile(at.Data() + "/postgresql.conf", conf, error)) return false;
    bool changed = false;
    for (const char* name :
         {"tls.conf", "network.conf", "standby.conf", "revocation.conf", kHostsConf}) {
        const std::string line = std::string("include_if_exists = '") + name + "'";
        if (conf.find("\n" + line) != std::string::npos) continue;
        if (!conf.empty() && conf.back() != '\n') conf += '\n';
        conf += line + "\n";
        changed = true;
    }
    if (added) *added = changed;
    return !changed || WritePrivateFile(at.Data() + "/postgresql.conf", conf, error);
}

bool Restart(const CInstallation& at, std::string& error) {
    if (!Running(at)) return true;
    // On a node of the engine its keeper runs the database, which listens on every address
    // already: the new certificates and rules take effect on a reload, never around the keeper.
    if (Exists(at.Var + "/engine")) {
        if (RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"}).Ok()) return true;
        error = Text(Msg::ToolFailed, {"pg_ctl reload", at.Data()});
        return false;
    }
    const CToolResult r = RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "-m", "fast", "-w",
                                              "restart", "-l", at.Data() + "/server.log"});
    if (r.Ok()) return true;
    error = Text(Msg::ClusterNotStarted, {at.Pg(), at.Data() + "/server.log"});
    return false;
}

// The CA (made once), this server's certificate for its names and served addresses, the
// revocation list, TLS on and the access rules.
bool MakeTls(const CInstallation& at, CInstallState& state, std::string& error,
             bool* renewedEngine = nullptr) {
    if (!Exists(at.Data())) {
        error = Text(Msg::NoCluster, {at.Pg()});
        return false;
    }
    if (!MakePrivateFolder(at.Tls(), error)) return false;
    CKeyAndCertificate ca;
    if (!Exists(at.Tls() + "/ca.key") || !Exists(at.Tls() + "/ca.crt")) {
        if (!MakeCa(ca)) {
            error = Text(Msg::TlsNotMade);
            return false;
        }
        // The key first: a CA certificate never stands without its key.
        if (!WritePrivateFile(at.Tls() + "/ca.key", ca.KeyPem, error) ||
            !WriteSharedFile(at.Tls() + "/ca.crt", ca.CertificatePem, error))
            return false;
    } else if (!ReadCa(at, ca, error)) {
        return false;
    }
    std::vector<std::string> names = {"DNS:localhost", "IP:127.0.0.1", "IP:::1"};
    const auto add = [&](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    if (const std::string h = HostName(); !h.empty()) add("DNS:" + h);
    for (const auto& a : state.Served) {
        CAddress parsed;
        add((ParseAddress(a, parsed) ? "IP:" : "DNS:") + a);
    }
    CKeyAndCertificate server;
    if (!IssueServerCertificate(ca, HostName().empty() ? "solvane" : HostName(), names, server)) {
        error = Text(Msg::TlsNotMade);
        return false;
    }
    // The certificate it replaces is taken back: nobody may stand for this server with it.
    for (auto& c : state.Certificates)
        if (c.Machine.empty()) c.Revoked = true;
    state.Certificates.push_back({server.Serial, "", false});
    // This machine's node of the engine presents a certificate of its own (the engine names it):
    // renewed for the same names, under the machine it was issued for (the first server's node,
    // or the standby's that is the server now), and only that machine's taken back: the other
    // node goes on presenting its own.
    if (const std::string engineCert = at.Var + "/engine/node.crt";
        Exists(engineCert) && state.EngineMachine("server")) {
        std::string held, unread, holder = kEngineServerCertificate;
        if (ReadSmallFile(engineCert, held, unread) && !SerialOf(held).empty())
            for (const std::string serial = SerialOf(held); const auto& c : state.Certificates)
                if (!c.Machine.empty() && c.Serial == serial) holder = c.Machine;
        CKeyAndCertificate node;
        if (!IssueServerCertificate(ca, holder, names, node)) {
            error = Text(Msg::TlsNotMade);
            return false;
        }
        for (auto& c : state.Certificates)
            if (c.Machine == holder) c.Revoked = true;
        state.Certificates.push_back({node.Serial, holder, false});
        CAsServerAccount as;
        if (!WritePrivateFile(at.Var + "/engine/node.key", node.KeyPem, error) ||
            !WriteSharedFile(engineCert, node.CertificatePem, error))
            return false;
        if (renewedEngine) *renewedEngine = true;
    }
    return WriteDataFile(at, "server.key", server.KeyPem, error) &&
           WriteDataFile(at, "server.crt", server.CertificatePem, error) &&
           WriteCrl(at, state, ca, error) && WriteTlsConf(at, error) && IncludeConfs(at, error) &&
           state.Save(at, error) && WriteHba(at, state, error) && state.Save(at, error) &&
           Restart(at, error);
}

int Tls(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("network");
    CInstallState state;
    std::string error;
    if (!state.Load(at, error) || !MakeTls(at, state, error)) return Fail(error);
    Say(Text(Msg::TlsMade));
    return 0;
}

bool PortFree(const std::string& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return !taken;
}

// A password file or data source that names the old port names the new one.
bool MovePort(const CInstallation& at, const std::string& from, const std::string& to,
              std::string& error) {
    for (const char* name : {"pgpass", "pgpass.postgres"}) {
        const std::string path = at.Var + "/" + name;
        std::string text;
        if (!Exists(path)) continue;
        if (!ReadSmallFile(path, text, error)) return false;
        const std::string was = "127.0.0.1:" + from + ":", now = "127.0.0.1:" + to + ":";
        std::string out;
        for (const auto& line : SplitList(text, "\n"))
            out += (line.rfind(was, 0) == 0 ? now + line.substr(was.size()) : line) + "\n";
        if (!WritePrivateFile(path, out, error)) return false;
    }
    const std::string odbc = at.Var + "/odbc.ini";
    if (Exists(odbc)) {
        std::string text;
        if (!ReadSmallFile(odbc, text, error)) return false;
        std::string out;
        for (const auto& line : SplitList(text, "\n")) {
            std::string key = line.substr(0, line.find('='));
            key.erase(std::remove_if(key.begin(), key.end(), ::isspace), key.end());
            out += (key == "Port" &&
                            Trimmed(line.substr(line.find('=') + 1)).find(from) != std::string::npos
                        ? "Port        = " + to
                        : line) +
                   "\n";
        }
        if (!WritePrivateFile(odbc, out, error)) return false;
    }
    CAsServerAccount as;
    return WritePrivateFile(at.Pg() + "/port", to + "\n", error);
}

int Serve(const CInstallation& at, const Args& args) {
    if (!Exists(at.Data())) return Fail(Text(Msg::NoCluster, {at.Pg()}));
    // A joined machine (the standby) holds the installation's CA certificate without its key: a
    // CA of its own made here would part it from every other machine.
    if (Exists(at.Var + "/joined.conf") && !Exists(at.Tls() + "/ca.key"))
        return Fail(Text(Msg::ServeNeedsCaKey));
    const std::vector<std::string> own = OwnAddresses();
    std::vector<std::string> wanted;
    for (const auto& arg : args)
        for (const auto& a : SplitList(arg, ", "))
            if (std::find(wanted.begin(), wanted.end(), a) == wanted.end()) wanted.push_back(a);
    for (const auto& a : wanted) {
        if (!LooksLikeAddress(a)) return Fail(Text(Msg::NotAnAddress, {a}));
        if (!IsOwnAddress(a, own))
            return Fail(Text(Msg::NotOwnAddress,
                             {a, own.empty() ? Text(Msg::NoOwnAddress) : JoinList(own, ", ")}));
    }
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    std::string port = ClusterPort(at);
    const char* wantPort = std::getenv("SOLVANE_SERVE_PORT");
    const std::string want = wantPort && AllOf(wantPort, kDigits) ? wantPort : "5432";
    if (!wanted.empty() && port != want) {
        if (PortFree(want)) {
            if (!MovePort(at, port, want, error)) return Fail(error);
            port = want;
        } else {
            Complain(Text(Msg::PortTaken, {want, port}));
        }
    }
    state.Served = wanted;
    std::string listen = "127.0.0.1";
    for (const auto& a : wanted) listen += "," + a;
    // Each client keeps one connection, the manager two, a dump one or two. Of the 300, PostgreSQL
    // keeps 3 for the superuser (the administrator gets in to a full server): 297 for the
    // programs, the guide's number, measured by bench_network. A standby needs at least as many
    // (hot standby). The first line is read once by an installation made before admin.state,
    // which holds them since.
    const std::string conf = "# served: " + JoinList(wanted, " ") + "\nlisten_addresses = '" +
                             listen + "'\nport = " + port + "\nmax_connections = 300\n";
    bool copied = false, renewedEngine = false;
    {
        CAsServerAccount as;
        copied = WritePrivateFile(at.Pg() + "/network.conf", conf, error);
    }
    if (!copied || !WriteDataFile(at, "network.conf", conf, error) || !state.Save(at, error) ||
        !IncludeConfs(at, error) || !MakeTls(at, state, error, &renewedEngine))
        return Fail(error);
    if (!Running(at)) {
        if (const int rc = StartCluster(at, at.Pg()); rc != 0) return rc;
    }
    // What the server listens on is asked of the server, not assumed.
    CDbLink su = SuperuserLink(at);
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("SELECT current_setting('listen_addresses')", {}, &rows) || rows.empty())
        return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    // The engine's node listens on every address (its own setting, read after ours).
    const bool everywhere = rows[0][0] == "*" && Exists(at.Var + "/engine");
    if (rows[0][0] != listen && !everywhere)
        return Fail(Text(Msg::NotListening, {listen, rows[0][0]}));
    if (renewedEngine) Say(Text(Msg::EngineCertificateRenewed));
    Say(wanted.empty() ? Text(Msg::ServesLoopback, {port})
                       : Text(Msg::ServesNetwork, {JoinList(wanted, ", "), port}));
    return 0;
}

std::string RestoreCodeHash(const CInstallation& at) {
    std::string text, error;
    if (!Exists(at.Var + "/registry.ini") || !ReadSmallFile(at.Var + "/registry.ini", text, error))
        return "";
    for (auto line : SplitList(text, "\n")) {
        line = Trimmed(line);
        if (line.rfind("RestoreCodeHash=", 0) == 0) return line.substr(16);
    }
    return "";
}

// The salt of a SCRAM verifier ("SCRAM-SHA-256$4096:SALT$...").
std::string VerifierSalt(const std::string& verifier) {
    const size_t colon = verifier.find(':'), dollar = verifier.find('$', colon);
    return colon == std::string::npos || dollar == std::string::npos
               ? ""
               : verifier.substr(colon + 1, dollar - colon - 1);
}

int Join(const CInstallation& at, const Args& args) {
    CJoinPlan plan;
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size())
            plan.From = SplitList(args[++i], ", ");
        else
            plain.push_back(args[i]);
    }
    if (plain.empty() || plain.size() > 2) return WrongUse("network");
    plan.Name = plain[0];
    plan.File = plain.size() > 1 ? plain[1] : JoinFilePathFor(plan.Name);
    plan.Use = "scripts/run --join このファイル";
    return MakeMachineJoin(at, plan);
}

}  // namespace

namespace {

// The revocation list the database keeps, when the installation's CA signed it and it is newer:
// this node's database and keeper check peers with it, and it is the list this node gives the
// joined machines once it takes writes (their refresh).
bool KeepCrl(const CInstallation& at, CDbLink& su, const std::string& line, bool& took,
             std::string& error) {
    took = false;
    std::string ca;
    long number = 0, held = -1;
    // The engine's copy of the installation's CA: the database's account reads it.
    if (!ReadSmallFile(at.Var + "/engine/ca.crt", ca, error)) return false;
    const std::string crl = CrlFromLine(line, ca, &number);
    if (crl.empty()) return true;
    if (!TakeNewerCrl(at, crl, took, error)) return false;
    std::vector<std::vector<std::string>> rows;
    if (su.Exec("SELECT coalesce(current_setting('solvane.revocation_list', true), '')", {},
                &rows) &&
        !rows.empty() && !rows[0][0].empty())
        CrlFromLine(rows[0][0], ca, &held);
    if (held >= number) return true;
    took = true;
    return WriteDataFile(at, "crl.pem", crl, error) &&
           WriteDataFile(at, "revocation.conf",
                         "solvane.revocation_list = '" + CrlLine(crl) + "'\n", error);
}

}  // namespace

int KeepAccessRules(const CInstallation& at, const std::string& socketFolder,
                    const std::string& port,
                    const std::vector<std::pair<std::string, std::string>>& ownFiles) {
    ::unsetenv("PGSSLROOTCERT");  // the machine's own socket: nothing leaves it
    platform::ServerTarget t;
    t.hosts = socketFolder;
    t.port = port;
    t.database = "postgres";
    t.user = "postgres";
    t.application = "solvane-admin";
    t.connectTimeout = 5;
    CDbLink su(platform::ConnectServer(t));
    std::vector<std::vector<std::string>> rows;
    // A node whose database is not up is left as it is.
    if (!su.Ok()) return 0;
    // Until this round ends with the connection: a change of the rules meanwhile waits for it.
    if (!su.Exec(kTakeRulesLock)) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    bool changed = false, tookCrl = false;
    std::string error;
    // A copy made from the other node (its rewind or base backup) brings the engine's settings
    // naming that node's certificate and key, which this node would then present to the other:
    // each node names its own files.
    const std::string engineConf = "postgresql-auto-failover.conf";
    if (std::string conf; !ownFiles.empty() && Exists(at.Data() + "/" + engineConf) &&
                          ReadSmallFile(at.Data() + "/" + engineConf, conf, error)) {
        std::string own;
        std::istringstream lines(conf);
        for (std::string line; std::getline(lines, line);) {
            for (const auto& [key, path] : ownFiles)
                if (line.rfind(key + " = ", 0) == 0) {
                    std::string quoted = "'";
                    for (const char c : path)
                        quoted += c == '\'' ? std::string("''") : std::string(1, c);
                    line = key + " = " + quoted + "'";
                }
            own += line + "\n";
        }
        if (own != conf) {
            if (!WriteDataFile(at, engineConf, own, error)) return Fail(error);
            changed = true;
        }
    }
    // A node that keeps no rules (the monitor) keeps its own.
    if (su.Exec("SELECT to_regclass($1) IS NOT NULL", {kRulesTable}, &rows) && !rows.empty() &&
        rows[0][0] == "t") {
        if (!su.Exec(std::string("SELECT file, rules FROM ") + kRulesTable, {}, &rows))
            return Fail(Text(Msg::StatementFailed, {su.Error()}));
    } else {
        rows.clear();
    }
    for (const auto& r : rows) {
        if (r[0] == kCrlRule) {
            if (!KeepCrl(at, su, r[1], tookCrl, error)) return Fail(error);
            continue;
        }
        if (r[0] != "pg_hba.conf" && r[0] != "pg_ident.conf" && r[0] != kHostsConf) continue;
        std::string held;
        if (Exists(at.Data() + "/" + r[0]) && ReadSmallFile(at.Data() + "/" + r[0], held, error) &&
            held == r[1])
            continue;
        if (!WriteDataFile(at, r[0], r[1], error)) return Fail(error);
        changed = true;
    }
    // A copy made before the host list was kept includes no file of it.
    if (bool added = false; !rows.empty()) {
        if (!IncludeConfs(at, error, &added)) return Fail(error);
        changed = changed || added;
    }
    if (!changed && !tookCrl) return 0;
    if (!su.Exec("SELECT pg_reload_conf()")) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    if (changed) Say(Text(Msg::AccessRulesKept));
    if (tookCrl) Say(Text(Msg::CrlKept));
    return 0;
}

std::string JoinFilePathFor(const std::string& name) {
    char cwd[4096] = {};
    return std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + name + ".solvane-join";
}

bool OpenNewJoinFile(platform::WholeFile& out, std::string& error) {
    // New under its name: a file or a link someone put there is refused and left as it is.
    out.SetNeverReplace();
    if (out.Open()) return true;
    error = Text(Msg::FileNotWritten, {out.FinalPath(), out.Error()});
    return false;
}

std::string JoinFileHead(const std::string& name, const std::string& use) {
    return "# ソルヴァーネの参加ファイル(機械「" + name +
           "」用)。パスワードが入っています。\n"
           "# その機械へ持って行き、そこで実行してください: " +
           use + "\n# 一度使うと使えなくなります。\n";
}

int MakeMachineJoin(const CInstallation& at, const CJoinPlan& plan) {
    const std::string& name = plan.Name;
    const std::string& file = plan.File;
    const std::vector<std::string>& from = plan.From;
    if (!ValidMachineName(name)) return Fail(Text(Msg::BadMachineName, {name}));
    for (const auto& a : from) {
        CAddress parsed;
        if (!ParseAddress(a, parsed)) return Fail(Text(Msg::NotAnAddress, {a}));
    }
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    if (!Exists(at.Tls() + "/ca.crt") || state.Served.empty()) return Fail(Text(Msg::NotServing));
    if (Exists(file)) return Fail(Text(Msg::JoinFileExists, {file}));
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    // One name, one role: a role that stands for another name (or for nothing of ours) is
    // never taken over.
    std::vector<CKnownRole> roles;
    if (!KnownRoles(su, roles)) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    std::string role = MachineRole(name);
    for (const auto& r : roles)
        if (r.Kind == "machine" && r.Name == name) role = r.Role;
    for (const auto& r : roles)
        if (r.Role == role && r.Name != name)
            return Fail(Text(Msg::RoleOfOtherMachine, {name, role, r.Name}));
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("SELECT r.rolname FROM pg_roles r WHERE r.rolname = $1 AND NOT EXISTS (SELECT 1 "
                 "FROM pg_shdescription d WHERE d.objoid = r.oid AND d.classoid = "
                 "'pg_authid'::regclass AND d.description = $2)",
                 {role, kMachineComment + name}, &rows))
        return Fail(Text(Msg::StatementFailed, {su.Error()}));
    if (!rows.empty()) return Fail(Text(Msg::RoleNotOurs, {name, role}));

    // The joining file is made before anything changes.
    platform::WholeFile out(file, platform::FileMode::Private);
    if (!OpenNewJoinFile(out, error)) return Fail(error);

    const std::string password = RandomSecret(24);
    char* verifier =
        PQencryptPasswordConn(su.Conn(), password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) return Fail(Text(Msg::StatementFailed, {su.ConnError()}));
    const std::string pass = su.Literal(verifier);
    const std::string salt = VerifierSalt(verifier);
    PQfreemem(verifier);
    const std::string r = su.Ident(role);
    bool granted = true;
    // A machine joined for the programs before keeps what they need when it joins again for
    // the monitor alone.
    bool programs = plan.Programs;
    if (!programs && !su.Exec("SELECT 1 FROM pg_auth_members m JOIN pg_roles a ON a.oid = "
                              "m.roleid JOIN pg_roles u ON u.oid = m.member WHERE a.rolname = $1 "
                              "AND u.rolname = $2",
                              {kAppRole, role}, &rows))
        return Fail(Text(Msg::StatementFailed, {su.Error()}));
    if (!programs) programs = !rows.empty();
    if (!su.Exec("BEGIN") || !su.Exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}, &rows) ||
        (rows.empty() && !su.Exec("CREATE ROLE " + r)) ||
        !su.Exec("ALTER ROLE " + r +
                 " LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                 "PASSWORD " +
                 pass) ||
        (programs && !EnterGroup(su, kAppRole, role)) || !EnsureMachinesGroup(su) ||
        !(from.empty() ? EnterGroup(su, kMachinesGroup, role)
                       : LeaveGroup(su, kMachinesGroup, role)) ||
        // The machine works as the application role, which owns the objects; a machine without
        // it works as itself.
        !su.Exec(
            "ALTER ROLE " + r +
            (programs ? " SET role TO " + su.Literal(kAppRole) : std::string(" RESET role"))) ||
        !su.Exec("COMMENT ON ROLE " + r + " IS " + su.Literal(kMachineComment + name)))
        granted = false;
    for (const auto& g : plan.Grants)
        if (granted && !su.Exec("GRANT " + su.Ident(g) + " TO " + r)) granted = false;
    if (!granted || !su.Exec("COMMIT")) {
        const std::string why = su.Error();
        su.Exec("ROLLBACK");
        return Fail(Text(Msg::StatementFailed, {why}));
    }
    CMachineEntry* m = state.Find(name);
    if (!m) {
        state.Machines.push_back({});
        m = &state.Machines.back();
        m->Name = name;
    }
    m->Addresses = from;
    // The salt of the password the file carries: while the role still has it, the file is unused.
    m->JoinId = salt;
    m->Joined = false;
    m->Revoked = false;

    const std::vector<std::string> hosts = JoinHosts(state);
    std::string ca, crl;
    if (!ReadSmallFile(at.Tls() + "/ca.crt", ca, error)) return Fail(error);
    if (Exists(at.Tls() + "/crl.pem") && !ReadSmallFile(at.Tls() + "/crl.pem", crl, error))
        return Fail(error);
    const std::string text = JoinFileHead(name, plan.Use) + "machine=" + name +
                             "\njoin_id=" + m->JoinId + "\nhosts=" + JoinList(hosts, ",") +
                             "\nport=" + ClusterPort(at) + "\ndatabase=" + at.Database() +
                             "\nuser=" + role + "\npassword=" + password +
                             "\nrestore_code_hash=" + RestoreCodeHash(at) + "\n" + plan.Extra + ca +
                             crl + plan.ExtraBlocks;
    if (!out.Write(text) || !out.Commit()) {
        // Nobody can log in with a password nobody holds.
        su.Exec("ALTER ROLE " + r + " NOLOGIN PASSWORD NULL");
        return Fail(Text(Msg::FileNotWritten, {file, out.Error()}));
    }
    if (!state.Save(at, error) || !WriteHba(at, state, error)) return Fail(error);
    Say(Text(Msg::JoinFileMade, {name, out.FinalPath(), plan.Use}));
    return 0;
}

namespace {

int Machines(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("network");
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    std::vector<CKnownRole> roles;
    std::vector<std::vector<std::string>> counts, slots, verifiers;
    if (!KnownRoles(su, roles) ||
        !su.Exec("SELECT usename, count(*) FROM pg_stat_activity WHERE usename IS NOT NULL "
                 "GROUP BY usename",
                 {}, &counts) ||
        !su.Exec("SELECT slot_name FROM pg_replication_slots", {}, &slots) ||
        !su.Exec("SELECT rolname, coalesce(rolpassword, '') FROM pg_authid", {}, &verifiers))
        return Fail(Text(Msg::StatementFailed, {su.Error()}));
    std::map<std::string, std::string> connections, salts;
    for (const auto& c : counts) connections[c[0]] = c[1];
    for (const auto& v : verifiers) salts[v[0]] = VerifierSalt(v[1]);
    std::vector<std::string> names;
    for (const auto& r : roles)
        if (std::find(names.begin(), names.end(), r.Name) == names.end()) names.push_back(r.Name);
    if (names.empty()) {
        Say(Text(Msg::NoMachines));
        return 0;
    }
    Say(Text(Msg::MachinesHead));
    for (const auto& name : names) {
        CMachineEntry* m = state.Find(name);
        const std::string from =
            m && !m->Addresses.empty() ? JoinList(m->Addresses, ",") : Text(Msg::AnyAddress);
        for (const auto& r : roles) {
            if (r.Name != name) continue;
            std::string roleText = r.Role;
            for (const auto& s : slots)
                if (s[0] == r.Role) roleText += Text(Msg::WithSlot);
            const std::string stateText =
                r.CanLogin ? Text(r.Kind == "machine" && m && !m->JoinId.empty() &&
                                          salts[r.Role] == m->JoinId
                                      ? Msg::MachineGiven
                                      : Msg::MachineJoined)
                           : Text(Msg::MachineRevoked);
            char line[512];
            std::snprintf(line, sizeof line, "%-24s %-28s %-20s %s  %s", name.c_str(),
                          roleText.c_str(), from.c_str(), stateText.c_str(),
                          connections.count(r.Role) ? connections[r.Role].c_str() : "0");
            Say(line);
        }
    }
    return 0;
}

// A data node of the engine shut out of its monitor too: taken out of the engine by the
// engine's own function, its role there ended (the monitor's function for it), through the
// server's own role on the monitor.
bool ShutOutOfMonitor(const CInstallation& at, const CInstallState& state, const std::string& name,
                      std::string& error) {
    const CEngineMachine* monitor = state.EngineMachine("monitor");
    const CEngineMachine* server = state.EngineMachine("server");
    platform::EngineNode node;
    node.var = at.Var;
    if (!monitor || !server || !Exists(platform::EnginePassFile(node))) return true;
    ::setenv("PGPASSFILE", platform::EnginePassFile(node).c_str(), 1);
    ::setenv("PGSSLROOTCERT", platform::EngineCa(node).c_str(), 1);
    platform::ServerTarget t;
    t.hosts = monitor->Address;
    t.port = "5432";
    t.database = "pg_auto_failover";
    t.user = platform::MonitorRoleOf(server->Name);
    t.application = "solvane-admin";
    t.connectTimeout = platform::kEngineCommandConnectSeconds;
    CDbLink mon(platform::ConnectServer(t));
    const std::string role = platform::MonitorRoleOf(name);
    if (!mon.Ok() ||
        !mon.Exec("SELECT pgautofailover.remove_node(nodeid, true) FROM pgautofailover.node "
                  "WHERE nodename = $1",
                  {name}) ||
        !mon.Exec("SELECT public.solvane_shut_out($1)", {name})) {
        error = Text(Msg::MonitorShutOutNotDone,
                     {monitor->Address, role, mon.Ok() ? mon.Error() : mon.ConnError()});
        return false;
    }
    return true;
}

}  // namespace

bool WriteAccessRules(const CInstallation& at, CInstallState& state, std::string& error) {
    return WriteHba(at, state, error);
}

bool ShutOutMachine(const CInstallation& at, CInstallState& state, CDbLink& su,
                    const std::string& name, std::vector<std::string>& done, std::string& error,
                    const std::string& keepRole) {
    std::vector<CKnownRole> roles, mine;
    if (!KnownRoles(su, roles)) {
        error = Text(Msg::StatementFailed, {su.Error()});
        return false;
    }
    for (const auto& r : roles)
        if (r.Name == name && r.Role != keepRole) mine.push_back(r);
    // A name that never joined (the first server's node) has only certificates to take back.
    if (mine.empty() && !state.Find(name))
        return RevokeCertificates(at, state, {name}, done, error) && state.Save(at, error);
    const auto failed = [&] {
        error = Text(Msg::StatementFailed, {su.Error()});
        return false;
    };
    // First no new login and no new copy, then whatever is open ends.
    for (const auto& r : mine) {
        const std::string id = su.Ident(r.Role);
        if (!su.Exec("ALTER ROLE " + id + " NOLOGIN NOREPLICATION PASSWORD NULL") ||
            (r.Kind == "machine" &&
             (!su.Exec("REVOKE " + su.Ident(kAppRole) + " FROM " + id) ||
              !EnsureMachinesGroup(su) || !LeaveGroup(su, kMachinesGroup, r.Role))))
            return failed();
        done.push_back(Text(Msg::RoleShutOut, {r.Role}));
    }
    for (const auto& r : mine)
        if (!su.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                     {r.Role}))
            return failed();
    // A slot kept for its copy goes once its sender has ended.
    for (const auto& r : mine) {
        std::vector<std::vector<std::string>> rows;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
            if (!su.Exec("SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots "
                         "WHERE slot_name = $1 AND NOT active",
                         {r.Role}) ||
                !su.Exec("SELECT 1 FROM pg_replication_slots WHERE slot_name = $1", {r.Role},
                         &rows))
                return failed();
            if (rows.empty() || std::chrono::steady_clock::now() > deadline) break;
            su.Exec(
                "SELECT pg_terminate_backend(active_pid) FROM pg_replication_slots WHERE "
                "slot_name = $1 AND active",
                {r.Role});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!rows.empty()) {
            error = Text(Msg::SlotNotDropped, {r.Role});
            return false;
        }
    }
    CMachineEntry* m = state.Find(name);
    if (!m) {
        state.Machines.push_back({});
        m = &state.Machines.back();
        m->Name = name;
        m->Joined = true;
    }
    m->Revoked = true;
    return state.Save(at, error) && WriteHba(at, state, error) &&
           RevokeCertificates(at, state, {name}, done, error) && state.Save(at, error);
}

namespace {

int Revoke(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("network");
    const std::string name = args[0];
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    CDbLink su = SuperuserLink(at);
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    std::vector<CKnownRole> roles;
    if (!KnownRoles(su, roles)) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    std::vector<std::string> known;
    bool found = false;
    for (const auto& r : roles) {
        found = found || r.Name == name;
        if (r.Kind == "machine") known.push_back(r.Name);
    }
    if (!found)
        return Fail(Text(Msg::NoSuchMachine, {name, known.empty() ? Text(Msg::NoMachinesShort)
                                                                  : JoinList(known, ", ")}));
    // The engine's standby leaves the engine first: while the engine counts it, every save on
    // the server waits for it, so a server whose standby is cut off would wait for ever.
    std::vector<std::string> done;
    if (const CEngineMachine* standby = state.EngineMachine("standby");
        standby && standby->Name == name) {
        if (!ShutOutOfMonitor(at, state, name, error)) return Fail(error);
        done.push_back(Text(Msg::MonitorShutOut, {platform::MonitorRoleOf(name)}));
    }
    if (!ShutOutMachine(at, state, su, name, done, error)) return Fail(error);
    if (!su.Exec("SELECT pg_reload_conf()")) return Fail(Text(Msg::StatementFailed, {su.Error()}));
    Say(Text(Msg::MachineShutOut, {name, JoinList(done, "\n  ")}));
    return 0;
}

// A server certificate for a machine that will stand for the server (a standby), recorded as
// that machine's, so that shutting it out takes it back.
int Certificate(const CInstallation& at, const Args& args) {
    if (args.size() < 3) return WrongUse("network");
    const std::string name = args[0], keyFile = args[1];
    if (!ValidMachineName(name)) return Fail(Text(Msg::BadMachineName, {name}));
    std::vector<std::string> names;
    for (size_t i = 2; i < args.size(); ++i) {
        CAddress parsed;
        if (!LooksLikeAddress(args[i])) return Fail(Text(Msg::NotAnAddress, {args[i]}));
        names.push_back((ParseAddress(args[i], parsed) ? "IP:" : "DNS:") + args[i]);
    }
    CInstallState state;
    CKeyAndCertificate ca, issued;
    std::string error;
    if (!state.Load(at, error) || !ReadCa(at, ca, error)) return Fail(error);
    if (!IssueServerCertificate(ca, name, names, issued)) return Fail(Text(Msg::TlsNotMade));
    state.Certificates.push_back({issued.Serial, name, false});
    platform::WholeFile out(keyFile, platform::FileMode::Private);
    out.SetNeverReplace();
    if (!out.Open() || !out.Write(issued.KeyPem + issued.CertificatePem) || !out.Commit())
        return Fail(Text(Msg::FileNotWritten, {keyFile, out.Error()}));
    if (!state.Save(at, error)) return Fail(error);
    Say(Text(Msg::CertificateMade, {name, keyFile}));
    return 0;
}

// ---- on the joined machine ----

}  // namespace

bool ParseJoinFile(const std::string& text, CJoinFile& out) {
    std::string block;
    bool inBlock = false;
    for (std::string line : SplitList(text, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("-----BEGIN ", 0) == 0) inBlock = true, block.clear();
        if (inBlock) {
            block += line + "\n";
            if (line.rfind("-----END CERTIFICATE-----", 0) == 0 && out.Ca.empty()) out.Ca = block;
            if (line.rfind("-----END X509 CRL-----", 0) == 0) out.Crl = block;
            if (line.rfind("-----END ", 0) == 0) {
                inBlock = false;
                out.Blocks.push_back(block);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        out.Values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

// The joining file is read only when it is this account's own, no other account may read it,
// and it is of a joining file's size; anything else is refused before it is read.
bool ReadJoinFile(const std::string& path, std::string& text, std::string& error) {
    platform::ReadOnlyFile f;
    if (!f.Open(path, platform::FileKind::Settings)) {
        error = f.ErrorNumber() == platform::kTooLargeError
                    ? Text(Msg::JoinFileTooLarge, {path})
                    : platform::FileNotReadText(path, f.ErrorNumber());
        return false;
    }
    struct stat st {};
    if (::fstat(f.Descriptor(), &st) != 0) {
        error = platform::FileNotReadText(path, errno);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = Text(Msg::JoinFileNotOwn, {path});
        return false;
    }
    if (st.st_mode & 077) {
        error = Text(Msg::JoinFileLoose, {path});
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > kJoinFileMaxBytes) {
        error = Text(Msg::JoinFileTooLarge, {path});
        return false;
    }
    if (!f.ReadAll(text) || text.size() > kJoinFileMaxBytes) {
        error = Text(Msg::JoinFileTooLarge, {path});
        return false;
    }
    return true;
}

namespace {

std::string PgpassField(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string PgpassLines(const std::vector<std::string>& hosts, const std::string& port,
                        const std::string& user, const std::string& password) {
    std::string out;
    for (const auto& h : hosts)
        out += PgpassField(h) + ":" + port + ":*:" + user + ":" + password + "\n";
    return out;
}

namespace {

std::string OdbcDriverName() {
    const CToolResult r = RunTool({"odbcinst", "-q", "-d"});
    for (auto line : SplitList(r.Out, "\n")) {
        line.erase(std::remove(line.begin(), line.end(), '['), line.end());
        line.erase(std::remove(line.begin(), line.end(), ']'), line.end());
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.find("postgresql unicode") != std::string::npos) return Trimmed(line);
    }
    return "PostgreSQL Unicode";
}

int ApplyJoin(const CInstallation& at, const Args& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--beside-copy"))
        return WrongUse("network");
    return ApplyJoinFile(at, args[0], args.size() == 2, true);
}

}  // namespace

int ApplyJoinFile(const CInstallation& at, const std::string& file, bool besideCopy,
                  bool removeFile) {
    if (!Exists(file)) return Fail(Text(Msg::NoJoinFile, {file}));
    std::string text, error;
    if (!ReadJoinFile(file, text, error)) return Fail(error);
    CJoinFile j;
    if (!ParseJoinFile(text, j)) return Fail(Text(Msg::NotAJoinFile, {file}));
    const auto v = [&](const char* key) {
        auto it = j.Values.find(key);
        return it == j.Values.end() ? std::string() : it->second;
    };
    const std::string name = v("machine"), port = v("port"), database = v("database"),
                      user = v("user"), password = v("password");
    const std::vector<std::string> hosts = SplitList(v("hosts"), ",");
    if (!ValidMachineName(name) || hosts.empty() ||
        !AllOf(v("hosts"), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:,-") ||
        !AllOf(port, kDigits) || !AllOf(password, kAlnum) ||
        !AllOf(database, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ||
        user.rfind("machine_", 0) != 0 || FirstCertificate(j.Ca).empty())
        return Fail(Text(Msg::NotAJoinFile, {file}));
    // An old server machine that now keeps the new server's copy joins too.
    if (!besideCopy && Exists(at.Data())) return Fail(Text(Msg::IsServerMachine, {at.Var}));
    if (!MakePrivateFolder(at.Var, error) || !MakePrivateFolder(at.Tls(), error))
        return Fail(error);

    // The file's password is for one use: the machine logs in with it once and gives its role
    // a password of its own, which only this machine holds. A second use finds it changed.
    std::string machinePassword = password;
    const std::string ca = at.Tls() + "/ca.crt", crl = at.Tls() + "/crl.pem";
    const std::string once = at.Var + "/.join.pgpass";
    if (!besideCopy) {
        if (!WriteSharedFile(ca, j.Ca, error) ||
            (!j.Crl.empty() && !WriteSharedFile(crl, j.Crl, error)) ||
            !WritePrivateFile(once, PgpassLines(hosts, port, user, password), error))
            return Fail(error);
        ::setenv("PGPASSFILE", once.c_str(), 1);
        ::setenv("PGSSLROOTCERT", ca.c_str(), 1);
        platform::ServerTarget t;
        t.hosts = v("hosts");
        t.port = port;
        t.database = database;
        t.user = user;
        t.application = "solvane-admin";
        bool used = false;
        CDbLink link = ConnectFirstUse(t, used);
        platform::RemoveFileName(once);
        if (!link.Ok()) {
            if (used) return Fail(Text(Msg::JoinFileUsed, {file}));
            return Fail(platform::ServerFaultText(platform::ClassifyServerError(link.ConnError()),
                                                  v("hosts")) +
                        "\n" + link.ConnError());
        }
        machinePassword = RandomSecret(24);
        char* verifier = PQencryptPasswordConn(link.Conn(), machinePassword.c_str(), user.c_str(),
                                               "scram-sha-256");
        if (!verifier) return Fail(Text(Msg::StatementFailed, {link.ConnError()}));
        const std::string pass = link.Literal(verifier);
        PQfreemem(verifier);
        if (!link.Exec("SET ROLE NONE") || !link.Exec("ALTER ROLE SESSION_USER PASSWORD " + pass))
            return Fail(Text(Msg::StatementFailed, {link.Error()}));
    } else if (!WriteSharedFile(ca, j.Ca, error) ||
               (!j.Crl.empty() && !WriteSharedFile(crl, j.Crl, error))) {
        return Fail(error);
    }

    // What the machine's programs read; everything else in var/ stays as it is (the tablet's
    // unsent runs, the reader's folder, HOLM's data, the backups' history).
    const std::string hostList = v("hosts");
    const std::string driver = OdbcDriverName();
    if (!WritePrivateFile(at.Var + "/pgpass", PgpassLines(hosts, port, user, machinePassword),
                          error) ||
        !WritePrivateFile(at.Var + "/joined.conf",
                          "hosts=" + hostList + "\nport=" + port + "\ndatabase=" + database +
                              "\nuser=" + user + "\nmachine=" + name + "\n",
                          error) ||
        !WritePrivateFile(at.Var + "/odbc.ini",
                          "[VELMORA]\nDescription = Solvane shared database\nDriver      = " +
                              driver + "\nServername  = " + hostList + "\nPort        = " + port +
                              "\nDatabase    = " + database + "\nUsername    = " + user +
                              "\nCommLog     = 0\nDebug       = 0\n",
                          error))
        return Fail(error);
    const std::string client = at.Var + "/ZENTClient.ini";
    if (!Exists(client)) {
        if (!WritePrivateFile(client,
                              "[ClientInfo]\r\nTabletMode=0\r\n[ServerInfo]\r\nServerName=" +
                                  hostList + "\r\n[TouchKeyboard]\r\nProgram=onboard\r\n",
                              error))
            return Fail(error);
    } else if (!platform::WriteIniString(client, "ServerInfo", "ServerName", hostList,
                                         platform::FileMode::Private)) {
        return Fail(Text(Msg::FileNotWritten, {client, ""}));
    }
    const std::string registry = at.Var + "/registry.ini";
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup";
    for (const auto& [k, value] : std::vector<std::pair<std::string, std::string>>{
             {"RestoreCodeHash", v("restore_code_hash")},
             {"Host", hostList},
             {"Port", port},
             {"Database", database},
             {"ApplicationRole", user}})
        if (!platform::WriteIniString(registry, key, k, value, platform::FileMode::Private))
            return Fail(Text(Msg::FileNotWritten, {registry, ""}));
    // It held the machine's password: used once, then gone.
    if (!removeFile) return 0;
    if (!platform::RemoveFileName(file)) Complain(Text(Msg::JoinFileNotRemoved, {file}));
    Say(Text(Msg::Joined, {name, hostList, port}));
    return 0;
}

namespace {

// The value of text's line "key = value" (any spaces about '=', key in any case) made `to`
// where it is `from`; false when no such line was there.
bool ReplaceValue(std::string& text, const std::string& key, const std::string& from,
                  const std::string& to) {
    const auto stripped = [](std::string v) {
        v = Trimmed(v);
        return v.substr(std::min(v.find_first_not_of(" \t"), v.size()));
    };
    bool done = false;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t eol = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        const size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? "" : stripped(line.substr(0, eq));
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string want = key;
        std::transform(want.begin(), want.end(), want.begin(), ::tolower);
        if (name == want && stripped(line.substr(eq + 1)) == from) {
            const bool cr = !line.empty() && line.back() == '\r';
            line = line.substr(0, eq) + "=" + (line.compare(eq + 1, 1, " ") == 0 ? " " : "") + to +
                   (cr ? "\r" : "");
            done = true;
        }
        out += line + (eol < text.size() ? "\n" : "");
    }
    text = out;
    return done;
}

// A joined machine's host list `from` made `to` wherever its programs read it (its password
// file, the data source, the client's and the backup's settings); a setting a person changed to
// another server is left as it is.
bool TakeHostList(const CInstallation& at, const std::string& from, const std::string& to,
                  const std::string& port, const std::string& user, std::string& error) {
    // A machine whose password file holds no login of its role has nothing to take it into.
    const std::string password = PasswordInFile(at.Var + "/pgpass", user);
    if (password.empty()) return true;
    std::string joined, odbc;
    if (!ReadSmallFile(at.Var + "/joined.conf", joined, error)) return false;
    ReplaceValue(joined, "hosts", from, to);
    if (!WritePrivateFile(at.Var + "/pgpass", PgpassLines(SplitList(to, ","), port, user, password),
                          error) ||
        !WritePrivateFile(at.Var + "/joined.conf", joined, error))
        return false;
    if (Exists(at.Var + "/odbc.ini") && ReadSmallFile(at.Var + "/odbc.ini", odbc, error) &&
        ReplaceValue(odbc, "Servername", from, to) &&
        !WritePrivateFile(at.Var + "/odbc.ini", odbc, error))
        return false;
    const std::pair<std::string, std::pair<const char*, const char*>> settings[] = {
        {at.Var + "/ZENTClient.ini", {"ServerInfo", "ServerName"}},
        {at.Var + "/registry.ini", {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup", "Host"}}};
    for (const auto& [file, where] : settings)
        if (Exists(file) && platform::ReadIniString(file, where.first, where.second, "") == from &&
            !platform::WriteIniString(file, where.first, where.second, to,
                                      platform::FileMode::Private)) {
            error = Text(Msg::FileNotWritten, {file, ""});
            return false;
        }
    return true;
}

// On a joined machine: what the server says now of the installation, when it differs from what
// this machine holds. The host list of the data nodes (a node told to the engine at a new
// address; only by an account that may write this machine's files), and the revocation
// list, when the installation's CA signed it and it is newer than the one this machine holds; on
// a machine of the engine its database (the standby's, the monitor's) reads it at once. The
// server's address and this machine's role are the joining file's, so the machine's keeper may
// ask too.
int Refresh(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("network");
    std::string joined, ca, error;
    if (!Exists(at.Var + "/joined.conf")) return 0;
    if (!ReadSmallFile(at.Var + "/joined.conf", joined, error) ||
        !ReadSmallFile(at.Tls() + "/ca.crt", ca, error))
        return Fail(error);
    const auto value = [&](const std::string& key) {
        const size_t from = joined.find(key + "=");
        if (from == std::string::npos || (from > 0 && joined[from - 1] != '\n'))
            return std::string();
        const size_t start = from + key.size() + 1;
        return joined.substr(start, joined.find('\n', start) - start);
    };
    ::setenv("PGSSLROOTCERT", (at.Tls() + "/ca.crt").c_str(), 1);
    ::setenv("PGPASSFILE", (at.Var + "/pgpass").c_str(), 1);
    platform::ServerTarget t;
    t.hosts = value("hosts");
    t.port = value("port");
    t.user = value("user");
    t.application = "solvane-admin";
    t.database = value("database").empty() ? at.Database() : value("database");
    CDbLink link(platform::ConnectServer(t));
    std::vector<std::vector<std::string>> rows;
    if (!link.Ok() ||
        !link.Exec("SELECT coalesce(current_setting('solvane.revocation_list', true), ''), "
                   "coalesce(current_setting('solvane.hosts', true), '')",
                   {}, &rows) ||
        rows.empty())
        return Fail(Text(Msg::RefreshNotDone, {link.Ok() ? link.Error() : link.ConnError()}));
    const std::string hosts = rows[0][1];
    if (!hosts.empty() && hosts != t.hosts &&
        AllOf(hosts, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:,-") &&
        ::access((at.Var + "/joined.conf").c_str(), W_OK) == 0) {
        if (!TakeHostList(at, t.hosts, hosts, t.port, t.user, error)) return Fail(error);
        Say(Text(Msg::HostsTaken, {hosts}));
    }
    long number = 0;
    const std::string crl = CrlFromLine(rows[0][0], ca, &number);
    if (crl.empty()) return 0;
    bool engine = false;
    if (!TakeNewerCrl(at, crl, engine, error)) return Fail(error);
    if (engine && Exists(at.Data() + "/postmaster.pid"))
        RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "reload"});
    return 0;
}

const CCommand kCommands[] = {
    {"refresh", "", Refresh},
    {"tls", "", Tls},
    {"serve", "[ADDRESS...]", Serve},
    {"join", "NAME [FILE] [--from ADDRESS[,ADDRESS...]]", Join},
    {"machines", "", Machines},
    {"revoke", "NAME", Revoke},
    {"certificate", "NAME KEYFILE ADDRESS...", Certificate},
    {"apply-join", "FILE [--beside-copy]", ApplyJoin},
    {"kit", "FILE [--first]", WriteKit},
    {"restore-kit", "FILE", RestoreKit},
};

}  // namespace

std::span<const CCommand> MachinesCommands() { return kCommands; }

std::string MachineRole(const std::string& name) { return "machine_" + name; }

bool ValidMachineName(const std::string& name) {
    return !name.empty() && name.size() <= 40 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos &&
           name[0] != '-' && name[0] != '_';
}

}  // namespace admin
