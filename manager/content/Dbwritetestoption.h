#pragma once
// The two written tests' settings: the dementia test's name and perfect mark
// (Type 1) and the kana-picking test's perfect mark (Type 2).
#include <string>

#include "manager/shell/Dbaccess.h"

namespace manager {

struct CWriteTestOptions {
    bool HasDementia = false;  // a Type 1 row was read
    bool HasKana = false;      // a row of another Type was read
    std::string TestName;
    int DementiaMark = 0;
    int KanaMark = 0;
};

class CDBWriteTestOption {
public:
    explicit CDBWriteTestOption(CDatabase* db) : query_(db) {}

    // Every row in the order returned; a later row of a kind wins.
    CWriteTestOptions Load();
    // Both updates in one transaction; the name is stored as given.
    void Update(const std::string& testName, int dementiaMark, int kanaMark);

private:
    CQuery query_;
};

}  // namespace manager
