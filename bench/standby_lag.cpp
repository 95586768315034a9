// The standby's lag (bytes and seconds, as the server's pg_stat_replication gives them) while 32
// simulated clients each save a run after another, without pause, for SOLVANE_BENCH_SECONDS
// (default 20). The server and role come from the environment of a joined machine (PGHOST with
// both machines, PGPORT, PGPASSFILE, PGSSLROOTCERT, SOLVANE_PG_APPUSER); bench/run_standby_lag.sh
// makes a server and its standby on this host and runs it.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Serverlink.h"

namespace {

// Client c saves under UserID 900000 + c, so the 32 threads use 900000 to 900031. With an ID of
// its own, no client works out the same next HistoryNo as another running beside it.
constexpr int kClients = 32;
constexpr int kFirstUser = 900000;

platform::ServerTarget Target() {
    platform::ServerTarget t;
    t.database = "velmora";
    t.application = "bench_standby_lag";
    return t;
}

// Takes its samples by value because it sorts them. The index is cut to a whole number: with 200
// samples q = 0.5 gives 99.5, so element 99, the lower of the two middle ones, and q = 1.0 gives
// the last, the maximum.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void BM_StandbyLagWhileClientsSave(benchmark::State& state) {
    const char* secondsEnv = std::getenv("SOLVANE_BENCH_SECONDS");
    const int seconds = secondsEnv ? std::atoi(secondsEnv) : 20;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<long> saves{0}, failures{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // c is captured by value because the loop goes on changing it. The rest is captured by
            // reference, so the threads must be joined before stop and the counters leave scope.
            clients.emplace_back([&, c] {
                // One connection per thread, since libpq does not let two threads use the same
                // PGconn at once.
                PGconn* conn = platform::ConnectServer(Target());
                const std::string user = std::to_string(kFirstUser + c);
                // A run as the client saves it: the next number of the patient's history.
                const std::string sql =
                    "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                    "HistoryNo, TrainingID, Kind1, Kind2, Level, Speed, Count, ResultMark, "
                    "ResultTime) SELECT " +
                    user +
                    ", to_char(now(), 'YYYY/MM/DD'), to_char(now(), 'HH24:MI:SS'), "
                    "COALESCE(MAX(HistoryNo), 0) + 1, 4, 1, 2, 1, 1, 10, 70, 12000 "
                    "FROM tbl_TrainingHistory WHERE UserID = " +
                    user;
                // stop is read only between two statements, so a save already sent is finished and
                // counted before the thread ends.
                while (!stop) {
                    // There is no BEGIN, so each successful insert is a commit of its own. A null
                    // result counts as a failure too, because PQresultStatus reports it as
                    // PGRES_FATAL_ERROR.
                    PGresult* r = PQexec(conn, sql.c_str());
                    (PQresultStatus(r) == PGRES_COMMAND_OK ? saves : failures)++;
                    PQclear(r);
                }
                PQfinish(conn);
            });
        }
        PGconn* watch = platform::ConnectServer(Target());
        std::vector<double> bytes, ms;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            PGresult* r = PQexec(watch,
                                 "SELECT COALESCE(pg_wal_lsn_diff(pg_current_wal_lsn(), "
                                 "replay_lsn), 0), COALESCE(EXTRACT(epoch FROM replay_lag), 0) "
                                 "FROM pg_stat_replication");
            // pg_stat_replication has one row per connected receiver. A sample counts only when
            // there is exactly one, so bytes and ms grow together.
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
                bytes.push_back(std::atof(PQgetvalue(r, 0, 0)));
                // The server gives seconds: 0.25 is stored as 250 ms.
                ms.push_back(std::atof(PQgetvalue(r, 0, 1)) * 1000);
            }
            PQclear(r);
            // At most about ten samples a second, so that watching adds little load of its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Must come before the joins: the clients loop until they see it.
        stop = true;
        for (auto& t : clients) t.join();
        PQfinish(watch);
        // SkipWithError does not leave the function. The counters below are still set, and
        // Quantile gives 0 for the empty lists.
        if (bytes.empty()) state.SkipWithError("no standby follows the server");
        state.counters["lag_bytes_median"] = Quantile(bytes, 0.5);
        state.counters["lag_bytes_max"] = Quantile(bytes, 1.0);
        state.counters["lag_ms_median"] = Quantile(ms, 0.5);
        state.counters["lag_ms_max"] = Quantile(ms, 1.0);
        state.counters["samples"] = static_cast<double>(bytes.size());
        state.counters["saves_per_s"] = static_cast<double>(saves) / seconds;
        state.counters["failed_saves"] = static_cast<double>(failures);
    }
}
// One pass already lasts the whole sampling time, so the count is fixed at 1 instead of letting
// the library repeat it.
BENCHMARK(BM_StandbyLagWhileClientsSave)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
