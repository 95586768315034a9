#pragma once
// The exchange screen's statements: the patient list, the export of one
// patient into a file and the import of a file's patient. No widgets.
#include <stdexcept>
#include <string>
#include <vector>

#include "manager/exchange/Userdataexchange.h"
#include "manager/shell/Dbaccess.h"

namespace manager {

// A file that cannot be read in full, or a value that this installation
// cannot hold: the screen shows "E001" with the text, which names the record
// (in Japanese, for the staff).
class EExchangeFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // "トレーニング履歴の3件目" (index from 1), or the kind's name alone for
    // index 0.
    static std::string Record(int kind, int index = 0);
    // The record, the field and the value (cut when long), then why.
    static EExchangeFile BadValue(int kind, int index, const std::string& field,
                                  const std::string& value, const std::string& why);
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
};

struct CImportWriteTest {
    std::string WriteTestDate;
    int WriteTestID = 0;
    int InstitutionID = 0;
    int ResultMark = 0;
    std::string Comment;
    int Occurrence = 1;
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
    std::vector<CImportRun> Runs;
    std::vector<CImportWriteTest> WriteTests;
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
    // (and std::exception for a patient gone meanwhile). A file begun and not
    // finished is removed.
    bool Export(const std::string& userId, const std::string& path, CUserDataExchange& file);

    // Name of the code in the code group; found = false when there is none.
    std::string CodeName(const std::string& group, int code, bool& found);
    // UserID of a live patient with these readings, names and birthday; "".
    std::string FindSamePerson(const std::string& familyNameKana, const std::string& nameKana,
                               const std::string& familyName, const std::string& name,
                               const std::string& birthday);
    // Some user, deleted ones included, has the login ID.
    bool LoginIdUsed(const std::string& loginId);

    // The user record's person (login ID and institution still the file's and
    // none); throws EExchangeFile for a wrong count or a code that is not a
    // whole number.
    static CImportPerson PersonFromRecord(const std::vector<std::string>& values);
    // What a new user is stored from: a birthday that is a date, names CP932
    // holds; throws EExchangeFile.
    static void CheckNewPerson(const CImportPerson& person);
    // Reads the records after the user record and photo, each value checked
    // against what its column and the programs can hold; throws EExchangeFile.
    static CImportRest ReadRest(CUserDataExchange& file);

    // Refuses (EExchangeFile) a code, training or written test that this
    // installation does not have; the person's codes only when newPerson.
    void CheckAgainstMasters(const CImportPerson* newPerson, const CImportRest& rest);

    // Stores the person in one transaction (run again when a new key was
    // taken meanwhile): as a new user when existingUserId is "", else under
    // that user, whose row stays as it is. Runs and written tests already
    // stored with the same content are not added again. A value this
    // installation does not have refuses the whole file (EExchangeFile)
    // before anything is stored.
    CImportResult Import(const CImportPerson& person, const std::string& existingUserId,
                         const CImportRest& rest);

private:
    CImportResult ImportOnce(const CImportPerson& person, const std::string& existingUserId,
                             const CImportRest& rest);
    void Open(const std::string& sql, std::vector<std::optional<std::string>> params);
    bool WriteRows(int kind, const std::string& sql, std::vector<std::optional<std::string>> params,
                   CUserDataExchange& file, int& written);
    CQuery query_;
};

}  // namespace manager
