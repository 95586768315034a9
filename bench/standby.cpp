// What the standby costs a save and what it keeps when the server machine is lost, on the failover
// engine's three machines formed in namespaces by the administration program's commands (as the
// engine's tests form them; root, pg_autoctl installed):
//  - the client's own save (its data module, over verify-full TLS from a machine of the training
//    room, through the host list its joining file gave it) with a save waiting for the standby
//    and without (`standby synchronous on|off` on the server), in alternating rounds: median and
//    99th percentile of each and their ratio;
//  - the server machine's power cut (kill -9 of every process of its namespace) while 16
//    writers save as the client does (trying again through the host list, read-write): seconds
//    until the first save is stored on the standby, and how many acknowledged saves the new
//    server holds; once with saves waiting for the standby, once without (what a care home that
//    turns the waiting off can lose), the machine cut first back as the standby in between.
// SOLVANE_BENCH_SAVES: saves per round (100 unless told), four rounds of each.
// bench/run_standby.sh builds nothing and runs this.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/Benchrun.h"
#include "client/Dbmain.h"
#include "client/Libpqclass.h"
#include "client/_datamoduledb.h"
#include "platform/Failoverengine.h"
#include "tests/support/Enginemachines.h"
#include "tests/support/Machines.h"

using namespace client;
using solvane::test::EngineClock;
using solvane::test::EngineHost;
using solvane::test::EngineWait;

