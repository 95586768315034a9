// What the care home's network costs and holds, through the client's data module:
//  - a save and a top-five read over TLS (verify-full against the installation's CA) against the
//    same over plain TCP, on one kept connection each (the ratio is printed at the end);
//  - 100 clients (processes, each with its own data module and kept connection, as 100 training
//    screens) saving at once through one server: median and 99th percentile of a save, and how
//    many connections the server held;
//  - the capacity the administrator's guide claims: that many clients (SOLVANE_BENCH_CLIENTS,
//    300 unless told) each saving once a second for SOLVANE_BENCH_SECONDS (60): median and 99th
//    percentile of a save, and the clients the server refused (full, or another reason).
//
// Needs a database filled by bulk-history.sql (users=1000 runs=1000), named by SOLVANE_PG_DBNAME,
// on a server with TLS (as scripts/run makes it), from PGHOST=127.0.0.1/PGPORT, its CA in
// PGSSLROOTCERT (for the plain runs it is left out), the password file in PGPASSFILE. For example:
//   SOLVANE_PG_DBNAME=velmora_bench PGSSLROOTCERT=var/tls/ca.crt build/bin/bench_network
// bench/run_network.sh makes such a server (served as scripts/network serves it) and runs this.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/Benchrun.h"
#include "client/Dbmain.h"
#include "client/Libpqclass.h"
#include "client/_datamoduledb.h"
#include "platform/Serverlink.h"

using namespace client;

