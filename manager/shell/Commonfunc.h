#pragma once
// Statements several manager screens share: the person list and its kana-row
// filter, the runs of one guided training, the server's clock, new keys and
// the writers. Writers run inside the caller's transaction and let every
// error reach the caller. Every value is bound as a parameter.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/shell/Dbaccess.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace manager {

// The shown name of a stored code: its list's name (listName, of an outer join), NULL for 0
// (not chosen), else the stored value marked as such, so a code outside the list never hides
// or blanks its row.
std::string CodeNameSql(const std::string& listName, const std::string& code);

struct UserListSql {
    std::string Select;     // "SELECT ..."
    std::string FromWhere;  // " FROM ... WHERE a.Deleted = false" (callers append " AND ...")
    std::string Order;      // " ORDER BY ..."
};

struct SqlCondition {
    std::string Sql;  // "" or " AND (...)"
    std::vector<std::string> Params;
};

struct TrainingHistorySql {
    std::string Select;
    std::string FromOrder;
    std::vector<std::string> Params;  // bind in this order
};

class CCommonFunc {
public:
    CCommonFunc() = default;

    void AttachDatabase(CDatabase* db) { query_.Database = db; }
    CQuery& Query() { return query_; }

    // Readers
    std::string GetServerDateTime();  // YYYYMMDDHHMMSS
    std::string GetNextUserID();
    bool HasFingerPrint(const std::string& userId);
    std::string GetNextTrainingGroupID();
    std::string GetNextTrainingGroupSortNo(const std::string& attribute);
    std::string GetNextWriteTestNo();

    // Writers. InsertUser also gives the person the mst_UserStatus row the
    // client needs; a password that is not yet a hash is stored hashed.
    void InsertUser(const std::string& userId, const std::string& loginId,
                    const std::string& passwd, const std::string& institutionId,
                    const std::string& familyNameKana, const std::string& nameKana,
                    const std::string& familyName, const std::string& name,
                    const std::string& birthday, const std::string& sex,
                    const std::string& schoolEducation, const std::string& adminFlg,
                    const std::string& trainerFlg, const std::string& dominantHand,
                    const std::string& textFontSize, const std::string& photoFile);
    void InsertFingerPrint(const std::string& userId, const std::string& hexTemplate);
    void DeleteFingerPrint(const std::string& userId);
    void InsertTrainingGroup(const std::string& groupId, const std::string& sortNo,
                             const std::string& name, const std::string& note,
                             const std::string& attribute, const std::string& used);
    void DeleteTrainingGroup(const std::string& groupId);
    void InsertTrainingGroupDetail(const std::string& groupId, const std::string& detailNo,
                                   const std::string& trainingId, const std::string& kind1,
                                   const std::string& kind2, const std::string& level,
                                   const std::string& speed, const std::string& count,
                                   const std::string& loopCondition, const std::string& loop,
                                   const std::string& levelupLevel,
                                   const std::string& levelupSpeed);
    void SetPatientTrainingGroup(const std::string& patientUserId, const std::string& groupId);
    void DeletePatient(const std::string& patientUserId);
    void InsertWriteTestHistory(const std::string& userId, const std::string& writeTestDate,
                                const std::string& no, const std::string& writeTestId,
                                const std::string& institutionId, const std::string& resultMark,
                                const std::string& trainerUserId, const std::string& comment);

    // Builders
    static UserListSql BuildUserListSql();
    static SqlCondition BuildKanaRowFilter(const std::string& alias, int row);
    static TrainingHistorySql BuildTrainingHistorySql(const std::string& userId,
                                                      const std::string& groupHistoryNo);

    // Display
    static void SetUserListColumns(QTreeWidget* list);
    static void ShowPhoto(
        QLabel* image, const std::string& photoHex);  // throws std::runtime_error on a bad picture
    static int CalcAge(int year, int month, int day);
    // The age a list shows for a stored birthday ('YYYYMMDD'; empty when it is no date). An age
    // no living person has (below 0, above 122) is shown as computed with a note, and the
    // tooltip says where it comes from.
    static void ShowAge(QTreeWidgetItem* item, int column, const std::string& birthday);
    // The age's text for a stored birthday, as the lists show it and the reports print it: empty
    // for no date; 「-74（要確認）」 for an age no living person has.
    static QString AgeText(const std::string& birthday);
    // Widens a list's column so that every cell and its caption are shown whole (never narrower).
    static void FitColumn(QTreeWidget* list, int column);
    // 'YYYYMMDD' of a real day in the years the user screen accepts; 'HHMMSS' of a clock,
    // six digits with the leading zero, as the client writes it.
    static bool IsStoredDate(const std::string& s);
    // SQL, true where the text column holds 'YYYYMMDD' of a real day (any year from 1): a query
    // reads such a value as a date only then, since one stored 20241301 would fail it whole.
    static std::string RealDaySql(const std::string& column);
    // SQL, the column's real day as 'YYYY/MM/DD' (short: 'YY/MM/DD'), NULL for any other text.
    static std::string SlashDaySql(const std::string& column, bool shortYear = false);
    static bool IsStoredTime(const std::string& s);
    // A photo is one whole JPEG: the user screen and the exchange file take no other.
    static bool IsWholeJpeg(const std::vector<uint8_t>& bytes);

private:
    std::string ReadFirst(const std::string& sql, std::vector<std::optional<std::string>> params,
                          const char* field);
    void Exec(const std::string& sql, std::vector<std::optional<std::string>> params);
    CQuery query_;
};

extern CCommonFunc gCommonFunc;

}  // namespace manager