namespace {

constexpr int kRounds = 4;
constexpr int kFirstUser = 7000;  // the writers' patients are 5000 ..

EngineHost* g_host = nullptr;
std::string g_noEngine;  // why the machines could not be formed
std::map<bool, double> g_medianMs;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double Ms(EngineClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(EngineClock::now() - t0).count();
}

using benchrun::Run;

// The training room's machine's programs are given what its joining file says, as scripts/run
// gives them (verify-full against the installation's CA, both data nodes, its own role).
void BecomeTheTrainingRoom(const EngineHost& host) {
    const std::string joined = solvane::test::Slurp(host.roomVar_ + "/joined.conf");
    for (const auto& [key, env] :
         std::vector<std::pair<std::string, const char*>>{{"hosts", "PGHOST"},
                                                          {"port", "PGPORT"},
                                                          {"user", "SOLVANE_PG_APPUSER"},
                                                          {"database", "SOLVANE_PG_DBNAME"}}) {
        const size_t at = joined.find(key + "=");
        if (at == std::string::npos) continue;
        const size_t from = at + key.size() + 1;
        ::setenv(env, joined.substr(from, joined.find('\n', from) - from).c_str(), 1);
    }
    ::setenv("PGSSLMODE", "verify-full", 1);
    ::setenv("PGSSLROOTCERT", (host.roomVar_ + "/tls/ca.crt").c_str(), 1);
    ::setenv("PGPASSFILE", (host.roomVar_ + "/pgpass").c_str(), 1);
    std::filesystem::current_path(host.roomVar_);
}

// Whether a save waits for the standby, chosen on the machine that is the server as its
// administrator does, and taken on by that machine's database.
bool Choose(bool wait, solvane::test::EngineMachine& server) {
    std::string out;
    if (g_host->Admin(server, {"standby", "synchronous", wait ? "on" : "off"}, &out) != 0) {
        std::fprintf(stderr, "standby synchronous: %s\n", out.c_str());
        return false;
    }
    return EngineWait([&] {
        std::string names;
        EngineHost::Sql(server, "velmora", "SHOW synchronous_standby_names", &names);
        return (names.find_first_not_of(" \n") == std::string::npos) != wait;
    });
}
bool Choose(bool wait) { return Choose(wait, g_host->Server()); }

// The machine that takes the saves now and the one that follows it, once the pair is whole.
bool Pair(solvane::test::EngineMachine*& server, solvane::test::EngineMachine*& standby) {
    server = standby = nullptr;
    for (const platform::EngineNodeState& n : g_host->State().nodes) {
        solvane::test::EngineMachine& m = n.name == "server" ? g_host->Server() : g_host->Office();
        if (n.reported == "primary" && n.assigned == "primary") server = &m;
        if (n.reported == "secondary" && n.assigned == "secondary") standby = &m;
    }
    return server && standby;
}

void BM_SaveWithAndWithoutWaitingForTheStandby(benchmark::State& state) {
    if (!g_host) {
        state.SkipWithError(g_noEngine.c_str());
        return;
    }
    const char* n = std::getenv("SOLVANE_BENCH_SAVES");
    const int saves = n && std::atoi(n) > 0 ? std::atoi(n) : 100;
    for (auto _ : state) {
        TDataModuleDB dm;
        std::map<bool, std::vector<double>> ms;
        int i = 0, failed = 0;
        for (int round = 0; round < kRounds; ++round)
            for (bool wait : {true, false}) {
                if (!Choose(wait)) {
                    state.SkipWithError("the server did not take the choice");
                    return;
                }
                for (int k = 0; k < saves; ++k, ++i) {
                    PlayResult r = Run(i);
                    const auto t0 = EngineClock::now();
                    if (dm.SaveHistory(kFirstUser + i % 50, 0, r) && !dm.LastRunKept)
                        ms[wait].push_back(Ms(t0));
                    else
                        ++failed;
                }
            }
        Choose(true);
        for (bool wait : {true, false}) {
            g_medianMs[wait] = Percentile(ms[wait], 0.5);
            const std::string name = wait ? "waiting_" : "not_waiting_";
            state.counters[name + "median_ms"] = Percentile(ms[wait], 0.5);
            state.counters[name + "p99_ms"] = Percentile(ms[wait], 0.99);
            state.counters[name + "saves"] = static_cast<double>(ms[wait].size());
        }
        state.counters["failed_saves"] = failed;
        std::printf(
            "a save waiting for the standby: median %.2f ms, p99 %.2f ms; not waiting: median "
            "%.2f ms, p99 %.2f ms; ratio of the medians %.2f, of the p99s %.2f (%zu + %zu saves, "
            "%d failed)\n",
            Percentile(ms[true], 0.5), Percentile(ms[true], 0.99), Percentile(ms[false], 0.5),
            Percentile(ms[false], 0.99),
            Percentile(ms[true], 0.5) / std::max(Percentile(ms[false], 0.5), 1e-9),
            Percentile(ms[true], 0.99) / std::max(Percentile(ms[false], 0.99), 1e-9),
            ms[true].size(), ms[false].size(), failed);
    }
    state.SetLabel("TLS verify-full, the client's save");
}

void BM_ServerPowerCutUntilTheFirstSaveOnTheStandby(benchmark::State& state) {
    if (!g_host) {
        state.SkipWithError(g_noEngine.c_str());
        return;
    }
    EngineHost& h = *g_host;
    const bool wait = state.range(0) != 0;
    const char* how = wait ? "saves waiting for the standby" : "saves not waiting for the standby";
    for (auto _ : state) {
        solvane::test::EngineMachine *server = nullptr, *standby = nullptr;
        // The machine cut in the run before rejoins as the standby first (its rewind).
        if (!EngineWait([&] { return Pair(server, standby); }, 600)) {
            state.SkipWithError(platform::EngineStateText(h.State()).c_str());
            return;
        }
        if (!Choose(wait, *server)) {
            state.SkipWithError("the server did not take the choice");
            return;
        }
        h.StartWriters();
        if (!EngineWait([&] {
                return h.SavesOn(*server, EngineClock::now() - std::chrono::hours(1)) > 50;
            })) {
            state.SkipWithError("the writers do not save on the server");
            return;
        }
        const auto cut = EngineClock::now();
        h.PowerCut(*server);
        const bool followed = EngineWait([&] { return h.FirstSaveOn(*standby, cut) >= 0; }, 400);
        const double seconds = h.FirstSaveOn(*standby, cut);
        // Saves go on a while on the new server before the writers stop.
        EngineWait([&] { return h.SavesOn(*standby, cut) > 100; });
        h.StopWriters();
        const EngineHost::Stored stored = h.CountStored(*standby);
        for (const std::string& lost : stored.missing) std::printf("%s\n", lost.c_str());
        state.counters["seconds_to_first_save_on_standby"] = followed ? seconds : -1;
        state.counters["acknowledged"] = static_cast<double>(stored.acknowledged);
        state.counters["acknowledged_missing"] =
            static_cast<double>(stored.acknowledged - stored.present);
        std::printf(
            "the server's power cut, %s: the first save stored on the standby %.1f s later; %ld "
            "of %ld acknowledged saves on the new server\n",
            how, seconds, stored.present, stored.acknowledged);
        Choose(true, *standby);
        h.StartKeeper(*server);
    }
    state.SetLabel(std::string(how) + ", kill -9 of the server machine");
}

}  // namespace

BENCHMARK(BM_SaveWithAndWithoutWaitingForTheStandby)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerPowerCutUntilTheFirstSaveOnTheStandby)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Before any thread: the bridge and the training room's address live in a network of ours.
    g_noEngine = solvane::test::MakeOwnNetwork();
    EngineHost host;
    if (g_noEngine.empty()) {
        try {
            host.MakeMachines();
            const auto t0 = EngineClock::now();
            host.Form();
            std::printf("the three machines formed in %.0f s\n", solvane::test::Since(t0));
            BecomeTheTrainingRoom(host);
            g_host = &host;
        } catch (const std::exception& e) {
            g_noEngine = e.what();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_medianMs.count(false) && g_medianMs[false] > 0)
        std::printf(
            "a save, median: waiting for the standby %.2f ms, not waiting %.2f ms, "
            "ratio %.2f\n",
            g_medianMs[true], g_medianMs[false], g_medianMs[true] / g_medianMs[false]);
    benchmark::Shutdown();
    host.RemoveMachines(!g_noEngine.empty());
    return 0;
}
