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
    // The server's record no longer is the one the file was made with (or
    // the file has none): both, as the carer is asked about them; "" when
    // they are the same.
    std::string Changed;
    // Rows dated after today, each named with its date: stored only when
    // the carer chose to.
    std::vector<std::string> Future;
    bool Deleted = false;  // the server deleted the person; rows go under that record
};

// What the carer answered to the import's questions.
struct CTabletConsent {
    bool ChangedPeople = false;  // people whose record changed are the same people
    bool FutureDates = false;    // rows dated after today come in
};

struct CTabletPlan {
    std::vector<CTabletPersonPlan> People;
    // What the file records as sent once the server has committed.
    std::vector<CTabletSentMark> Marks;
    // What it records as left out, with the reason.
    std::vector<CTabletLeftOut> LeftOut;
    int Adding() const;
    int Refusing() const;
    // What a question must be asked about before storing.
    bool HasChangedPeople() const;
    bool HasFutureRows() const;
};

// The tablet file was made from another installation: nothing of it is
// read as this installation's people.
class ETabletForeign : public ETabletFile {
public:
    ETabletForeign(const std::string& file, const std::string& here);
};

class CDBTablet {
public:
    explicit CDBTablet(CDatabase* db) : query_(db) {}

    // This installation's identity ("" when the database has none yet).
    std::string Installation();

    // What storing would do now, as if the carer said yes to every
    // question; stores nothing. installation is the file's ("" for a file
    // made before installations had one); a file of another installation
    // throws ETabletForeign.
    CTabletPlan Preview(const std::vector<CTabletPerson>& people,
                        const std::string& installation = {});
    // Stores in one transaction (all or nothing); progress (added, total) is
    // called as each row is added, total the rows expected to be (every row
    // of the file when not given).
    CTabletPlan Import(const std::vector<CTabletPerson>& people,
                       const std::function<void(int, int)>& progress = {},
                       const std::string& installation = {}, const CTabletConsent& consent = {},
                       int expected = -1);

private:
    struct Masters;
    struct Pass;
    struct PersonPass;
    CTabletPlan Decide(const std::vector<CTabletPerson>& people, const std::string& installation,
                       bool store, const CTabletConsent& consent,
                       const std::function<void(int, int)>& progress, int expected);
    // The steps of Decide, in their order.
    void CheckInstallation(const std::string& installation);
    void LoadMasters(Masters& m);
    void LockForStore(const std::vector<CTabletPerson>& people);
    void LoadFingers(Masters& m);
    bool MatchPerson(Pass& pass, PersonPass& pp);
    void Number(PersonPass& pp);
    void Sessions(Pass& pass, PersonPass& pp);
    void Runs(Pass& pass, PersonPass& pp);
    void Positions(Pass& pass, PersonPass& pp);
    void Fingers(Pass& pass, PersonPass& pp);
    void Open(const std::string& sql, std::vector<std::optional<std::string>> params);
    void Exec(const std::string& sql, std::vector<std::optional<std::string>> params);
    std::string One(const std::string& sql, std::vector<std::optional<std::string>> params);

    CQuery query_;
};

// The text of a preview or result for the staff: a line per person with
// the counts, then every row left out.
std::string TabletPlanText(const CTabletPlan& plan, bool done);

}  // namespace manager
