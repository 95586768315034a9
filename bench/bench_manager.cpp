// Listing every person through the person-list statement with its joins,
// on a database filled with 10,000 patients (bulk-history.sql, no runs).
#include <benchmark/benchmark.h>
#include <odbcinst.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "tests/support/TestDb.h"

namespace {

std::unique_ptr<solvane::test::FreshDatabase> g_db;
std::unique_ptr<manager::TDataModuleDB> g_dm;

bool Setup() {
    if (!solvane::test::PgConfigured()) {
        std::fprintf(stderr,
                     "no database server configured (run under scripts/test's environment)\n");
        return false;
    }
    g_db = std::make_unique<solvane::test::FreshDatabase>("bench");
    const char* sql = std::getenv("SOLVANE_BULK_HISTORY_SQL");
    std::string file = sql ? sql : SOLVANE_BULK_HISTORY_SQL;
    int rc = solvane::test::RunProgram({"psql", "-X", "-q", "-h", g_db->host(), "-p", g_db->port(),
                                        "-U", g_db->appUser(), "-d", g_db->name(), "-v",
                                        "users=10000", "-v", "runs=0", "-f", file});
    if (rc != 0) {
        std::fprintf(stderr, "bulk-history.sql failed (%d)\n", rc);
        return false;
    }
    const std::string dir = "/tmp/bench_manager_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string ini = dir + "/odbc.ini";
    std::ofstream(ini).close();
    setenv("ODBCINI", ini.c_str(), 1);
    SQLWritePrivateProfileString("VELMORA", "Driver", "PostgreSQL Unicode", "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Servername", g_db->host().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Port", g_db->port().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Database", g_db->name().c_str(), "odbc.ini");
    g_dm = std::make_unique<manager::TDataModuleDB>();
    g_dm->Database.Open();
    return true;
}

void BM_PersonList10000(benchmark::State& state) {
    const manager::UserListSql s = manager::CCommonFunc::BuildUserListSql();
    manager::CQuery q(&g_dm->Database);
    q.SQL = s.Select + s.FromWhere + " AND a.AdminFlg = false AND a.TrainerFlg = false" + s.Order;
    long rows = 0;
    for (auto _ : state) {
        q.Open();
        // what the list view reads of every row
        for (q.First(); !q.Eof(); q.Next()) {
            benchmark::DoNotOptimize(q.FieldByName("FullName").AsString());
            benchmark::DoNotOptimize(q.FieldByName("SexName").AsString());
            benchmark::DoNotOptimize(q.FieldByName("Birthday").AsString());
            benchmark::DoNotOptimize(q.FieldByName("InstitutionName").AsString());
        }
        rows = q.RecordCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PersonList10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Setup()) return 0;
    benchmark::RunSpecifiedBenchmarks();
    g_dm.reset();
    g_db.reset();
    benchmark::Shutdown();
    return 0;
}
