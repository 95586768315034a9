#pragma once
// A row brought in from another machine's file that is dated after today (a
// machine whose clock was wrong), and the carer's choice for it: the tablet
// import and the exchange import decide such rows one by one, alike.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace manager {

enum class CDatedChoice { LeaveOut, Keep, Today };

struct CDatedRow {
    std::string Kind;  // what the row is ("run", "session", "test")
    int32_t UserID = 0, No = 0;
    std::string Label;   // "結果 2027/01/05 09:10 計算"
    std::string Person;  // whose row, as the list names them ("" when the file holds one person)
};

// Each row's choice, by kind, person and the file's number; a row not chosen
// for is left out.
using CDatedKey = std::tuple<std::string, int32_t, int32_t>;
using CDatedChoices = std::map<CDatedKey, CDatedChoice>;

inline CDatedChoice ChoiceFor(const CDatedChoices& choices, const CDatedRow& row) {
    const auto c = choices.find({row.Kind, row.UserID, row.No});
    return c != choices.end() ? c->second : CDatedChoice::LeaveOut;
}

}  // namespace manager
