#include "manager/content/Dbwritetestoption.h"

namespace manager {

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
            o.DementiaMark = query_.FieldByName("PerfectMark").AsInteger();
        } else {
            o.HasKana = true;
            o.KanaMark = query_.FieldByName("PerfectMark").AsInteger();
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

void CDBWriteTestOption::Update(const std::string& testName, int dementiaMark, int kanaMark) {
    RunInTransaction(*query_.Database, [&] {
        query_.Close();
        query_.SQL =
            "UPDATE mst_WriteTest SET WriteTestName = ?, PerfectMark = CAST(? AS integer) "
            "WHERE Type = 1";
        query_.SetParams({testName, std::to_string(dementiaMark)});
        query_.ExecSQL();
        query_.SQL = "UPDATE mst_WriteTest SET PerfectMark = CAST(? AS integer) WHERE Type = 2";
        query_.SetParams({std::to_string(kanaMark)});
        query_.ExecSQL();
    });
}

}  // namespace manager
