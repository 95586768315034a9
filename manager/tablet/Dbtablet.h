#pragma once
// Bringing a tablet's records into the shared database: what would be added
// per person (the preview) and the storing itself, one decision for both.
// Runs and guided sessions are numbered anew after the server's own under
// the patient's history lock; a session's runs follow its new number. Rows
// the server already holds (sent before, or found with the same content)
// are not added again; rows the server would refuse are named and left out.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "manager/tablet/Tabletfile.h"

namespace manager {

struct CTabletCount {
    int Runs = 0, Sessions = 0, Positions = 0, Fingers = 0;
    int Sum() const { return Runs + Sessions + Positions + Fingers; }
};

struct CTabletPersonPlan {
    int32_t UserID = 0;
    std::string Name;
    CTabletCount Add;                  // new on the server
    CTabletCount Already;              // the server has them
    std::vector<std::string> Refused;  // each row left out, with the reason
};

struct CTabletPlan {
    std::vector<CTabletPersonPlan> People;
    // What the file records as sent once the server has committed.
    std::vector<CTabletSentMark> Marks;
    int Adding() const;
    int Refusing() const;
};

class CDBTablet {
public:
    explicit CDBTablet(CDatabase* db) : query_(db) {}

    // What storing would do now; stores nothing.
    CTabletPlan Preview(const std::vector<CTabletPerson>& people);
    // Stores in one transaction (all or nothing); progress (done, total) is
    // called as the rows go.
    CTabletPlan Import(const std::vector<CTabletPerson>& people,
                       const std::function<void(int, int)>& progress = {});

private:
    struct Masters;
    CTabletPlan Decide(const std::vector<CTabletPerson>& people, bool store,
                       const std::function<void(int, int)>& progress);
    void Open(const std::string& sql, std::vector<std::optional<std::string>> params);
    void Exec(const std::string& sql, std::vector<std::optional<std::string>> params);
    std::string One(const std::string& sql, std::vector<std::optional<std::string>> params);

    CQuery query_;
};

// The text of a preview or result for the staff: a line per person with
// the counts, then every row left out.
std::string TabletPlanText(const CTabletPlan& plan, bool done);

}  // namespace manager