namespace {

constexpr int kFirstUser = 100000;  // bulk users are 100001 .. 101000
constexpr int kUsers = 1000;
constexpr int kClients = 100;
constexpr int kSavesEach = 20;

std::map<std::string, double> g_medianUs;
std::string g_ca;  // the installation's CA, as given

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

using benchrun::Run;

double Us(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

bool Ready(benchmark::State& state, bool tls) {
    const char* db = std::getenv("SOLVANE_PG_DBNAME");
    if (!db || !*db) {
        state.SkipWithError("SOLVANE_PG_DBNAME names no database filled with bulk-history.sql");
        return false;
    }
    if (tls && g_ca.empty()) {
        state.SkipWithError("PGSSLROOTCERT names no CA certificate of the installation");
        return false;
    }
    // The connection checks the certificate exactly when the installation has a CA.
    if (tls)
        setenv("PGSSLROOTCERT", g_ca.c_str(), 1);
    else
        unsetenv("PGSSLROOTCERT");
    return true;
}

int EnvInt(const char* name, int fallback, int most) {
    const char* v = std::getenv(name);
    const int n = v && *v ? std::atoi(v) : fallback;
    return n > 0 ? std::min(n, most) : fallback;
}

// What watches the server takes none of the programs' connections where a superuser is named.
PGconn* Watch() {
    platform::ServerTarget t;
    t.database = std::getenv("SOLVANE_PG_DBNAME");
    t.application = "bench_network";
    if (const char* su = std::getenv("SOLVANE_PG_SUPERUSER")) t.user = su;
    return platform::ConnectServer(t);
}

int Count(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return n;
}

// One save and the top five after it, as the result page does.
void BM_SaveAndTopFive(benchmark::State& state) {
    const bool tls = state.range(0) == 1;
    if (!Ready(state, tls)) return;
    TDataModuleDB dm;
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        PlayResult r = Run(i);
        const int user = kFirstUser + 1 + i % kUsers;
        ++i;
        const auto t0 = std::chrono::steady_clock::now();
        if (!dm.SaveHistory(user, 0, r)) state.SkipWithError("SaveHistory failed");
        RankingRow rows[5];
        benchmark::DoNotOptimize(dm.GetRanking(user, r.Conditions, 5, rows));
        us.push_back(Us(t0));
    }
    const double m = Percentile(us, 0.5);
    g_medianUs[tls ? "tls" : "plain"] = m;
    state.counters["median_us"] = m;
    state.SetLabel(tls ? "TLS verify-full" : "plain TCP");
}

// A client: connects at its start, waits for the signal, saves, reports each save's time.
[[noreturn]] void Client(int c, int go, int results) {
    TDataModuleDB dm;
    // A hundred logins at one moment (TLS and SCRAM each) may outlast the client's connect
    // timeout on a busy machine; a screen tries again at its next action, this one until it is in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!dm.Database->IsConnected() && std::chrono::steady_clock::now() < until)
        dm.Database->TryConnect();
    char byte;
    if (read(go, &byte, 1) != 1) _exit(2);
    std::vector<double> us;
    for (int k = 0; k < kSavesEach; ++k) {
        PlayResult r = Run(c * kSavesEach + k);
        const auto t0 = std::chrono::steady_clock::now();
        if (!dm.SaveHistory(kFirstUser + 1 + (c * 7 + k) % kUsers, 0, r)) _exit(3);
        us.push_back(Us(t0));
    }
    // One block below the pipe's atomic size: the clients' reports never interleave.
    const auto n = static_cast<ssize_t>(us.size() * sizeof(double));
    _exit(write(results, us.data(), static_cast<size_t>(n)) == n ? 0 : 4);
}

// 100 clients save at once: each a process of its own with its data module's kept connection.
void BM_HundredClientsSaving(benchmark::State& state) {
    if (!Ready(state, !g_ca.empty())) return;
    for (auto _ : state) {
        int go[2], results[2];
        if (pipe(go) != 0 || pipe(results) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::vector<pid_t> children;
        for (int c = 0; c < kClients; ++c) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                close(results[0]);
                Client(c, go[0], results[1]);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(results[1]);
        // Every client connected: what the server holds.
        PGconn* watch = Watch();
        int held = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            held = Count(watch,
                         "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                         "'ZENTClient'");
            if (held >= kClients || held < 0) break;
            usleep(20000);
        }
        const int connections = Count(
            watch, "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'");
        const int maxConnections = Count(watch, "SHOW max_connections");
        PQfinish(watch);
        const std::string start(kClients, 'g');
        if (write(go[1], start.data(), start.size()) != static_cast<ssize_t>(start.size()))
            state.SkipWithError("start");
        close(go[1]);
        std::string bytes;
        char chunk[4096];
        ssize_t n;
        while ((n = read(results[0], chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<size_t>(n));
        close(results[0]);
        std::vector<double> us(bytes.size() / sizeof(double));
        std::copy(bytes.data(), bytes.data() + us.size() * sizeof(double),
                  reinterpret_cast<char*>(us.data()));
        int failed = 0;
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
        state.counters["clients"] = kClients;
        state.counters["clients_connected"] = held;
        state.counters["connections_used"] = connections;
        state.counters["max_connections"] = maxConnections;
        state.counters["failed_clients"] = failed;
        state.counters["saves"] = static_cast<double>(us.size());
        state.counters["median_ms"] = Percentile(us, 0.5) / 1000;
        state.counters["p99_ms"] = Percentile(us, 0.99) / 1000;
    }
    state.SetLabel(g_ca.empty() ? "plain TCP" : "TLS verify-full");
}

// Exit codes of a paced client.
constexpr int kSaveFailed = 3, kRefusedFull = 5, kRefusedOther = 6;

// A training screen: connects (trying again for a minute, as a screen does at its next action),
// says whether it is in, waits for the signal, then saves once a second from its own moment in the
// first second.
[[noreturn]] void PacedClient(int c, int ready, int go, int results, int saves, int clients) {
    TDataModuleDB dm;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::ServerFault fault = platform::ServerFault::None;
    while (!dm.Database->IsConnected()) {
        if (dm.Database->TryConnect()) break;
        const auto* db = dynamic_cast<CLibpqDatabase*>(dm.Database.get());
        fault =
            platform::ClassifyServerError(db && db->Handle() ? PQerrorMessage(db->Handle()) : "");
        if (std::chrono::steady_clock::now() >= until) break;
        usleep(1000 * 1000);
    }
    const bool in = dm.Database->IsConnected();
    char byte = in ? 'y' : 'n';
    if (write(ready, &byte, 1) != 1 || read(go, &byte, 1) != 1) _exit(2);
    if (!in) _exit(fault == platform::ServerFault::Full ? kRefusedFull : kRefusedOther);
    std::vector<double> us;
    bool failed = false;
    const auto start =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 * c / clients);
    for (int k = 0; k < saves; ++k) {
        std::this_thread::sleep_until(start + std::chrono::seconds(k));
        PlayResult r = Run(c * saves + k);
        const auto t0 = std::chrono::steady_clock::now();
        if (dm.SaveHistory(kFirstUser + 1 + (c * 7 + k) % kUsers, 0, r))
            us.push_back(Us(t0));
        else
            failed = true;
    }
    const auto n = static_cast<ssize_t>(us.size() * sizeof(double));
    if (write(results, us.data(), static_cast<size_t>(n)) != n) _exit(4);
    _exit(failed ? kSaveFailed : 0);
}

// The guide's capacity: every client a process with its kept connection, one save a second each.
void BM_ClaimedConnectionsSavingEachSecond(benchmark::State& state) {
    if (!Ready(state, !g_ca.empty())) return;
    const int clients = EnvInt("SOLVANE_BENCH_CLIENTS", 300, 2000);
    // One client's report stays below the pipe's atomic size.
    const int saves = EnvInt("SOLVANE_BENCH_SECONDS", 60, 500);
    for (auto _ : state) {
        int ready[2], go[2], results[2];
        if (pipe(ready) != 0 || pipe(go) != 0 || pipe(results) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::vector<pid_t> children;
        for (int c = 0; c < clients; ++c) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(ready[0]);
                close(go[1]);
                close(results[0]);
                PacedClient(c, ready[1], go[0], results[1], saves, clients);
            }
            children.push_back(pid);
        }
        close(ready[1]);
        close(go[0]);
        close(results[1]);
        // Every client in or given up; only then the watch, as the superuser, into the slots
        // kept for the administrator (it takes none of the programs').
        int held = 0;
        for (int c = 0; c < clients; ++c) {
            char byte;
            if (read(ready[0], &byte, 1) != 1) break;
            held += byte == 'y';
        }
        close(ready[0]);
        PGconn* watch = Watch();
        const int connections = Count(
            watch, "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'");
        const int maxConnections = Count(watch, "SHOW max_connections");
        const int reserved = Count(watch, "SHOW superuser_reserved_connections");
        PQfinish(watch);
        const auto t0 = std::chrono::steady_clock::now();
        const std::string start(static_cast<size_t>(clients), 'g');
        if (write(go[1], start.data(), start.size()) != static_cast<ssize_t>(start.size()))
            state.SkipWithError("start");
        close(go[1]);
        std::string bytes;
        char chunk[4096];
        ssize_t n;
        while ((n = read(results[0], chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<size_t>(n));
        close(results[0]);
        const double seconds = Us(t0) / 1e6;
        std::vector<double> us(bytes.size() / sizeof(double));
        std::copy(bytes.data(), bytes.data() + us.size() * sizeof(double),
                  reinterpret_cast<char*>(us.data()));
        int refusedFull = 0, refusedOther = 0, savesFailed = 0, other = 0;
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code == kRefusedFull)
                ++refusedFull;
            else if (code == kRefusedOther)
                ++refusedOther;
            else if (code == kSaveFailed)
                ++savesFailed;
            else if (code != 0)
                ++other;
        }
        state.counters["clients"] = clients;
        state.counters["connected"] = held;
        state.counters["refused_full"] = refusedFull;
        state.counters["refused_other"] = refusedOther;
        state.counters["clients_with_failed_save"] = savesFailed;
        state.counters["clients_broken"] = other;
        state.counters["connections_used"] = connections;
        state.counters["max_connections"] = maxConnections;
        state.counters["superuser_reserved"] = reserved;
        state.counters["saves"] = static_cast<double>(us.size());
        state.counters["saves_per_s"] = static_cast<double>(us.size()) / seconds;
        state.counters["median_ms"] = Percentile(us, 0.5) / 1000;
        state.counters["p99_ms"] = Percentile(us, 0.99) / 1000;
        std::printf(
            "%d clients, one save a second each for %d s: p50 %.1f ms, p99 %.1f ms, %zu saves, "
            "refused %d (server full %d, other %d), clients with a failed save %d\n",
            clients, saves, Percentile(us, 0.5) / 1000, Percentile(us, 0.99) / 1000, us.size(),
            refusedFull + refusedOther, refusedFull, refusedOther, savesFailed);
    }
    state.SetLabel(g_ca.empty() ? "plain TCP" : "TLS verify-full");
}

}  // namespace

BENCHMARK(BM_SaveAndTopFive)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredClientsSaving)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClaimedConnectionsSavingEachSecond)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (const char* ca = std::getenv("PGSSLROOTCERT")) g_ca = ca;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_medianUs.count("tls") && g_medianUs.count("plain") && g_medianUs["plain"] > 0)
        std::printf("save + top five, median: TLS %.0f us, plain %.0f us, ratio %.2f\n",
                    g_medianUs["tls"], g_medianUs["plain"],
                    g_medianUs["tls"] / g_medianUs["plain"]);
    benchmark::Shutdown();
    return 0;
}
