// Tokedit opening a content file of 5 MB and 1,200,000 lines: the whole
// open, and the longest the window waited between two turns of its loop
// (what a person sees as a frozen window).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <string>

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "texteditor/Main.h"

namespace {

// Nine lines of "ab" and one of two kanji, each kanji two bytes in CP932, make 9 * 4 + 6 = 42
// bytes per ten lines with the line ends, so 120,000 * 42 = 5,040,000 bytes in all. The file lies
// in dir and goes away with it, so dir must outlive each form that reads it.
QString LargeFile(const QTemporaryDir& dir) {
    std::string bytes;
    const std::string kanji = platform::ToCp932("漢字");
    for (int i = 0; i < 1200000; ++i) bytes += (i % 10 == 9 ? kanji : std::string("ab")) + "\r\n";
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    QFile f(path);
    // Opened without QIODevice::Text, so the "\r\n" pairs are written as they are.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

void BM_OpenLargeFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = LargeFile(dir);
    platform::ScopedMessageBoxRecorder boxes;
    double longest = 0;
    for (auto _ : state) {
        tokedit::TForm1 form({QStringLiteral("Tokedit")});
        form.show();
        // Handles the events of the first showing now, so that they are not counted as part of the
        // open.
        QApplication::processEvents();
        QElapsedTimer since;
        since.start();
        double gap = 0;
        QTimer tick;
        // A timer with interval 0 fires once per turn of the event loop, so the time between two
        // timeouts is how long one turn took.
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        tick.start();
        // Leaves out the time spent setting up the timer.
        since.restart();
        form.WMDropFiles({path});
        // Adds the stretch after the last timeout. If the call never ran the event loop, no
        // timeout came and this is the length of the whole call.
        gap = std::max(gap, static_cast<double>(since.nsecsElapsed()) / 1e6);
        tick.stop();
        longest = std::max(longest, gap);
    }
    state.counters["longest_wait_ms"] = longest;
}
BENCHMARK(BM_OpenLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Started with the large file named: how long from show() until the edit box
// first paints (the window no longer black), and until the text is whole.
class FirstPaint : public QObject {
public:
    QElapsedTimer since;
    // Milliseconds from since to the first paint event; -1 means none has come, which is also how
    // later paints are ignored.
    double at = -1;
    // Only watches: the base class returns false, so the paint event still reaches the widget.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && at < 0)
            at = static_cast<double>(since.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(o, e);
    }
};

void BM_StartWithLargeFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = LargeFile(dir);
    platform::ScopedMessageBoxRecorder boxes;
    double firstPaint = 0, whole = 0;
    for (auto _ : state) {
        tokedit::TForm1 form({QStringLiteral("Tokedit"), path});
        FirstPaint paint;
        // A Qt scroll area gets its paint events on its viewport, so a filter on Memo1 itself
        // would miss them.
        form.Memo1->viewport()->installEventFilter(&paint);
        // Started after the form is constructed, so both figures count from show() on.
        paint.since.start();
        form.show();
        while (!form.HasLoaded || form.IsLoading()) QApplication::processEvents();
        // The slowest of the three passes is kept. A pass without a paint leaves at on -1 and
        // cannot change the maximum.
        firstPaint = std::max(firstPaint, paint.at);
        whole = std::max(whole, static_cast<double>(paint.since.nsecsElapsed()) / 1e6);
    }
    state.counters["first_paint_ms"] = firstPaint;
    state.counters["loaded_ms"] = whole;
}
BENCHMARK(BM_StartWithLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmarks make widgets, which need a living QApplication, hence a main of its own
    // instead of BENCHMARK_MAIN.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
