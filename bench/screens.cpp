// Response of the training road: menu button to the exercise's first page,
// last correct touch to the result page with the ranking (median of runs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <chrono>
#include <memory>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Registerscreens.h"
#include "client/_datamoduledb.h"
#include "client/_formmenuplay.h"
#include "exercises/Registerexercises.h"
#include "exercises/_formplayclick123.h"
#include "exercises/kit/Playimage.h"
#include "tests/support/TestDb.h"

using namespace client;

namespace {

// Drives real screens with synthetic mouse clicks and times how long they take to answer. Click
// sends press and release straight to the widget, so the handlers have run by the time it returns,
// and each benchmark can check the screen at once and force a repaint inside the measured time.
// One benchmark opens and closes an exercise from the menu; the other plays a round through and
// times only its last touch, with Database supplying a logged-in patient if a server is
// configured.
void Click(QWidget* w, QPoint pos) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A patient with a history to rank against, when a server is configured.
struct Database {
    std::unique_ptr<solvane::test::FreshDatabase> db;
    // Declared after db, so it is destroyed first, while the database object still exists.
    std::unique_ptr<TDataModuleDB> module;

    Database() {
        // Both pointers then stay null and the benchmark runs as a guest.
        if (!solvane::test::PgConfigured()) return;
        db = std::make_unique<solvane::test::FreshDatabase>("bench");
        // Set before the data module is created below, so that the name is in place by then.
        qputenv("SOLVANE_PG_DBNAME", QByteArray::fromStdString(db->name()));
        db->exec(
            "INSERT INTO mst_User (UserID, LoginID, InstitutionID, FamilyName, Name, AdminFlg, "
            "TrainerFlg, "
            "Deleted) VALUES (2, 'p', 1, '山田', '花子', false, false, false)");
        // A thousand runs at the same date and time, told apart by HistoryNo, with ResultTime from
        // 10001 to 11000.
        db->exec(
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
            "TrainingID, Level, "
            "Count, ResultTime) SELECT 2, '20240101', '090000', g, 1, 1, 5, 10000 + g FROM "
            "generate_series(1, 1000) g");
        module = std::make_unique<TDataModuleDB>();
        DataModuleDB = module.get();
        DataModuleDB->LoginByUserID(2);
    }
    ~Database() {
        CDBMain::Instance()->ClearPatient();
        // The global pointer is cleared before the members are destroyed, so it never points at a
        // deleted module.
        DataModuleDB = nullptr;
    }
};

void BM_MenuButtonToFirstPage(benchmark::State& state) {
    RegisterExerciseScreens();
    RegisterClientScreens();
    QWidget host;
    host.resize(1024, 768);
    host.show();
    auto* menu = new TFormMenuPlay(nullptr);
    menu->setParent(&host);
    menu->setGeometry(0, 0, 1024, 768);
    menu->show();
    // Handles the events left over from showing the menu, so that they don't fall into the first
    // measurement.
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Click(menu->MenuButtons[0], menu->MenuButtons[0]->rect().center());
        auto* play = qobject_cast<TFormPlayClick123*>(menu->ChildScreen.Screen());
        if (!play || !play->PanelPageInput->isVisible()) state.SkipWithError("no conditions page");
        // repaint paints at once instead of queuing, so the drawing counts in the time.
        play->repaint();
        // Manual time is in seconds: 25,000,000 ns becomes 0.025. Closing the screen and showing
        // the menu again come after it and are not counted.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        menu->ChildScreen.CloseChildScreen();
        menu->show();
    }
    delete menu;
}
BENCHMARK(BM_MenuButtonToFirstPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(40);

void BM_LastTouchToResultWithRanking(benchmark::State& state) {
    // Declared first so that it outlives the widgets, which are gone before the data module is.
    Database database;
    QWidget host;
    host.resize(924, 628);
    host.show();
    auto* play = new TFormPlayClick123(nullptr);
    play->setParent(&host);
    play->setGeometry(0, 0, 924, 628);
    play->show();
    play->StartTraining(nullptr, false);
    QApplication::processEvents();
    for (auto _ : state) {
        play->StartPlay();
        const auto& c = play->Game().Circles;
        const int n = static_cast<int>(c.size());
        // Touches the centre of each circle but the last, untimed: with 5 circles, indexes 0 to 3
        // here and index 4 under the timer.
        for (int i = 0; i < n - 1; ++i)
            Click(play->ImagePlay, QPoint(c[i].Left + c[i].Radius, c[i].Top + c[i].Radius));
        QElapsedTimer t;
        t.start();
        Click(play->ImagePlay,
              QPoint(c[n - 1].Left + c[n - 1].Radius, c[n - 1].Top + c[n - 1].Radius));
        if (play->Page != PAGE_OUTPUT) state.SkipWithError("no result page");
        play->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.SetLabel(database.db ? "saved and ranked on the server" : "guest: no server configured");
    delete play;
}
BENCHMARK(BM_LastTouchToResultWithRanking)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
