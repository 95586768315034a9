#pragma once
// The exchange screen's statements: the patient list, the export of one
// patient into a file and the import of a file's patient. No widgets.
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/Runvalues.h"
#include "manager/exchange/Userdataexchange.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbaccess.h"
#include "manager/tablet/Datedrows.h"

namespace manager {

// A file that cannot be read in full, or values that this installation or
// its programs cannot hold: the lines name record, item (as the screens name
// it) and what is wrong, in Japanese, for the staff.
class EExchangeFile : public std::runtime_error {
public:
    explicit EExchangeFile(const std::string& line, int more = 0)
        : EExchangeFile(std::vector<std::string>{line}, more) {}
    EExchangeFile(std::vector<std::string> lines, int more);
    const std::vector<std::string>& Lines() const { return lines_; }
    int More() const { return more_; }  // failures beyond the lines kept
    // The file is sound but this installation's rows stand against it (a
    // finger another person holds here): mended here, not by the sender.
    bool Here = false;
    // A value of the user record failed: nothing can be left out for it.
    bool UserRecord = false;
    // The file itself could not be read as it is (held by another program,
    // not Shift_JIS): the lines say what to do, and nothing is added.
    bool Unread = false;
    // "トレーニング履歴の3件目" (index from 1), or the kind's name alone for
    // index 0.
    static std::string Record(int kind, int index = 0);
    // The item of the kind's field as the screens name it ("点数", "性別").
    static std::string Item(int kind, const std::string& field);

private:
    std::vector<std::string> lines_;
    int more_ = 0;
};

// The login ID of a new person was taken meanwhile (another carer imported
// or registered it first): the screen says "E034", the file stays read.
class ELoginIdTaken : public std::runtime_error {
public:
    ELoginIdTaken() : std::runtime_error("the login ID is taken") {}
};

// The box that refuses a file (importing) or a patient's rows (exporting).
std::string ExchangeRefusalText(const EExchangeFile& e, bool exporting);
// The export's question: write the file without the rows named?
std::string ExchangeLeaveOutQuestion(const EExchangeFile& e);
// Why the file's open, or its record of the kind (index from 1; kind -1 the
// photo), failed, as the staff can act on it.
std::string OpenFailure(const CUserDataExchange& file);
std::string ReadFailure(const CUserDataExchange& file, int kind, int index = 0);

// What this installation offers a file's values, read once per import or
// export: the trainings with their conditions, the written tests with their
// full marks and the person codes.
struct CExchangeMasters {
    // Loaded as the training client loads it, for the one run-value rule.
    using Training = client::TrainingRunRules;
    std::map<int, Training> Trainings;
    std::map<int, std::string> TrainingNames;     // as the menu editor lists them
    std::map<int, int> PerfectMarks;              // WriteTestID → PerfectMark
    std::set<std::pair<std::string, int>> Codes;  // 'SEX', 'SCHOOL_EDUCATION', 'DOMINANT_HAND'
};

// Gathers the failures of a file's values, so that one box names them all.
class CExchangeCheck {
public:
    // The record the failures that follow belong to; the detail (its date)
    // helps the staff find it.
    void At(int kind, int index = 0, std::string detail = {});
    // A run's record, its date and time (time "" when it is none) made into
    // the detail only when a failure names it: 100,000 runs mostly pass.
    void AtRun(int index, const std::string& date, const std::string& time);
    // "<record>の「<item>」の値「<value>」は<why>"
    void Fail(const std::string& field, const std::string& value, const std::string& why);
    void Fail(std::string line);
    bool Failed() const { return count_ > 0; }
    int Count() const { return count_; }
    // Every record that failed, as (kind, index) of At (the photo apart); and
    // whether the photo did.
    const std::set<std::pair<int, int>>& FailedRecords() const { return failed_; }
    bool PhotoFailed() const { return photoFailed_; }
    // A value of the user record failed (its photo apart): nothing can be left out for it.
    bool UserFailed() const { return userFailed_; }
    // Adds the failures another check gathered, as if they were found here.
    void Append(const CExchangeCheck& other);
    // Throws EExchangeFile with the failures gathered, if any.
    void ThrowIfFailed() const;

private:
    std::string Here() const;
    int kind_ = 0;
    int index_ = 0;
    std::string detail_;
    bool runDetail_ = false;
    std::string date_, time_;
    std::vector<std::string> lines_;
    int count_ = 0;
    void Mark(const std::string& field);
    void Add(std::string line);
    std::set<std::pair<int, int>> failed_;
    bool photoFailed_ = false;
    bool userFailed_ = false;
};

struct CExchangeListRow {
    int UserID = 0;
    std::string FullName;
    std::string SexName;
    std::string Birthday;
    std::string LoginID;
    bool HasFingerprint = false;
    std::string InstitutionName;
};

// The person as the screen stores it: the file's names, birthday, codes,
// stored password value and photo, with the screen's login ID and institution.
struct CImportPerson {
    std::string LoginID;
    std::string Passwd;
    std::string InstitutionID;
    std::string FamilyNameKana;
    std::string NameKana;
    std::string FamilyName;
    std::string Name;
    std::string Birthday;
    int Sex = 0;
    int SchoolEducation = 0;
    int DominantHand = 0;
    int TextFontSize = 0;
    std::string PhotoFile;
};

struct CImportRun {
    std::string TrainingDate;
    std::string TrainingTime;
    int Values[16] =
        {};  // TrainingID, TrainingSecond .. LevelupSpeed, ResultTime .. ResultNotAnswer
    double ResultMark = 0;
    int Occurrence = 1;  // how many records of the same content up to this one
    bool Sound = true;   // every value read; only then is it checked against the masters
};

struct CImportWriteTest {
    std::string WriteTestDate;
    int WriteTestID = 0;
    int InstitutionID = 0;
    int ResultMark = 0;
    std::string Comment;
    int Occurrence = 1;
    bool Sound = true;
};

// What follows the photo in the file, read whole before anything is stored.
struct CImportRest {
    bool HasFingerprint = false;
    std::string Fingerprint;
    bool HasGroup = false;
    int SortNo = 0;
    std::string GroupName;
    std::string GroupNote;
    bool Used = false;
    std::vector<std::vector<int>> Items;  // the ten values of each menu item, in file order
    std::vector<bool> ItemSound;          // each item's values all read
    std::vector<CImportRun> Runs;
    std::vector<CImportWriteTest> WriteTests;
    // The file ends before the runs and written tests its header announces
    // (a copy stopped before its end): what was read whole is here, and the
    // counts the header gave; the carer decides whether to store it.
    bool Cut = false;
    int RunsAnnounced = 0, WriteTestsAnnounced = 0;
};

// The question before storing what a cut file's records were read (いいえ stores nothing).
std::string ExchangeCutQuestion(const CImportRest& rest);

// The records after the user record and photo, one at a time as the file
// holds them, every value checked against what its column and the programs
// can hold (failures go to the check). The import reads a file with it; the
// export checks the rows it writes.
class CExchangeRecords {
public:
    // countRepeats: count identical runs and tests (Occurrence), which only
    // an import needs.
    explicit CExchangeRecords(CExchangeCheck& check, bool countRepeats = true);
    void Fingerprint(const std::vector<std::string>& values);
    void Group(const std::vector<std::string>& values);
    void Item(const std::vector<std::string>& values);
    void Run(const std::vector<std::string>& values);
    void WriteTest(const std::vector<std::string>& values);

