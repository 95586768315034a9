// A tablet's file with 100,000 runs of one patient, previewed and brought in
// through the screen "タブレット取込" as a carer does it. The work runs off
// the window's thread; the figure that counts is the window's longest stall
// (the longest gap between ticks of a 5 ms timer on its thread), which is to
// stay under 100 ms.
#include <benchmark/benchmark.h>
#include <odbcinst.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/Exchangeround.h"
#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/Userdataexchange.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/tablet/_formtablet.h"
#include "platform/MessageBox.h"
#include "tests/support/TestDb.h"

namespace {

constexpr int kRuns = 100000;
std::unique_ptr<solvane::test::FreshDatabase> g_db;
std::unique_ptr<manager::TDataModuleDB> g_dm;
std::string g_dir, g_file;

bool Setup() {
    if (!solvane::test::PgConfigured()) {
        std::fprintf(stderr,
                     "no database server configured (run under scripts/test's environment)\n");
        return false;
    }
    g_db = std::make_unique<solvane::test::FreshDatabase>("benchtablet");
    if (!g_db->exec("INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES (1, "
                    "'A', 'ひまわり苑'); INSERT INTO mst_User (UserID, LoginID, Passwd, "
                    "InstitutionID, FamilyNameKana, NameKana, FamilyName, Name, Birthday, Sex, "
                    "SchoolEducation, DominantHand) VALUES (10, 'u10', '', 1, 'ヤマダ', "
                    "'ハナコ', '山田', '花子', '19400315', 2, 1, 1)"))
        return false;
    g_dir = "/tmp/bench_tablet_" + std::to_string(getpid());
    std::filesystem::create_directories(g_dir);
    g_file = solvane::test::MakeTabletDbFrom(g_dir, g_db->name());
    // A year and more of runs recorded on the tablet.
    sqlite3* db = nullptr;
    if (sqlite3_open(g_file.c_str(), &db) != SQLITE_OK) return false;
    const std::string sql =
        "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < " +
        std::to_string(kRuns) +
        ") INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, "
        "Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, "
        "ResultTime, ResultAnswer, ResultUnAnswer, ResultNotAnswer) SELECT 10, "
        "strftime('%Y%m%d', '2020-01-01', '+' || (n / 80) || ' days'), printf('%02d%02d%02d', "
        "(n / 3600) % 24, (n / 60) % 60, n % 60), n, 2, 0, 0, 0, 60, 0, 0, 1 + n % 10, 1 + n % "
        "10, 10, 0, 1, 0, 0, (n % 300) / 3.0, 10000 + n % 20000, 8, 0, 2 FROM g";
    char* err = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "%s\n", err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    if (!ok) return false;
    const std::string ini = g_dir + "/odbc.ini";
    std::ofstream(ini).close();
    setenv("ODBCINI", ini.c_str(), 1);
    SQLWritePrivateProfileString("VELMORA", "Driver", "PostgreSQL Unicode", "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Servername", g_db->host().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Port", g_db->port().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Database", g_db->name().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Username", g_db->appUser().c_str(), "odbc.ini");
    g_dm = std::make_unique<manager::TDataModuleDB>();
    manager::DataModuleDB = g_dm.get();
    manager::gCommonFunc.AttachDatabase(&g_dm->Database);
    g_dm->Database.Open();
    return true;
}

// The fastest round of each figure the goal compares, in seconds.
double g_tabletS = 0, g_exchangeS = 0;

// The longest gap between ticks of a 5 ms timer on the window's thread while fn runs; and, in
// beforeEnd, how long before fn returned that gap ended (near 0: the window's own work at the end).
template <class Fn>
double LongestStallMs(Fn&& fn, double* beforeEnd = nullptr) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, endedAt = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > longest) {
            longest = now - last;
            endedAt = now;
        }
        last = now;
    });
    tick.start();
    fn();
    tick.stop();
    const qint64 end = clock.elapsed();
    if (end - last > longest) {
        longest = end - last;
        endedAt = end;
    }
    if (beforeEnd) *beforeEnd = static_cast<double>(end - endedAt);
    return static_cast<double>(longest);
}

