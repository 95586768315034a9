#pragma once
// The one loader of the run-value rule's conditions (Runvalues.h): the
// training client, the exchange import and the tablet import all read the
// trainings through it, so that a flag or a retired row reads the same
// everywhere.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/Runvalues.h"

namespace client {

// A column of the loader's statements; a flag is read as the connection
// reads a boolean (the tablet's file stores them as text), anything else as
// an integer.
struct RuleColumn {
    std::string Name;
    bool Flag = false;
};

// Runs one SELECT of the loader's and hands over each row's `columns`, by
// these names, a flag as 0/1. Throws as its connection throws; the loader
// lets it through.
using RuleRowReader =
    std::function<void(const std::string& sql, const std::vector<RuleColumn>& columns,
                       const std::function<void(const std::vector<int64_t>&)>& row)>;

// Every training of the installation with its conditions (mst_Training's
// flags and counts, every mst_TrainingPara row with its Deleted flag).
std::map<int32_t, TrainingRunRules> LoadTrainingRunRules(const RuleRowReader& read);

// The reader over a query of the manager's data layer (First/Eof/Next, FieldByName with
// AsBoolean/AsInteger), each statement run by `run`.
template <typename Query, typename Run>
RuleRowReader QueryRuleReader(Query& query, Run run) {
    return [&query, run](const std::string& sql, const std::vector<RuleColumn>& columns,
                         const std::function<void(const std::vector<int64_t>&)>& row) {
        run(sql);
        std::vector<int64_t> values(columns.size());
        for (query.First(); !query.Eof(); query.Next()) {
            for (size_t c = 0; c < columns.size(); ++c) {
                const auto f = query.FieldByName(columns[c].Name);
                values[c] = columns[c].Flag ? f.AsBoolean() : f.AsInteger();
            }
            row(values);
        }
    };
}

}  // namespace client