    // Each sound run is checked against the masters as it is read, into
    // RunChecks(), and not kept in Rest: how an export checks a long history.
    void CheckRunsAgainst(const CExchangeMasters& masters) { masters_ = &masters; }
    const CExchangeCheck& RunChecks() const { return runChecks_; }

    CImportRest Rest;  // what the records hold, in order

private:
    CExchangeCheck& c_;
    const CExchangeMasters* masters_ = nullptr;
    CExchangeCheck runChecks_;
    int runs_ = 0;
    bool countRepeats_ = true;
    int runAt_[16];
    std::string key_;
    std::unordered_map<std::string, int> seenRuns_;
    std::map<std::vector<std::string>, int> seenTests_;
};

struct CImportResult {
    std::string UserID;
    int RunsAdded = 0;
    int WriteTestsAdded = 0;
    // Menu items left out for a condition this installation retired, named
    // as the menu editor lists them ("2件目 丸を数える"); and whether the
    // whole menu was left out for it (every item was such an item).
    std::vector<std::string> ItemsLeftOut;
    bool GroupLeftOut = false;
    // Written tests stored with institution 0: the file cannot tell whose
    // home its institution numbers are, and a number that happens to be one
    // of ours is another home's all the same; the file's numbers for them.
    int WriteTestsWithoutInstitution = 0;
    std::set<int> UnknownInstitutions;
    // The patient kept the menu they follow: it has the file's items.
    bool MenuKept = false;
};

class CDBExchange {
public:
    // Every statement runs on db (the window's connection, or a worker's own).
    explicit CDBExchange(CDatabase* db) : query_(db) { common_.AttachDatabase(db); }

    // Called as records are written or stored (how many so far of how many);
    // what it throws ends the export or import as a failure would, rolled
    // back and with no file left under the name.
    std::function<void(int done, int total)> Progress;

    // Live patients (no administrators, trainers or deleted users) by reading;
    // institutionId 0 = all; kanaRow 0..11 as the tab strip's index.
    std::vector<CExchangeListRow> ListPatients(int institutionId, int kanaRow);