void BM_TabletPreviewAndImport100kRuns(benchmark::State& state) {
    platform::ScopedMessageBoxRecorder boxes;
    double previewStall = 0, importStall = 0, previewAt = 0, importAt = 0;
    for (auto _ : state) {
        manager::TFormTablet screen;
        screen.show();
        Fastest(g_tabletS, [&] {
            {
                platform::ScopedFileDialogAnswers answers;
                answers.QueueAnswer(QString::fromStdString(g_file));
                previewStall = LongestStallMs([&] { screen.BitBtnOpen->click(); }, &previewAt);
            }
            if (!screen.BitBtnImport->isEnabled()) state.SkipWithError("nothing to bring in");
            boxes.QueueAnswer(platform::MsgResult::Yes);
            importStall = LongestStallMs([&] { screen.BitBtnImport->click(); }, &importAt);
        });
        state.PauseTiming();
        // As before the round: the server without the runs, the file without its marks.
        g_db->exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 10");
        g_db->exec("VACUUM tbl_TrainingHistory");
        sqlite3* db = nullptr;
        sqlite3_open(g_file.c_str(), &db);
        sqlite3_exec(db, "DELETE FROM tbl_TabletSent WHERE Kind = 'run'", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["preview_longest_stall_ms"] = previewStall;
    state.counters["import_longest_stall_ms"] = importStall;
    state.counters["preview_stall_before_end_ms"] = previewAt;
    state.counters["import_stall_before_end_ms"] = importAt;
}
BENCHMARK(BM_TabletPreviewAndImport100kRuns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);

// The same runs on the server, exported through the exchange file and
// brought in as a new person, as the exchange's import page does it.
void BM_ExchangeImportOfTheSameRuns(benchmark::State& state) {
    g_db->exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, "
        "Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, "
        "ResultTime, ResultAnswer, ResultUnAnswer, ResultNotAnswer) SELECT 10, to_char(date "
        "'2020-01-01' + n / 80, 'YYYYMMDD'), lpad(((n / 3600) % 24)::text, 2, '0') || lpad(((n / "
        "60) % 60)::text, 2, '0') || lpad((n % 60)::text, 2, '0'), n, 2, 0, 0, 0, 60, 0, 0, 1 + "
        "n % 10, 1 + n % 10, 10, 0, 1, 0, 0, (n % 300) / 3.0, 10000 + n % 20000, 8, 0, 2 FROM "
        "generate_series(1, " +
        std::to_string(kRuns) + ") n");
    const std::string path = g_dir + "/u10.dat";
    manager::CDBExchange data(&g_dm->Database);
    {
        manager::CUserDataExchange file;
        if (!data.Export("10", path, file)) state.SkipWithError("the export failed");
    }
    int n = 0;
    for (auto _ : state) {
        Fastest(g_exchangeS, [&] { ImportAsNewPerson(state, data, path, ++n, kRuns); });
        state.PauseTiming();
        g_db->exec(
            "DELETE FROM tbl_TrainingHistory WHERE UserID > 10; DELETE FROM mst_UserStatus WHERE "
            "UserID > 10; DELETE FROM mst_User WHERE UserID > 10");
        state.ResumeTiming();
    }
    g_db->exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 10");
}
BENCHMARK(BM_ExchangeImportOfTheSameRuns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    manager::TDataModuleMsg msg;
    manager::DataModuleMsg = &msg;
    benchmark::Initialize(&argc, argv);
    if (!Setup()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The goal: the tablet's preview and import within 3 x the exchange import of the same runs.
    if (g_tabletS > 0 && g_exchangeS > 0)
        std::printf(
            "tablet preview+import / exchange import of the same runs: %.3f s / %.3f s = %.2f "
            "(goal <= 3)\n",
            g_tabletS, g_exchangeS, g_tabletS / g_exchangeS);
    else
        std::printf("tablet / exchange import: not measured (run both benchmarks)\n");
    manager::gCommonFunc.AttachDatabase(nullptr);
    g_dm.reset();
    g_db.reset();
    std::filesystem::remove_all(g_dir);
    return 0;
}
