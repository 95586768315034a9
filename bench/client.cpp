// Opening and closing a screen through CChildScreen, and the client's
// start-up until its main window is shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "client/Dbforminfo.h"
#include "client/Winmain.h"
#include "client/_formbase.h"
#include "client/_formmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputalpha.h"
#include "platform/MessageBox.h"

#ifdef SOLVANE_BENCH_REAL_SCREENS
#include "client/Registerscreens.h"
#endif

using namespace client;

namespace {

// A screen of the weight of a menu: a title, a keyboard and a row of buttons.
class MenuLikeScreen : public TFormBase {
public:
    explicit MenuLikeScreen(QWidget* owner) : TFormBase(owner) {
        SetCaption(QStringLiteral("メニュー"));
        auto* title = new TPanel(this);
        title->setGeometry(20, 10, 884, 60);
        title->SetCaption(QStringLiteral("トレーニングを選んでください"));
        auto* keys = new TFrameInputAlpha(this);
        keys->move(40, 80);
        auto* levels = new TFrame10Select(this);
        levels->move(40, 540);
        SetDesignSize(924, 628);
    }
};

void BM_OpenCloseScreen(benchmark::State& state) {
    RegisterScreen(QStringLiteral("MenuUser"), [](QWidget* o) { return new MenuLikeScreen(o); });
    TFormBase root(nullptr);
    root.resize(1180, 740);  // not the design size, so every open also scales
    root.show();
    QApplication::processEvents();
    for (auto _ : state) {
        root.ChildScreen.OpenScreen(&root, &root, QStringLiteral("MenuUser"), false);
        QApplication::processEvents();  // shown and painted
        root.ChildScreen.CloseChildScreen();
        QApplication::processEvents();
    }
    ClearScreenFactories();
}

// Watches for the main window's first show, then closes it.
class ShownWatcher : public QObject {
public:
    QElapsedTimer clock;
    qint64 shownNs = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && shownNs < 0) {
            if (auto* main = qobject_cast<TFormMain*>(o)) {
                // Taken on the first turn of the loop: the show handler has
                // opened the login screen by then.
                QTimer::singleShot(0, main, [this, main] {
                    shownNs = clock.nsecsElapsed();
                    main->close();
                });
                shownNs = 0;
            }
        }
        return false;
    }
};

void StartupToMainWindowShown(benchmark::State& state) {
#ifdef SOLVANE_BENCH_REAL_SCREENS
    RegisterClientScreens();
#else
    RegisterScreen(QStringLiteral("Login"), [](QWidget* o) { return new MenuLikeScreen(o); });
#endif
    platform::ScopedMessageBoxRecorder boxes;  // a data module without a server reports it here
    for (auto _ : state) {
        ShownWatcher watcher;
        qApp->installEventFilter(&watcher);
        char name[] = "ZENTClient";
        char* argv[] = {name, nullptr};
        watcher.clock.start();
        WinMain(1, argv);
        qApp->removeEventFilter(&watcher);
        state.SetIterationTime(watcher.shownNs / 1e9);
    }
    ClearScreenFactories();
}
// The first start in the process: fonts and styles are loaded for the first time.
void BM_StartupToMainWindowShownCold(benchmark::State& state) { StartupToMainWindowShown(state); }
BENCHMARK(BM_StartupToMainWindowShownCold)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_StartupToMainWindowShown(benchmark::State& state) { StartupToMainWindowShown(state); }
BENCHMARK(BM_StartupToMainWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_OpenCloseScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir lockDir;
    qputenv("SOLVANE_LOCK_DIR", lockDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