    // Writes the patient's file. Counts and rows come from one read-only
    // snapshot, so the file holds exactly the records its header announces.
    // False when the file cannot be created or written; throws EDatabaseError
    // (and std::exception for a patient gone meanwhile). Every record is
    // checked as the import checks it (photoReadable, when given, decides
    // whether the photo is a picture): rows no import would take throw
    // EExchangeFile naming them, and no file is written. With
    // leaveOutRefused the file is written without those records (the photo,
    // the fingerprint, the menu, menu items, runs, written tests; leftOut
    // says how many), unless the user record itself fails. A file begun and
    // not finished is removed.
    bool Export(const std::string& userId, const std::string& path, CUserDataExchange& file,
                const std::function<bool(const std::string&)>& photoReadable = {},
                bool leaveOutRefused = false, int* leftOut = nullptr);

    // Name of the code in the code group; found = false when there is none.
    std::string CodeName(const std::string& group, int code, bool& found);
    // UserID of a patient (deleted ones included, live ones first) with these
    // readings, names and birthday; "". deleted: whether that one is deleted.
    std::string FindSamePerson(const std::string& familyNameKana, const std::string& nameKana,
                               const std::string& familyName, const std::string& name,
                               const std::string& birthday, bool* deleted = nullptr);
    // Some user, deleted ones included, has the login ID.
    bool LoginIdUsed(const std::string& loginId);

    // This installation's trainings, written tests, institutions and codes.
    CExchangeMasters LoadMasters();

    // The user record's person (login ID and institution still the file's and
    // none), every value checked as a new user is stored from it; failures go
    // to check. Throws EExchangeFile for a wrong number of values.
    static CImportPerson PersonFromRecord(const std::vector<std::string>& values,
                                          CExchangeCheck& check);
    // The person's codes against this installation's.
    static void CheckPerson(const CImportPerson& person, const CExchangeMasters& masters,
                            CExchangeCheck& check);
    // The photo string: hexadecimal text.
    static void CheckPhoto(const std::string& hex, CExchangeCheck& check);
    // Reads the records after the user record and photo, every value checked
    // against what its column and the programs can hold; failures go to
    // check. Throws EExchangeFile for a record that cannot be read in full,
    // except where the file ends among the runs and written tests: the
    // records before are kept and the result is Cut.
    static CImportRest ReadRest(CUserDataExchange& file, CExchangeCheck& check);
    // The menu items, runs and written tests against this installation: the
    // trainings' own conditions, the tests' full marks (an institution it
    // does not have is no failure: the import stores 0 for it).
    // A menu item whose values this installation offered once but has
    // retired since is no failure when retired is given: its index (from 0)
    // goes there, for the import to leave it out and name it.
    // checkedRuns: the runs' failures found as they were read (rest then holds no runs).
    static void CheckRest(const CImportRest& rest, const CExchangeMasters& masters,
                          CExchangeCheck& check, std::vector<size_t>* retired = nullptr,
                          const CExchangeCheck* checkedRuns = nullptr);
    // The runs and written tests dated after today ("run", "test"; No the
    // record's place from 1), each named with its record and date, as the
    // carer decides them.
    static std::vector<CDatedRow> FutureRows(const CImportRest& rest);
    // The records as the carer chose for each dated one: left out (named in
    // leftOut), kept as dated, or dated today.
    static CImportRest WithDatedChoices(const CImportRest& rest, const CDatedChoices& choices,
                                        std::vector<std::string>* leftOut = nullptr);

    // Stores the person in one transaction (run again when a new key was
    // taken meanwhile): as a new user when existingUserId is "", else under
    // that user, whose row stays as it is. Runs and written tests already
    // stored with the same content are not added again. A value this
    // installation does not have refuses the whole file (EExchangeFile)
    // before anything is stored. Each patient written is locked as the
    // clients lock it before numbering a run, so a client saving a run for
    // that patient meanwhile waits and neither loses its number.
    CImportResult Import(const CImportPerson& person, const std::string& existingUserId,
                         const CImportRest& rest);

private:
    CImportResult ImportOnce(const CImportPerson& person, const std::string& existingUserId,
                             const CImportRest& rest);
    // A stored menu's items, each as the file holds an item's ten values.
    std::vector<std::vector<int>> MenuItems(const std::string& groupId);
    void Open(const std::string& sql, std::vector<std::optional<std::string>> params);
    // What an export writes: the header as read, and what it leaves out.
    struct ExportPlan {
        CUserDataHeader header;
        std::string photo;
        std::string groupId;
        int textWidth = 0;
        bool skipPhoto = false, skipFingerprint = false, skipGroup = false;
        std::set<std::pair<int, int>> skip;  // (kind, index from 1) of the records left out
    };
    // Reads and checks every record of the snapshot; writes them to file
    // when one is given. False when a write failed or the rows are not the
    // ones counted.
    bool ExportPass(const std::string& userId, const ExportPlan& plan,
                    const CExchangeMasters& masters, CUserDataExchange* file,
                    const std::string& path, CExchangeCheck& check,
                    const std::function<bool(const std::string&)>& photoReadable);
    void Step(int done, int total) {
        if (Progress) Progress(done, total);
    }
    CQuery query_;
    CCommonFunc common_;
};

}  // namespace manager
