// Identification time against a local template database of 1,000 and 10,000
// enrolled users: the worst cases walk every user (the match is the last
// user enrolled, or nobody matches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fingerprint/Fingrel.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"

namespace {

struct Enrolled {
    std::string root;
    std::unique_ptr<CFingrelDB> db;
    Enrolled(std::string r, std::unique_ptr<CFingrelDB> d) : root(std::move(r)), db(std::move(d)) {}
    Enrolled(Enrolled&&) = default;
    ~Enrolled() {
        db.reset();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

// One database per size, built once (building is not what is measured).
IFingrelDB* Database(int users) {
    static std::map<int, Enrolled> built;
    auto it = built.find(users);
    if (it != built.end()) return it->second.db->Impl;
    std::string tmpl = (std::filesystem::temp_directory_path() / "fingerbench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return nullptr;
    Enrolled e(tmpl, std::make_unique<CFingrelDB>());
    const std::string dir = tmpl + "/DB/";
    if (!e.db->Impl->OpenDB(dir.c_str(), ("Bench" + std::to_string(users)).c_str())) return nullptr;
    e.db->Impl->RecreateDB();
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    for (int u = 1; u <= users; ++u) {
        fingersdk::sim::MakeTemplate(u, t.data());
        uint32_t number = 0;
        e.db->Impl->AddUser(std::to_string(u).c_str(), &number);
        e.db->Impl->AddFinger(number, t.data());
    }
    return built.emplace(users, std::move(e)).first->second.db->Impl;
}

void Identify(benchmark::State& state, bool stranger) {
    const int users = static_cast<int>(state.range(0));
    IFingrelDB* db = Database(users);
    if (!db) {
        state.SkipWithError("template database could not be made");
        return;
    }
    std::vector<uint8_t> features(FT_FEATURES_LENGTH);
    fingersdk::sim::MakeFeatures(stranger ? users + 100000 : users, 4242, features.data());
    char name[80];
    int32_t unused = 0;
    bool found = false;
    for (auto _ : state) {
        found = db->IdentifyUser(features.data(), &unused, name);
        benchmark::DoNotOptimize(found);
    }
    if (found == stranger) state.SkipWithError("unexpected identification result");
}

void BM_IdentifyLastEnrolled(benchmark::State& state) { Identify(state, false); }
void BM_IdentifyStranger(benchmark::State& state) { Identify(state, true); }

BENCHMARK(BM_IdentifyLastEnrolled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyStranger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
