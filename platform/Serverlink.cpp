#include "platform/Serverlink.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Trim(std::string s) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && space(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && space(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::vector<std::string> SplitHosts(const std::string& hosts) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = hosts.find(',', start);
        out.push_back(Trim(hosts.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

std::string InstallationCa() { return Env("PGSSLROOTCERT"); }

std::string InstallationCrl(const std::string& ca) {
    const size_t slash = ca.rfind('/');
    if (ca.empty()) return "";
    const std::string crl = (slash == std::string::npos ? "" : ca.substr(0, slash + 1)) + "crl.pem";
    struct stat st {};
    return ::stat(crl.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? crl : "";
}

std::string ApplicationUser() {
    const std::string user = Env("SOLVANE_PG_APPUSER");
    return user.empty() ? std::string("velmora") : user;
}

bool AllLoopback(const std::string& hosts) {
    // An empty host is libpq's own default, a local socket or localhost.
    for (const std::string& h : SplitHosts(hosts)) {
        // Only the machine's own loopback address: 127.0.0.2 and the like stand for other
        // machines in the tests, and the server sees them as such.
        if (!h.empty() && h != "127.0.0.1" && h != "::1" && Lower(h) != "localhost") return false;
    }
    return true;
}

ServerKeywords MakeServerKeywords(const ServerTarget& t) {
    ServerKeywords k;
    const auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) k.emplace_back(key, value);
    };
    const std::string hosts = t.hosts.empty() ? Env("PGHOST") : t.hosts;
    add("host", hosts);
    add("port", t.port.empty() ? Env("PGPORT") : t.port);
    add("dbname", t.database);
    add("user", t.user.empty() ? ApplicationUser() : t.user);
    const std::string ca = InstallationCa();
    if (!ca.empty() || !AllLoopback(hosts)) {
        // Without the installation's CA a server on the network is never trusted: libpq then
        // finds no root certificate and refuses.
        add("sslmode", "verify-full");
        add("sslrootcert", ca);
        // The certificates the installation took back (a machine shut out) are refused too.
        add("sslcrl", InstallationCrl(ca));
    } else {
        // Nothing leaves the machine.
        add("sslmode", "disable");
    }
    add("keepalives", "1");
    add("keepalives_idle", "4");
    add("keepalives_interval", "2");
    add("keepalives_count", "3");
    add("tcp_user_timeout", std::to_string(kDeadPeerSeconds * 1000));
    if (t.connectTimeout > 0) add("connect_timeout", std::to_string(t.connectTimeout));
    add("application_name", t.application);
    add("options", t.options);
    // Several hosts are a server and its standby: only the one that takes writes will do.
    if (hosts.find(',') != std::string::npos) add("target_session_attrs", "read-write");
    return k;
}

namespace {

std::vector<std::string> SystemLookup(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> out;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) != 0)
            continue;
        if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return out;
}

std::atomic<NameLookup> g_lookup{&SystemLookup};

bool NumericHost(const std::string& h) {
    in6_addr a{};
    return ::inet_pton(AF_INET, h.c_str(), &a) == 1 || ::inet_pton(AF_INET6, h.c_str(), &a) == 1;
}

// A name looked up on a thread of its own: the caller waits only as long as it chooses, and the
// lookup may outlive it (the state is shared, its descriptor closed by whoever leaves last).
struct Lookup {
    std::mutex m;
    bool done = false;
    std::vector<std::string> addresses;
    const int ready = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Lookup() {
        if (ready >= 0) ::close(ready);
    }
};

