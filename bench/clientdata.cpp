// Saving a training run and reading the top-five ranking on a database that holds 1,000,000 history
// rows, through the client's data module (on its kept connection, as the client works) and, for
// comparison, the same statements as libpq prepared statements on one kept connection.
//
// Needs a database filled by bulk-history.sql (users=1000 runs=1000), which lies in the shared
// folder beside the project root (../shared/tools/), named by SOLVANE_PG_DBNAME; the server from
// PGHOST/PGPORT, the role from SOLVANE_PG_APPUSER (default velmora), its password from the password
// file (PGPASSFILE). For example, from the project root on a running cluster, one command a line:
//   psql -U postgres -c 'CREATE DATABASE velmora_bench TEMPLATE velmora_template OWNER velmora'
//   psql -U velmora -d velmora_bench -v users=1000 -v runs=1000 -f ../shared/tools/bulk-history.sql
//   SOLVANE_PG_DBNAME=velmora_bench build/bin/bench_clientdata
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/Benchrun.h"
#include "client/Dbmain.h"
#include "client/Libpqclass.h"
#include "client/_datamoduledb.h"

using namespace client;

namespace {

constexpr int kFirstUser = 100000;  // bulk users are 100001 .. 101000
constexpr int kUsers = 1000;

std::map<std::string, double> g_medianUs;

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : fallback;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using benchrun::Run;

template <class F>
void Timed(benchmark::State& state, const char* key, F op) {
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        op(i++);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    const double m = Median(us);
    g_medianUs[key] = m;
    state.counters["median_us"] = m;
}

bool HaveDatabase(benchmark::State& state) {
    if (Env("SOLVANE_PG_DBNAME", "").empty()) {
        state.SkipWithError("SOLVANE_PG_DBNAME names no database filled with bulk-history.sql");
        return false;
    }
    return true;
}

void BM_SaveHistory_DataModule(benchmark::State& state) {
    if (!HaveDatabase(state)) return;
    TDataModuleDB dm;
    Timed(state, "save_module", [&](int i) {
        PlayResult r = Run(i);
        if (!dm.SaveHistory(kFirstUser + 1 + i % kUsers, 0, r))
            state.SkipWithError("SaveHistory failed");
    });
}

void BM_Ranking_DataModule(benchmark::State& state) {
    if (!HaveDatabase(state)) return;
    TDataModuleDB dm;
    Timed(state, "ranking_module", [&](int i) {
        RankingRow rows[5];
        benchmark::DoNotOptimize(
            dm.GetRanking(kFirstUser + 1 + i % kUsers, Run(i).Conditions, 5, rows));
    });
}

// What opening a connection costs (a fresh one and its client encoding): once for the data
// module, and again after the server dropped it.
void BM_ConnectOnly(benchmark::State& state) {
    if (!HaveDatabase(state)) return;
    const TDataModuleDB::InstallSettings settings = TDataModuleDB::ReadInstallSettings();
    CLibpqDatabase db;
    db.DatabaseName = settings.DatabaseName;
    db.User = settings.User;
    db.ConnectTimeout = 1;
    Timed(state, "connect", [&](int) {
        if (!db.TryConnect()) state.SkipWithError("connection failed");
        db.Disconnect();
    });
}

PGconn* ConnectDirect() {
    const std::string db = Env("SOLVANE_PG_DBNAME", "velmora"),
                      user = Env("SOLVANE_PG_APPUSER", "velmora");
    const char* keys[] = {"dbname", "user", "client_encoding", nullptr};
    const char* vals[] = {db.c_str(), user.c_str(), "SJIS", nullptr};
    return PQconnectdbParams(keys, vals, 0);
}

bool Ok(PGresult* r, ExecStatusType want) {
    const bool ok = PQresultStatus(r) == want;
    PQclear(r);
    return ok;
}

void BM_SaveHistory_Libpq(benchmark::State& state) {
    if (!HaveDatabase(state)) return;
    PGconn* c = ConnectDirect();
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    Ok(PQprepare(c, "next",
                 "SELECT COALESCE(MAX(HistoryNo), 0)+1 AS No, to_char(localtimestamp,'YYYYMMDD') "
                 "AS NowDate,"
                 " to_char(localtimestamp,'HH24MISS') AS NowTime FROM tbl_TrainingHistory WHERE "
                 "UserID = $1",
                 1, nullptr),
       PGRES_COMMAND_OK);
    Ok(PQprepare(
           c, "ins",
           "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
           "TrainingID,"
           " GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, Kind2, Level, "
           "Speed, Count,"
           " Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer,"
           " ResultUnAnswer, ResultNotAnswer) VALUES ($1, $2, $3, $4, $5, 0, 0, 0, 0, $6, $7, $8, "
           "$9, $10,"
           " 0, 0, 0, 0, $11, $12, $13, 0, 0)",
           13, nullptr),
       PGRES_COMMAND_OK);
    Timed(state, "save_libpq", [&](int i) {
        const PlayResult r = Run(i);
        const std::string user = std::to_string(kFirstUser + 1 + i % kUsers);
        Ok(PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
        const char* p1[] = {user.c_str()};
        PGresult* n = PQexecPrepared(c, "next", 1, p1, nullptr, nullptr, 0);
        const std::string no = PQgetvalue(n, 0, 0), date = PQgetvalue(n, 0, 1),
                          time = PQgetvalue(n, 0, 2);
        PQclear(n);
        const std::string v[] = {user,
                                 date,
                                 time,
                                 no,
                                 std::to_string(r.Conditions.TrainingID),
                                 std::to_string(r.Conditions.Kind1),
                                 std::to_string(r.Conditions.Kind2),
                                 std::to_string(r.Conditions.Level),
                                 std::to_string(r.Conditions.Speed),
                                 std::to_string(r.Conditions.Count),
                                 FormatReal(r.ResultMark),
                                 std::to_string(r.ResultTime),
                                 std::to_string(r.ResultAnswer)};
        const char* p[13];
        for (int k = 0; k < 13; ++k) p[k] = v[k].c_str();
        if (!Ok(PQexecPrepared(c, "ins", 13, p, nullptr, nullptr, 0), PGRES_COMMAND_OK))
            state.SkipWithError("insert failed");
        Ok(PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    });
    PQfinish(c);
}

void BM_Ranking_Libpq(benchmark::State& state) {
    if (!HaveDatabase(state)) return;
    PGconn* c = ConnectDirect();
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    Ok(PQprepare(
           c, "rank",
           "SELECT ResultMark, ResultTime, TrainingDate, TrainingTime FROM tbl_TrainingHistory"
           " WHERE UserID = $1 AND TrainingID = $2 AND Kind1 = $3 AND Kind2 = $4 AND Level = $5 "
           "AND Speed = $6"
           " ORDER BY ResultMark DESC, ResultTime ASC, TrainingDate DESC, TrainingTime DESC OFFSET "
           "0 LIMIT $7",
           7, nullptr),
       PGRES_COMMAND_OK);
    Timed(state, "ranking_libpq", [&](int i) {
        const PlayConditions cond = Run(i).Conditions;
        const std::string v[] = {std::to_string(kFirstUser + 1 + i % kUsers),
                                 std::to_string(cond.TrainingID),
                                 std::to_string(cond.Kind1),
                                 std::to_string(cond.Kind2),
                                 std::to_string(cond.Level),
                                 std::to_string(cond.Speed),
                                 "5"};
        const char* p[7];
        for (int k = 0; k < 7; ++k) p[k] = v[k].c_str();
        PGresult* r = PQexecPrepared(c, "rank", 7, p, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(PQntuples(r));
        PQclear(r);
    });
    PQfinish(c);
}

}  // namespace

BENCHMARK(BM_ConnectOnly)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveHistory_DataModule)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveHistory_Libpq)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ranking_DataModule)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ranking_Libpq)->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CDBMain::Instance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* a, const char* b) {
        const double x = g_medianUs[a], y = g_medianUs[b];
        return y > 0 ? x / y : 0.0;
    };
    std::printf("median save: module %.1f us, libpq %.1f us, ratio %.2f\n",
                g_medianUs["save_module"], g_medianUs["save_libpq"],
                ratio("save_module", "save_libpq"));
    std::printf("median top five: module %.1f us, libpq %.1f us, ratio %.2f\n",
                g_medianUs["ranking_module"], g_medianUs["ranking_libpq"],
                ratio("ranking_module", "ranking_libpq"));
    std::printf("median connection set-up (paid once, and after a dropped connection): %.1f us\n",
                g_medianUs["connect"]);
    CDBMain::Release();
    return 0;
}
