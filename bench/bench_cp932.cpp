// CP932 conversion of a 1 MB mixed Japanese/ASCII text, both directions.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Cp932.h"

namespace {

// About 1 MB of UTF-8: kanji, kana, half-width kana, ASCII and line breaks.
const std::string& SampleUtf8() {
    static const std::string text = [] {
        const std::string line =
            "2024/04/01 09:30 訓練記録：ソ表示の確認、かなひろい・MMSE score=28 ｱｲｳｴｵ ～①\r\n";
        std::string s;
        while (s.size() < 1024 * 1024) s += line;
        return s;
    }();
    return text;
}

void BM_Utf8ToCp932(benchmark::State& state) {
    const std::string& in = SampleUtf8();
    for (auto _ : state) {
        std::string out = platform::ToCp932(std::string_view(in));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Utf8ToCp932)->Unit(benchmark::kMillisecond);

void BM_Cp932ToUtf8(benchmark::State& state) {
    const std::string in = platform::ToCp932(std::string_view(SampleUtf8()));
    for (auto _ : state) {
        std::string out = platform::FromCp932(std::string_view(in));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Cp932ToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