std::shared_ptr<Lookup> StartLookup(const std::string& name) {
    auto state = std::make_shared<Lookup>();
    if (state->ready < 0) return nullptr;
    const NameLookup lookup = g_lookup.load();
    try {
        std::thread([state, name, lookup] {
            std::vector<std::string> found = lookup(name);
            std::lock_guard<std::mutex> lock(state->m);
            state->addresses = std::move(found);
            state->done = true;
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(state->ready, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return state;
}

// One host of the list on its way: its name looked up, then its own connection.
struct HostTry {
    std::string host, port;
    std::shared_ptr<Lookup> lookup;  // while the name is being looked up
    bool failed = false;             // unknown name, or its connection refused
    PGconn* conn = nullptr;
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
};

PGconn* StartHost(const ServerKeywords& base, const HostTry& h,
                  const std::vector<std::string>& addresses) {
    std::string hosts, hostaddrs;
    for (const std::string& a : addresses) {
        if (!hosts.empty()) hosts += ',', hostaddrs += ',';
        hosts += h.host;
        hostaddrs += a;
    }
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : base) {
        if (key == "host" || key == "port") continue;
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    // The name stays the host, so verify-full still checks the certificate against it.
    keys.push_back("host");
    values.push_back(hosts.c_str());
    if (!addresses.empty()) {
        keys.push_back("hostaddr");
        values.push_back(hostaddrs.c_str());
    }
    if (!h.port.empty()) {
        keys.push_back("port");
        values.push_back(h.port.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectStartParams(keys.data(), values.data(), 0);
}

// Every host at once, each with the whole bound: a silent server never uses up its standby's
// time, and a name is never looked up on the caller's thread.
PGconn* ConnectBounded(const ServerTarget& t, const ServerKeywords& k) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point end = Steady::now() + std::chrono::milliseconds(t.connectBoundMs);
    std::string hostList, portList;
    for (const auto& [key, value] : k) {
        if (key == "host") hostList = value;
        if (key == "port") portList = value;
    }
    const std::vector<std::string> names = SplitHosts(hostList);
    const std::vector<std::string> ports = SplitHosts(portList);
    std::vector<HostTry> tries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        HostTry& h = tries[i];
        h.host = names[i];
        h.port = ports.size() == names.size() ? ports[i] : ports.front();
        // libpq's own default, a socket folder or an address: nothing to look up.
        if (h.host.empty() || h.host[0] == '/' || h.host[0] == '@' || NumericHost(h.host)) {
            h.conn = StartHost(
                k, h, NumericHost(h.host) ? std::vector{h.host} : std::vector<std::string>{});
        } else {
            h.lookup = StartLookup(h.host);
            h.failed = !h.lookup;
        }
    }
    PGconn* won = nullptr;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<size_t> owner;
        for (size_t i = 0; i < tries.size(); ++i) {
            HostTry& h = tries[i];
            if (h.lookup) {
                std::unique_lock<std::mutex> lock(h.lookup->m);
                if (h.lookup->done) {
                    const std::vector<std::string> found = h.lookup->addresses;
                    lock.unlock();
                    h.lookup.reset();
                    if (found.empty())
                        h.failed = true;
                    else
                        h.conn = StartHost(k, h, found);
                } else {
                    fds.push_back({h.lookup->ready, POLLIN, 0});
                    owner.push_back(i);
                    continue;
                }
            }
            if (h.failed || !h.conn) continue;
            if (PQstatus(h.conn) == CONNECTION_BAD) h.step = PGRES_POLLING_FAILED;
            if (h.step == PGRES_POLLING_OK) {
                won = h.conn;
                break;
            }
            if (h.step == PGRES_POLLING_FAILED) continue;
            fds.push_back({PQsocket(h.conn),
                           static_cast<short>(h.step == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                           0});
            owner.push_back(i);
        }
        if (won || fds.empty()) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
        if (left <= 0) break;
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
        if (ready < 0 && errno != EINTR) break;
        for (size_t f = 0; ready > 0 && f < fds.size(); ++f) {
            HostTry& h = tries[owner[f]];
            if (fds[f].revents == 0 || h.lookup) continue;
            h.step = PQconnectPoll(h.conn);
        }
    }
    // The one that connected; else one still on its way (given up), else the first refusal.
    PGconn* kept = won;
    for (HostTry& h : tries)
        if (!kept && h.conn && PQstatus(h.conn) != CONNECTION_BAD) kept = h.conn;
    for (HostTry& h : tries)
        if (!kept && h.conn) kept = h.conn;
    for (HostTry& h : tries)
        if (h.conn && h.conn != kept) PQfinish(h.conn);
    return kept;
}

}  // namespace

NameLookup SetNameLookup(NameLookup lookup) {
    return g_lookup.exchange(lookup ? lookup : &SystemLookup);
}

PGconn* ConnectServer(const ServerTarget& t) {
    const ServerKeywords k = MakeServerKeywords(t);
    if (t.connectBoundMs > 0) return ConnectBounded(t, k);
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : k) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

bool ConnectGivenUp(const PGconn* conn) {
    if (!conn) return false;
    const ConnStatusType s = PQstatus(conn);
    return s != CONNECTION_OK && s != CONNECTION_BAD;
}

std::string ConninfoText(const ServerKeywords& keywords) {
    std::string out;
    for (const auto& [key, value] : keywords) {
        if (!out.empty()) out += ' ';
        out += key + "='";
        for (char c : value) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        out += '\'';
    }
    return out;
}

std::string OdbcServerOptions(const ServerTarget& t) {
    // Host, port, database and user come from the data source; the rest rides in pqopt.
    ServerKeywords passed;
    std::string sslmode;
    for (const auto& kv : MakeServerKeywords(t)) {
        if (kv.first == "host" || kv.first == "port" || kv.first == "dbname" || kv.first == "user")
            continue;
        // The PostgreSQL ODBC driver fails to connect when pqopt carries the revocation list:
        // the manager checks the server's certificate against the CA alone.
        if (kv.first == "sslcrl") continue;
        if (kv.first == "sslmode") sslmode = kv.second;
        passed.push_back(kv);
    }
    const std::string pqopt = ConninfoText(passed);
    // A value the driver's braces cannot hold whole is refused, never cut.
    if (pqopt.find('}') != std::string::npos) return {};
    return "SSLmode=" + sslmode + ";pqopt={" + pqopt + "};";
}

std::vector<std::string> ToolServerArguments(const ServerTarget& t) {
    return {"--dbname", ConninfoText(MakeServerKeywords(t))};
}

ServerFault ClassifyServerError(const std::string& message) {
    const std::string m = Lower(message);
    if (m.empty()) return ServerFault::None;
    if (Contains(m, "too many clients") || Contains(m, "remaining connection slots") ||
        Contains(m, "too many connections"))
        return ServerFault::Full;
    if (Contains(m, "the database system is starting up") ||
        Contains(m, "the database system is shutting down") ||
        Contains(m, "the database system is in recovery mode") ||
        Contains(m, "the database system is not yet accepting") ||
        Contains(m, "read-only transaction") || Contains(m, "session is read-only") ||
        Contains(m, "no read-write server") || Contains(m, "server is in hot standby"))
        return ServerFault::NotTaking;
    if (Contains(m, "root certificate file") || Contains(m, "could not read root certificate"))
        return ServerFault::NoCa;
    if (Contains(m, "certificate verify failed") || Contains(m, "does not match host name") ||
        Contains(m, "server certificate") || Contains(m, "does not support ssl"))
        return ServerFault::Foreign;
    if (Contains(m, "password authentication failed") || Contains(m, "not permitted to log in") ||
        Contains(m, "no pg_hba.conf entry") || Contains(m, "terminating connection due to") ||
        Contains(m, "does not exist"))
        return ServerFault::Refused;
    return ServerFault::Unreachable;
}

ServerFault ClassifyServerFailure(const std::string& message, const std::string& sqlState) {
    const auto cls = [&](const char* c) { return sqlState.rfind(c, 0) == 0; };
    if (sqlState == "53300") return ServerFault::Full;
    if (sqlState == "25006" || sqlState == "57P03") return ServerFault::NotTaking;
    if (cls("28")) return ServerFault::Refused;
    if (cls("08") || cls("57")) {
        const ServerFault said = ClassifyServerError(message);
        return said == ServerFault::None ? ServerFault::Unreachable : said;
    }
    // A statement the server ran and refused on its own merits.
    if (!sqlState.empty()) return ServerFault::None;
    return ClassifyServerError(message);
}

std::string ServerFaultText(ServerFault fault, const std::string& hosts) {
    const std::string name = "「" + (hosts.empty() ? std::string("(未設定)") : hosts) + "」";
    switch (fault) {
        case ServerFault::None:
            return {};
        case ServerFault::Foreign:
            return "接続先" + name +
                   "はこのインストールのデータベースサーバーではありません"
                   "（サーバーの証明書がこのインストールのものではありません）。"
                   "接続せず、パスワードも送っていません。";
        case ServerFault::NoCa:
            return "このマシンにはインストールの証明書がないため、データベースサーバー" + name +
                   "に接続しません。サーバーのマシンで作った参加ファイルで参加させてください。";
        case ServerFault::Refused:
            return "データベースサーバー" + name +
                   "がこのマシンの接続を受け付けません。"
                   "このマシンの参加が取り消されていないか、管理者に確かめてください。";
        case ServerFault::Unreachable:
            return "データベースサーバー" + name +
                   "に接続できません。サーバーのマシンとネットワークを確かめてください。";
        case ServerFault::Full:
            return "データベースサーバー" + name +
                   "は接続の数がいっぱいで、いまは接続できません。"
                   "しばらくしてから、もう一度お試しください。";
        case ServerFault::NotTaking:
            return "データベースサーバー" + name +
                   "は起動中か停止中で、いまは記録を受け付けていません。"
                   "しばらくしてから、もう一度お試しください。";
    }
    return {};
}

}  // namespace platform
