// What the exchange and tablet benchmarks share: the fastest round of a figure, and one import of
// an exchange file as a person never seen before.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "manager/exchange/Dbexchange.h"
#include "manager/exchange/Userdataexchange.h"

// Keeps in best the fastest of the rounds fn ran, in seconds.
template <class Fn>
void Fastest(double& best, Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || s < best) best = s;
}

// The file read whole and stored as a new person (login "copyN", institution 1), as the import
// page does; a refused file or a run not stored ends the benchmark with the reason.
inline void ImportAsNewPerson(benchmark::State& state, manager::CDBExchange& data,
                              const std::string& path, int n, int runs) {
    manager::CUserDataExchange file;
    std::vector<std::string> user;
    if (!file.OpenRead(path) || !file.ReadRecord(user)) state.SkipWithError("unreadable");
    manager::CExchangeCheck check;
    manager::CImportPerson p = manager::CDBExchange::PersonFromRecord(user, check);
    p.LoginID = "copy" + std::to_string(n);
    p.InstitutionID = "1";
    const manager::CImportRest rest = manager::CDBExchange::ReadRest(file, check);
    if (check.Failed()) state.SkipWithError("the file was refused");
    if (data.Import(p, "", rest).RunsAdded != runs) state.SkipWithError("not every run was stored");
}
