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
#include "manager/shell/Dbaccess.h"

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
    // "トレーニング履歴の3件目" (index from 1), or the kind's name alone for
    // index 0.
    static std::string Record(int kind, int index = 0);
    // The item of the kind's field as the screens name it ("点数", "性別").
    static std::string Item(int kind, const std::string& field);

private:
    std::vector<std::string> lines_;
    int more_ = 0;
};

// The box that refuses a file (importing) or a patient's rows (exporting).
std::string ExchangeRefusalText(const EExchangeFile& e, bool exporting);

// What this installation offers a file's values, read once per import or
// export: the trainings with their conditions, the written tests with their
// full marks, the institutions and the person codes.
struct CExchangeMasters {
    // Loaded as the training client loads it, for the one run-value rule.
    using Training = client::TrainingRunRules;
    std::map<int, Training> Trainings;
    std::map<int, int> PerfectMarks;              // WriteTestID → PerfectMark
    std::set<int> Institutions;                   // deleted ones included
    std::set<std::pair<std::string, int>> Codes;  // 'SEX', 'SCHOOL_EDUCATION', 'DOMINANT_HAND'
};

// Gathers the failures of a file's values, so that one box names them all.
class CExchangeCheck {
public:
    // The record the failures that follow belong to; the detail (its date)
    // helps the staff find it.
    void At(int kind, int index = 0, std::string detail = {});
    // "<record>の「<item>」の値「<value>」は<why>"
    void Fail(const std::string& field, const std::string& value, const std::string& why);
    void Fail(std::string line);
    bool Failed() const { return count_ > 0; }
    int Count() const { return count_; }
    // Throws EExchangeFile with the failures gathered, if any.
    void ThrowIfFailed() const;

private:
    std::string Here() const;
    int kind_ = 0;
    int index_ = 0;
    std::string detail_;
    std::vector<std::string> lines_;
    int count_ = 0;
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
};

// The records after the user record and photo, one at a time as the file
// holds them, every value checked against what its column and the programs
// can hold (failures go to the check). The import reads a file with it; the
// export checks the rows it writes.
class CExchangeRecords {
public:
    explicit CExchangeRecords(CExchangeCheck& check);
    void Fingerprint(const std::vector<std::string>& values);
    void Group(const std::vector<std::string>& values);
    void Item(const std::vector<std::string>& values);
    void Run(const std::vector<std::string>& values);
    void WriteTest(const std::vector<std::string>& values);

    CImportRest Rest;  // what the records hold, in order

private:
    CExchangeCheck& c_;
    int runAt_[16];
    std::string key_;
    std::unordered_map<std::string, int> seenRuns_;
    std::map<std::vector<std::string>, int> seenTests_;
};

struct CImportResult {
    std::string UserID;
    int RunsAdded = 0;
    int WriteTestsAdded = 0;
};

class CDBExchange {
public:
    explicit CDBExchange(CDatabase* db) : query_(db) {}

    // Live patients (no administrators, trainers or deleted users) by reading;
    // institutionId 0 = all; kanaRow 0..11 as the tab strip's index.
    std::vector<CExchangeListRow> ListPatients(int institutionId, int kanaRow);

    // Writes the patient's file. Counts and rows come from one read-only
    // snapshot, so the file holds exactly the records its header announces.
    // False when the file cannot be created or written; throws EDatabaseError
    // (and std::exception for a patient gone meanwhile). Every record is
    // checked as the import checks it (photoReadable, when given, decides
    // whether the photo is a picture): rows no import would take throw
    // EExchangeFile naming them, and no file is written. A file begun and not
    // finished is removed.
    bool Export(const std::string& userId, const std::string& path, CUserDataExchange& file,
                const std::function<bool(const std::string&)>& photoReadable = {});

    // Name of the code in the code group; found = false when there is none.
    std::string CodeName(const std::string& group, int code, bool& found);
    // UserID of a live patient with these readings, names and birthday; "".
    std::string FindSamePerson(const std::string& familyNameKana, const std::string& nameKana,
                               const std::string& familyName, const std::string& name,
                               const std::string& birthday);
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
    // check. Throws EExchangeFile for a record that cannot be read in full.
    static CImportRest ReadRest(CUserDataExchange& file, CExchangeCheck& check);
    // The menu items, runs and written tests against this installation: the
    // trainings' own conditions, the tests' full marks, the institutions.
    static void CheckRest(const CImportRest& rest, const CExchangeMasters& masters,
                          CExchangeCheck& check);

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
    void Open(const std::string& sql, std::vector<std::optional<std::string>> params);
    // Writes the rows of the statement as records of the kind, each first
    // given to row.
    bool WriteRows(int kind, const std::string& sql, std::vector<std::optional<std::string>> params,
                   CUserDataExchange& file, int& written,
                   const std::function<void(const std::vector<std::string>&)>& row);
    CQuery query_;
};

}  // namespace manager
