// Export and import of one patient with 100,000 runs through the exchange
// file, against COPY of the same rows as the floor. The goal is under two
// seconds each. Through the screen "データ移行" as a carer does it, the work
// runs off the window's thread: the figure that counts there is the window's
// longest stall (the longest gap between ticks of a 5 ms timer on its
// thread), which is to stay under 100 ms.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <odbcinst.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/Exchangeround.h"
#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/_formexchange.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"
#include "tests/support/TestDb.h"

namespace {

constexpr int kRuns = 100000;
std::unique_ptr<solvane::test::FreshDatabase> g_db;
std::unique_ptr<manager::TDataModuleDB> g_dm;
std::string g_dir;

const std::string kPatient =
    "INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name) VALUES (1, 'A', "
    "'ひまわり苑');"
    "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, NameKana, "
    "FamilyName, Name, Birthday, Sex, SchoolEducation, DominantHand) VALUES (10, 'u10', '', 1, "
    "'ヤマダ', 'ハナコ', '山田', '花子', '19400315', 2, 1, 1);"
    "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, TrainingID, "
    "TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, "
    "LevelupSpeed, ResultMark, ResultTime, ResultAnswer, ResultUnAnswer, ResultNotAnswer) "
    "SELECT 10, to_char(date '2000-01-01' + g / 8, 'YYYYMMDD'), "
    "to_char(time '00:00' + (g % 86400) * interval '1 second', 'HH24MISS'), "
    "g, 2, 60, 0, 0, 1 + g % 10, 1 + g % 10, 10, 0, 1, 0, 0, (g % 300) / 3.0, "
    "10000 + g % 20000, 8, 0, 2 FROM generate_series(1, " +
    std::to_string(kRuns) + ") g;";

bool Setup() {
    if (!solvane::test::PgConfigured()) {
        std::fprintf(stderr,
                     "no database server configured (run under scripts/test's environment)\n");
        return false;
    }
    g_db = std::make_unique<solvane::test::FreshDatabase>("benchxch");
    if (!g_db->exec(kPatient)) {
        std::fprintf(stderr, "the history rows were refused\n");
        return false;
    }
    g_dir = "/tmp/bench_exchange_" + std::to_string(getpid());
    std::filesystem::create_directories(g_dir);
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

std::string File() { return g_dir + "/u10.dat"; }

// The fastest round of each figure the goals compare, in seconds.
double g_exportS = 0, g_copyOutS = 0;

// The next round stores under the same new UserID: vacuumed, its index holds
// no dead rows of the round before, as a person never seen before would not.
void RemoveOthers() {
    g_db->exec(
        "DELETE FROM tbl_TrainingHistory WHERE UserID <> 10; DELETE FROM mst_UserStatus WHERE "
        "UserID > 10; DELETE FROM mst_User WHERE UserID > 10");
    g_db->exec("VACUUM tbl_TrainingHistory");
}

void BM_Export100kRuns(benchmark::State& state) {
    manager::CDBExchange data(&g_dm->Database);
    manager::CUserDataExchange file;
    for (auto _ : state)
        Fastest(g_exportS, [&] {
            if (!data.Export("10", File(), file)) state.SkipWithError("the export failed");
        });
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(File()));
}
BENCHMARK(BM_Export100kRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Reading the whole file and storing it as a new person, as the import page does.
void BM_Import100kRuns(benchmark::State& state) {
    manager::CDBExchange data(&g_dm->Database);
    {
        manager::CUserDataExchange file;
        data.Export("10", File(), file);
    }
    int n = 0;
    for (auto _ : state) {
        ImportAsNewPerson(state, data, File(), ++n, kRuns);
        state.PauseTiming();
        RemoveOthers();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import100kRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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

// The patient written into a file through "エクスポート", the file read with
// "読み込み" and stored as a new person through "インポート".
void BM_ExchangeScreen100kRuns(benchmark::State& state) {
    platform::ScopedMessageBoxRecorder boxes;
    double exportStall = 0, openStall = 0, importStall = 0, exportAt = 0, importAt = 0;
    int n = 0;
    for (auto _ : state) {
        manager::TFormExchange screen;
        screen.show();
        QTreeWidget* list = screen.ListUser;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 10)
                list->setCurrentItem(list->topLevelItem(i));
        {
            platform::ScopedFileDialogAnswers answers;
            answers.QueueAnswer(QString::fromStdString(File()));
            exportStall = LongestStallMs([&] { screen.BitBtnExport->click(); }, &exportAt);
        }
        {
            platform::ScopedFileDialogAnswers answers;
            answers.QueueAnswer(QString::fromStdString(File()));
            openStall = LongestStallMs([&] { screen.BitBtnOpen->click(); });
        }
        screen.ComboInstitution->setCurrentIndex(screen.ComboInstitution->findData(1));
        const std::string login = "screen" + std::to_string(++n);
        screen.EditLoginID->setText(QString::fromStdString(login));
        boxes.QueueAnswer(platform::MsgResult::No);  // the patient here is someone else
        importStall = LongestStallMs([&] { screen.BitBtnImport->click(); }, &importAt);
        state.PauseTiming();
        PGconn* c = g_db->appConnect();
        const std::string stored = solvane::test::QueryScalar(
            c,
            "SELECT COUNT(*) FROM tbl_TrainingHistory h JOIN mst_User u ON u.UserID = h.UserID "
            "WHERE u.LoginID = '" +
                login + "'");
        PQfinish(c);
        if (stored != std::to_string(kRuns))
            state.SkipWithError(("not every run was stored: " + stored).c_str());
        RemoveOthers();
        state.ResumeTiming();
    }
    state.counters["export_longest_stall_ms"] = exportStall;
    state.counters["open_longest_stall_ms"] = openStall;
    state.counters["import_longest_stall_ms"] = importStall;
    state.counters["export_stall_before_end_ms"] = exportAt;
    state.counters["import_stall_before_end_ms"] = importAt;
}
BENCHMARK(BM_ExchangeScreen100kRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

const char kColumns[] =
    "TrainingDate, TrainingTime, HistoryNo, TrainingID, TrainingSecond, Kind1, Kind2, Level, "
    "Speed, Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, ResultTime, "
    "ResultAnswer, ResultUnAnswer, ResultNotAnswer";

std::string CopyOut(PGconn* c) {
    const std::string sql = std::string("COPY (SELECT ") + kColumns +
                            " FROM tbl_TrainingHistory WHERE UserID = 10 ORDER BY TrainingDate, "
                            "TrainingTime, HistoryNo) TO STDOUT";
    PQclear(PQexec(c, sql.c_str()));
    std::string all;
    char* buf = nullptr;
    int n;
    while ((n = PQgetCopyData(c, &buf, 0)) > 0) {
        all.append(buf, static_cast<size_t>(n));
        PQfreemem(buf);
    }
    PQclear(PQgetResult(c));
    return all;
}

void BM_CopyOut100kRuns(benchmark::State& state) {
    PGconn* c = g_db->appConnect();
    for (auto _ : state) Fastest(g_copyOutS, [&] { benchmark::DoNotOptimize(CopyOut(c)); });
    PQfinish(c);
}
BENCHMARK(BM_CopyOut100kRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_CopyIn100kRuns(benchmark::State& state) {
    PGconn* c = g_db->appConnect();
    const std::string rows = CopyOut(c);
    for (auto _ : state) {
        const std::string sql =
            std::string("COPY tbl_TrainingHistory (UserID, ") + kColumns + ") FROM STDIN";
        PQclear(PQexec(c, "BEGIN"));
        PQclear(PQexec(c, sql.c_str()));
        // The same rows under another person: each line gets the UserID first.
        std::string data;
        data.reserve(rows.size() + kRuns * 3);
        size_t start = 0;
        while (start < rows.size()) {
            const size_t end = rows.find('\n', start);
            data += "11\t";
            data.append(rows, start, end - start + 1);
            start = end + 1;
        }
        PQputCopyData(c, data.data(), static_cast<int>(data.size()));
        PQputCopyEnd(c, nullptr);
        PQclear(PQgetResult(c));
        PQclear(PQexec(c, "COMMIT"));
        state.PauseTiming();
        RemoveOthers();
        state.ResumeTiming();
    }
    PQfinish(c);
}
BENCHMARK(BM_CopyIn100kRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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
    // The goal: the export within 2 x COPY of its rows.
    if (g_exportS > 0 && g_copyOutS > 0)
        std::printf("export / COPY of its rows: %.3f s / %.3f s = %.2f (goal <= 2)\n", g_exportS,
                    g_copyOutS, g_exportS / g_copyOutS);
    else
        std::printf("export / COPY of its rows: not measured (run both benchmarks)\n");
    manager::gCommonFunc.AttachDatabase(nullptr);
    g_dm.reset();
    g_db.reset();
    std::filesystem::remove_all(g_dir);
    return 0;
}
