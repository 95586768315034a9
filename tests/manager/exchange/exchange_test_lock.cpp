// An import writing a patient while training clients save that patient's
// runs: the clients' own save (the client's data module) and the import take
// the same lock on the patient, so no number is drawn twice.
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "manager/exchange/Dbexchange.h"
#include "tests/manager/Peoplefixture.h"
#include "tests/support/Waits.h"

namespace {

constexpr int kPatient = 10;
constexpr int kMarker = 777;  // TrainingSecond of the file's runs; clients save 0

client::PlayResult ClientRun(int i) {
    client::PlayResult r;
    r.Conditions.TrainingID = 4;
    r.Conditions.Kind1 = 1;
    r.Conditions.Level = 1 + i % 20;
    r.Conditions.Count = 10;
    r.ResultMark = i % 100;
    r.ResultTime = 1000 + i;
    r.ResultAnswer = 7;
    r.ResultNotAnswer = 3;
    return r;
}

// n runs of the file, each another day, as the import reads them.
manager::CImportRest FileRuns(int n) {
    manager::CImportRest rest;
    for (int i = 0; i < n; ++i) {
        manager::CImportRun run;
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", 2010 + i / 336, 1 + i / 28 % 12,
                      1 + i % 28);
        run.TrainingDate = date;
        run.TrainingTime = "093000";
        // TrainingID, TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop,
        // LoopCondition, LevelupLevel, LevelupSpeed, ResultTime, answers, HistoryNo
        const int v[16] = {4, kMarker, 1, 0, 1 + i % 20, 0, 10, 0, 0, 0, 0, 5000, 8, 0, 2, i + 1};
        std::copy(std::begin(v), std::end(v), run.Values);
        run.ResultMark = 80;
        rest.Runs.push_back(run);
    }
    return rest;
}

class ExchangeLock : public ptest::PeopleTest {
protected:
    void SetUp() override {
        ptest::PeopleTest::SetUp();
        if (!env) return;
        AddInstitution(1, "A01", "あおば苑");
        AddPerson(kPatient, "yamada", "ヤマダ", 1);
        // The clients reach the same database.
        ::setenv("SOLVANE_PG_DBNAME", env->Db().name().c_str(), 1);
        oldCwd = QDir::currentPath();
        QDir::setCurrent(clientDir.path());
        client::CDBMain::Release();
        client::CDBMain::Instance();
    }
    void TearDown() override {
        client::CDBMain::Release();
        if (!oldCwd.isEmpty()) QDir::setCurrent(oldCwd);
        ::unsetenv("SOLVANE_PG_DBNAME");
        ptest::PeopleTest::TearDown();
    }

    // "count,distinct numbers,lowest,highest" of the patient's runs.
    std::string Numbers() {
        return env->Scalar(
            "SELECT COUNT(*) || ',' || COUNT(DISTINCT HistoryNo) || ',' || MIN(HistoryNo) || ',' "
            "|| MAX(HistoryNo) FROM tbl_TrainingHistory WHERE UserID = " +
            std::to_string(kPatient));
    }
    // Server sessions of this database waiting for a lock of the kind.
    int Waiting(const char* lockType) {
        return std::stoi(env->Scalar(
            std::string("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                        "WHERE NOT l.granted AND l.locktype = '") +
            lockType + "' AND a.datname = current_database()"));
    }

    QTemporaryDir clientDir;
    QString oldCwd;
};

}  // namespace

// A client that saves while the import holds the patient waits for the
// import and takes the number after the import's runs; nothing is refused.
TEST_F(ExchangeLock, AClientSavingDuringTheImportWaitsAndNumbersAfterIt) {
    if (!env) return;
    client::TDataModuleDB early;
    client::PlayResult first = ClientRun(0);
    ASSERT_TRUE(early.SaveHistory(kPatient, 0, first));

    // The import stops at its first run until the test lets it go on.
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.TrainingSecond = " +
        std::to_string(kMarker) +
        " THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; "
        "END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_TrainingHistory FOR EACH ROW EXECUTE "
        "FUNCTION hold_import()");
    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");

    manager::CDBExchange data(&env->Dm().Database);
    const manager::CImportRest rest = FileRuns(50);
    std::atomic<bool> imported{false};
    std::string importError;
    std::thread importer([&] {
        try {
            data.Import(manager::CImportPerson(), std::to_string(kPatient), rest);
            imported = true;
        } catch (const std::exception& e) {
            importError = e.what();
        }
    });
    auto waitFor = [](const std::function<bool()>& done) {
        return solvane::test::WaitUntil(done, std::chrono::seconds(10),
                                        solvane::test::Sleeping(std::chrono::milliseconds(5)));
    };
    ASSERT_TRUE(waitFor([&] { return Waiting("advisory") == 1; })) << "the import is held";

    // A client saves now: it waits on the patient as long as the import holds it.
    std::atomic<bool> saved{false};
    client::PlayResult during = ClientRun(1);
    std::thread trainee([&] {
        client::TDataModuleDB dm;
        saved = dm.SaveHistory(kPatient, 0, during);
    });
    const bool clientWaits = waitFor([&] { return saved || Waiting("advisory") == 2; });
    EXPECT_TRUE(clientWaits && !saved) << "the client's save waits for the import";

    solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    importer.join();
    trainee.join();
    PQfinish(gate);
    EXPECT_TRUE(imported) << importError;
    EXPECT_TRUE(saved);
    EXPECT_EQ(Numbers(), "52,52,1,52");
    EXPECT_EQ(env->Scalar("SELECT string_agg(HistoryNo::text, ',' ORDER BY HistoryNo) FROM "
                          "tbl_TrainingHistory WHERE UserID = 10 AND TrainingSecond = 0"),
              "1,52")
        << "the run saved during the import follows the import's runs";
    EXPECT_EQ(rec.Count(), 0u);
}

// Clients saving runs for the patient all through an import of a long
// history: every run stored under its own number, no gap, the import done.
TEST_F(ExchangeLock, ClientsSavingRunsWhileAnImportWritesThePatientLoseNothing) {
    if (!env) return;
    constexpr int kClients = 4;
    constexpr int kRunsEach = 40;
    constexpr int kFileRuns = 3000;
    std::atomic<bool> go{false};
    std::atomic<int> saved{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            client::TDataModuleDB dm;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kRunsEach; ++i) {
                client::PlayResult r = ClientRun(c * kRunsEach + i);
                if (dm.SaveHistory(kPatient, 0, r)) ++saved;
            }
        });
    manager::CDBExchange data(&env->Dm().Database);
    const manager::CImportRest rest = FileRuns(kFileRuns);
    go = true;
    manager::CImportResult result;
    for (int round = 0; round < 3; ++round)  // the file again finds its runs stored
        EXPECT_NO_THROW(result =
                            data.Import(manager::CImportPerson(), std::to_string(kPatient), rest));
    for (auto& t : clients) t.join();
    EXPECT_EQ(saved.load(), kClients * kRunsEach);
    const int all = kClients * kRunsEach + kFileRuns;
    EXPECT_EQ(Numbers(),
              std::to_string(all) + "," + std::to_string(all) + ",1," + std::to_string(all));
    EXPECT_EQ(rec.Count(), 0u);
}
