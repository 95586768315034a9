// The progress report and the rehabilitation history of one user with five
// years of history: building the report (statements, layout of every page)
// and painting its pages as the preview does. The goal is a preview within
// one second.
#include <benchmark/benchmark.h>
#include <odbcinst.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "manager/reports/_dlgprogressprint.h"
#include "manager/reports/_dlgrehahistprint.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "tests/support/TestDb.h"

namespace {

std::unique_ptr<solvane::test::FreshDatabase> g_db;
std::unique_ptr<manager::TDataModuleDB> g_dm;

// One patient, 2020-2024: four runs a day of two menu trainings, a guided
// training twice a week with three runs each, a dementia test a month.
const char* kHistory = R"(
INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES (1, 'A', 'ひまわり苑');
INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, NameKana,
  FamilyName, Name, Birthday, Sex, SchoolEducation, DominantHand)
  VALUES (10, 'u10', '', 1, 'ヤマダ', 'ハナコ', '山田', '花子', '19400315', 2, 1, 1);
INSERT INTO mst_TrainingGroup (TrainingGroupID, Name, TrainingAttribute) VALUES (50, 'm', 2);
INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, Level, Count)
  VALUES (50, 1, 2, 1, 1, 10), (50, 2, 4, 1, 1, 10), (50, 3, 5, 1, 1, 10), (50, 4, 1, 1, 1, 10);
INSERT INTO mst_Patient VALUES (10, 50);
INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, TrainingID,
  Kind1, Level, Speed, Count, ResultMark, ResultTime, ResultAnswer, ResultUnAnswer)
  SELECT 10, to_char(date '2020-01-01' + g / 4, 'YYYYMMDD'), '100000', g,
    (ARRAY[2, 4, 5, 1])[1 + g % 4], 1, 1, 1, 10, 50 + g % 50, 10000 + g % 20000, 8, 0
  FROM generate_series(1, 7300) g;
INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, GroupHistoryNo,
  TrainerUserID, TrainingSecond, Comment)
  SELECT 10, to_char(date '2020-01-01' + g * 7 / 2, 'YYYYMMDD'), '140000', g, 1, 900,
    E'落ち着いて取り組めました\r\n[--TeachStartStopTime--],14,00,00,14,15,00\r\n'
  FROM generate_series(1, 520) g;
INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, TrainingID,
  Kind1, Level, Speed, Count, ResultMark, ResultTime, GroupHistoryNo)
  SELECT 10, to_char(date '2020-01-01' + (g / 3) * 7 / 2, 'YYYYMMDD'), '14000' || g % 3,
    100000 + g, (ARRAY[2, 4, 5])[1 + g % 3], 1, 1, 1, 10, 70, 20000, g / 3
  FROM generate_series(3, 1562) g;
INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, ResultMark,
  TrainerUserID, Comment)
  SELECT 10, to_char(date '2020-01-15' + g * 30, 'YYYYMMDD'), g, 1, 20 + g % 10, 1,
    '[--MMSEDetailScore--],8,6,4,4' FROM generate_series(1, 60) g;
)";

bool Setup() {
    if (!solvane::test::PgConfigured()) {
        std::fprintf(stderr,
                     "no database server configured (run under scripts/test's environment)\n");
        return false;
    }
    g_db = std::make_unique<solvane::test::FreshDatabase>("benchrep");
    if (!g_db->exec(kHistory)) {
        std::fprintf(stderr, "the history rows were refused\n");
        return false;
    }
    const std::string dir = "/tmp/bench_reports_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string ini = dir + "/odbc.ini";
    std::ofstream(ini).close();
    setenv("ODBCINI", ini.c_str(), 1);
    SQLWritePrivateProfileString("VELMORA", "Driver", "PostgreSQL Unicode", "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Servername", g_db->host().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Port", g_db->port().c_str(), "odbc.ini");
    SQLWritePrivateProfileString("VELMORA", "Database", g_db->name().c_str(), "odbc.ini");
    g_dm = std::make_unique<manager::TDataModuleDB>();
    manager::DataModuleDB = g_dm.get();
    g_dm->Database.Open();
    g_dm->OpenTrainings();
    return true;
}

void BM_RehaHistFiveYears(benchmark::State& state) {
    manager::TDlgRehaHistPrint r(nullptr);
    int pages = 0;
    for (auto _ : state) {
        r.PrintRehaHist("10", "20200101", "20241231");
        pages = r.QuickRep.PageCount();
        for (int i = 0; i < pages; ++i) benchmark::DoNotOptimize(r.QuickRep.RenderPage(i));
        r.ClosePreview();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RehaHistFiveYears)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_RehaHistFiveYearsFirstPage(benchmark::State& state) {
    manager::TDlgRehaHistPrint r(nullptr);
    for (auto _ : state) {
        r.PrintRehaHist("10", "20200101", "20241231");
        benchmark::DoNotOptimize(r.QuickRep.RenderPage(0));
        r.ClosePreview();
    }
}
BENCHMARK(BM_RehaHistFiveYearsFirstPage)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ProgressReport(benchmark::State& state) {
    manager::TDlgProgressPrint p(nullptr);
    const int period = static_cast<int>(state.range(0));
    for (auto _ : state) {
        p.PrintProgress("10", "20241231", "管理者", period, "コメント", true);
        benchmark::DoNotOptimize(p.QuickRep.RenderPage(0));
        p.ClosePreview();
    }
}
BENCHMARK(BM_ProgressReport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    manager::TDataModuleMsg msg;
    manager::DataModuleMsg = &msg;
    benchmark::Initialize(&argc, argv);
    if (!Setup()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_dm.reset();
    g_db.reset();
    return 0;
}
