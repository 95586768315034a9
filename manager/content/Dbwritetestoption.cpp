#include "manager/content/Dbwritetestoption.h"

namespace manager {

namespace {
std::optional<int> Mark(const CField& f) {
    return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger());
}
}  // namespace

CWriteTestOptions CDBWriteTestOption::Load() {
    query_.Close();
    query_.SQL = "SELECT WriteTestID, Type, WriteTestName, PerfectMark FROM mst_WriteTest";
    query_.Params.clear();
    query_.Open();
    CWriteTestOptions o;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        if (query_.FieldByName("Type").AsInteger() == 1) {
            o.HasDementia = true;
            o.TestName = query_.FieldByName("WriteTestName").AsString();
            o.DementiaMark = Mark(query_.FieldByName("PerfectMark"));
        } else {
            o.HasKana = true;
            o.KanaMark = Mark(query_.FieldByName("PerfectMark"));
        }
    }
    query_.Close();
    return o;
}

std::pair<CHighestResult, CHighestResult> CDBWriteTestOption::HighestResults() {
    query_.Close();
    query_.SQL =
        "SELECT t.Type, t.WriteTestName, MAX(h.ResultMark) AS Mark FROM tbl_WriteTestHistory h "
        "INNER JOIN mst_WriteTest t ON t.WriteTestID = h.WriteTestID WHERE t.Type IN (1, 2) "
        "GROUP BY t.WriteTestID, t.Type, t.WriteTestName";
    query_.Params.clear();
    query_.Open();
    std::pair<CHighestResult, CHighestResult> highest;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        CHighestResult& h =
            query_.FieldByName("Type").AsInteger() == 1 ? highest.first : highest.second;
        const int mark = query_.FieldByName("Mark").AsInteger();
        if (mark > h.Mark) h = {mark, query_.FieldByName("WriteTestName").AsString()};
    }
    query_.Close();
    return highest;
}

void CDBWriteTestOption::Update(const std::optional<std::string>& testName,
                                std::optional<int> dementiaMark, std::optional<int> kanaMark) {
    RunInTransaction(*query_.Database, [&] {
        query_.Close();
        if (testName) {
            query_.SQL = "UPDATE mst_WriteTest SET WriteTestName = ? WHERE Type = 1";
            query_.SetParams({*testName});
            query_.ExecSQL();
        }
        const std::pair<std::optional<int>, const char*> marks[] = {{dementiaMark, "1"},
                                                                    {kanaMark, "2"}};
        for (const auto& [mark, type] : marks) {
            if (!mark) continue;
            query_.SQL =
                "UPDATE mst_WriteTest SET PerfectMark = CAST(? AS integer) WHERE Type = CAST(? AS "
                "integer)";
            query_.SetParams({std::to_string(*mark), type});
            query_.ExecSQL();
        }
    });
}

}  // namespace manager
