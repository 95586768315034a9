#pragma once
// The two written tests' settings: the dementia test's name and perfect mark
// (Type 1) and the kana-picking test's perfect mark (Type 2).
#include <optional>
#include <string>
#include <utility>

#include "manager/shell/Dbaccess.h"

namespace manager {

struct CWriteTestOptions {
    bool HasDementia = false;  // a Type 1 row was read
    bool HasKana = false;      // a row of another Type was read
    std::string TestName;
    std::optional<int> DementiaMark;  // NULL: no full mark set
    std::optional<int> KanaMark;
};

// The highest stored result of one kind of test and the name the lists show for its test.
struct CHighestResult {
    int Mark = -1;  // -1 without results
    std::string TestName;
};

class CDBWriteTestOption {
public:
    explicit CDBWriteTestOption(CDatabase* db) : query_(db) {}

    // Every row in the order returned; a later row of a kind wins.
    CWriteTestOptions Load();
    // The highest stored result of the tests of Type 1 and of Type 2, with their test's
    // name. A full mark below it would hide those results.
    std::pair<CHighestResult, CHighestResult> HighestResults();
    // Both updates in one transaction; the name is stored as given.
    // Each value given is stored; one not given stays as stored.
    void Update(const std::optional<std::string>& testName, std::optional<int> dementiaMark,
                std::optional<int> kanaMark);

private:
    CQuery query_;
};

}  // namespace manager
