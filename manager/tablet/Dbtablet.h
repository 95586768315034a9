#pragma once
// Bringing a tablet's records into the shared database: what would be added
// per person (the preview) and the storing itself, one decision for both.
// Runs and guided sessions are numbered anew after the server's own under
// the patient's history lock; a session's runs follow its new number. Rows
// the server already holds (sent before, or found with the same content)
// are not added again; rows the server would refuse are named and left out.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "manager/shell/Dbaccess.h"
#include "manager/tablet/Datedrows.h"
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
    // The server's record no longer is the one the file was made with, or
    // the file cannot tell whose it is: both side by side, as the carer is
    // asked about them; "" when nothing is asked.
    std::string Changed;
    std::string FileName;  // the person as the file names them
    // Rows dated after today, each named with its date: stored only as the
    // carer chose for that row.
    std::vector<std::string> Future;
    std::vector<CDatedRow> FutureRows;  // the same rows, for the choice ("run", "session")
    bool Deleted = false;               // the server deleted the person; rows go under that record
};

// What the carer answered to the import's questions.
struct CTabletConsent {
    // Every person the file cannot vouch for (no identity, or a record
    // changed since) is the same person: the preview's "as if yes".
    bool ChangedPeople = false;
    bool FutureDates = false;  // every row dated after today kept as dated (the preview)
    // The people the carer confirmed one by one as this installation's own.
    std::set<int32_t> SamePeople;
    // Each dated row's own choice, by kind, person and the file's number;
    // a row not chosen for is left out.
    CDatedChoices Dated;
    // As if the carer said yes to every question (what the preview counts).
    static CTabletConsent Everyone() {
        CTabletConsent c;
        c.ChangedPeople = c.FutureDates = true;
        return c;
    }
    bool Same(int32_t uid) const { return ChangedPeople || SamePeople.count(uid) > 0; }
    CDatedChoice DatedChoice(const std::string& kind, int32_t uid, int32_t no) const {
        if (FutureDates) return CDatedChoice::Keep;
        return ChoiceFor(Dated, {kind, uid, no, {}, {}});
    }
};

struct CTabletPlan {
    std::vector<CTabletPersonPlan> People;
    // The file carries no identity of an installation: whose file it is
    // cannot be told, and nobody is matched unasked.
    bool Unknown = false;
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
