// What the care home's network costs and holds, through the client's data module:
//  - a save and a top-five read over TLS (verify-full against the installation's CA) against the
//    same over plain TCP, on one kept connection each (the ratio is printed at the end);
//  - 100 clients (processes, each with its own data module and kept connection, as 100 training
//    screens) saving at once through one server: median and 99th percentile of a save, and how
//    many connections the server held.
//
// Needs a database filled by bulk-history.sql (users=1000 runs=1000), named by SOLVANE_PG_DBNAME,
// on a server with TLS (as scripts/run makes it), from PGHOST=127.0.0.1/PGPORT, its CA in
// PGSSLROOTCERT (for the plain runs it is left out), the password file in PGPASSFILE. For example:
//   SOLVANE_PG_DBNAME=velmora_bench PGSSLROOTCERT=var/tls/ca.crt build/bin/bench_network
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
#include <vector>

#include "client/Dbmain.h"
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

PlayResult Run(int i) {
    PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1 + i % 3;
    r.Conditions.Kind2 = 1;
    r.Conditions.Level = 1 + i % 10;
    r.Conditions.Speed = 1 + i % 3;
    r.Conditions.Count = 10;
    r.ResultMark = (i * 37 % 10000) / 100.0;
    r.ResultTime = 5000 + i % 1000;
    r.ResultAnswer = 7;
    return r;
}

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
        platform::ServerTarget watchTarget;
        watchTarget.database = std::getenv("SOLVANE_PG_DBNAME");
        watchTarget.application = "bench_network";
        PGconn* watch = platform::ConnectServer(watchTarget);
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

}  // namespace

BENCHMARK(BM_SaveAndTopFive)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredClientsSaving)->Iterations(1)->Unit(benchmark::kMillisecond);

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
