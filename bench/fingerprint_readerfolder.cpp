// One look at a reader's folder of 30,000 images that stood there before the
// capture began: what a waiting capture does when a touch name changes there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fingerprint/sdk/SimReader.h"

namespace {

void BM_ReaderFolderLook(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    std::string folder = (std::filesystem::temp_directory_path() / "readerbench.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no folder");
        return;
    }
    for (int i = 0; i < entries; ++i) {
        const std::string path = folder + "/stood-" + std::to_string(i) + ".pgm";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) close(fd);
    }
    size_t gone = 0;
    for (auto _ : state) {
        gone = fingersdk::sim::LookThroughFolder(folder);
        benchmark::DoNotOptimize(gone);
    }
    state.counters["entries"] = static_cast<double>(gone);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (gone == 0) state.SkipWithError("the folder was not looked at");
}

BENCHMARK(BM_ReaderFolderLook)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
