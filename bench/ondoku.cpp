// A reading text of about 100 KB (CP932) with readings: laying it out at the
// three sizes, and painting one page of it, the work of one page turn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "client/components/Ondokulabel.h"
#include "platform/Cp932.h"

namespace {

// Times a TOndokuLabel in two ways: BM_LayOutLongText hands it the whole text again on each pass,
// while BM_PaintOnePage sets the text once and then only renders. Both take the font height from
// the benchmark's argument and the text from LongText, which repeats one line until the CP932
// size, counted with two extra bytes a line, reaches 102,400 bytes. The last line added may pass
// that mark.
std::vector<std::string> LongText() {
    const std::string line =
        "吾輩《わがはい》は猫である。名前はまだ無い。どこで生れたかとんと見当《けんとう》がつかぬ。"
        "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。";
    std::vector<std::string> lines;
    size_t bytes = 0;
    while (bytes < 100 * 1024) {
        lines.push_back(line);
        bytes += platform::ToCp932(line).size() + 2;
    }
    return lines;
}

void BM_LayOutLongText(benchmark::State& state) {
    const std::vector<std::string> text = LongText();
    client::TOndokuLabel label;
    label.resize(925, 563);
    label.SetFontHeight(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        label.SetStringList(text);
        // Reading the page count here keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(label.PageCount);
    }
    state.counters["pages"] = label.PageCount;
}
BENCHMARK(BM_LayOutLongText)->Arg(56)->Arg(38)->Arg(28)->Unit(benchmark::kMillisecond);

void BM_PaintOnePage(benchmark::State& state) {
    client::TOndokuLabel label;
    label.resize(925, 563);
    label.SetFontHeight(static_cast<int>(state.range(0)));
    label.SetStringList(LongText());
    // A page from the middle, by integer division: 9 pages give 4.
    label.SetPageNo(label.PageCount / 2);
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        label.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PaintOnePage)->Arg(56)->Arg(38)->Arg(28)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
