#pragma once
// The shared tables and their columns in order, as the programs' statements name them.
#include <string>
#include <vector>

namespace solvane::test {

struct TableColumns {
    std::string table;
    std::vector<std::string> columns;
    bool client;  // in the tablet's SQLite file
};

inline const std::vector<TableColumns>& SharedTables() {
    static const std::vector<TableColumns> tables = {
        {"mst_User",
         {"UserID",        "LoginID",        "Passwd",     "CardID",
          "InstitutionID", "FamilyNameKana", "NameKana",   "FamilyName",
          "Name",          "Birthday",       "Sex",        "SchoolEducation",
          "DominantHand",  "ZipCode",        "Address1",   "Address2",
          "Tel1",          "Tel1Note",       "Tel2",       "Tel2Note",
          "PrefectureCD",  "AdminFlg",       "TrainerFlg", "TextFontSize",
          "PhotoFile",     "Deleted"},
         true},
        {"mst_UserStatus",
         {"UserID", "TrainerMessage", "MessageRead", "Logined", "LoginDate", "LoginTime"},
         true},
        {"mst_Patient", {"PatientUserID", "TrainingGroupID"}, true},
        {"mst_Institution",
         {"InstitutionID", "InstitutionCode", "Name", "ZipCode", "PrefectureCD", "Address1",
          "Address2", "Tel", "Fax", "Deleted"},
         false},
        {"mst_TrainerInstitution", {"TrainerUserID", "InstitutionID"}, true},
        {"mst_CdName", {"CodeGroup", "Code", "Name"}, false},
        {"mst_Training",
         {"TrainingID", "TrainingName", "TrainingName2", "GroupFlg", "SortNO", "Kind1Flg",
          "Kind2Flg", "LevelFlg", "SpeedFlg", "CountFlg", "DefaultCount", "MinCount", "MaxCount",
          "ResultMarkFlg", "ResultTimeFlg"},
         true},
        {"mst_TrainingPara",
         {"TrainingID", "ParaAttribute", "No", "Name", "Name2", "SortNO", "Deleted"},
         true},
        {"mst_TrainingGroup",
         {"TrainingGroupID", "SortNo", "Name", "Name2", "Note", "TrainingAttribute", "Used",
          "Deleted"},
         true},
        {"mst_TrainingGroupDetail",
         {"TrainingGroupID", "DetailNo", "TrainingID", "Kind1", "Kind2", "Level", "Speed", "Count",
          "LoopCondition", "Loop", "LevelupLevel", "LevelupSpeed"},
         true},
        {"mst_ReadingText",
         {"ReadingTextID", "No", "TitleKana", "AuthorKana", "Title", "Author", "ReadingText",
          "Note", "LastDateTime", "Used"},
         true},
        {"mst_TrainingReadingText", {"TrainingID", "ReadingTextID"}, true},
        {"mst_WriteTest", {"WriteTestID", "Type", "WriteTestName", "PerfectMark"}, false},
        {"mst_FingerPrint", {"UserID", "No", "FingerPrintData"}, true},
        {"tbl_TrainingHistory",
         {"UserID",         "TrainingDate",    "TrainingTime",    "HistoryNo",      "TrainingID",
          "GroupHistoryNo", "TrainingGroupID", "TrainerUserID",   "TrainingSecond", "Kind1",
          "Kind2",          "Level",           "Speed",           "Count",          "Loop",
          "LoopCondition",  "LevelupLevel",    "LevelupSpeed",    "ResultMark",     "ResultTime",
          "ResultAnswer",   "ResultUnAnswer",  "ResultNotAnswer", "RunKey"},
         true},
        {"tbl_TrainingGroupHistory",
         {"UserID", "TrainingDate", "TrainingTime", "GroupHistoryNo", "TrainingGroupID",
          "TrainerUserID", "TrainingSecond", "ResultMark", "BrainAge", "Comment", "Completed"},
         true},
        {"tbl_WriteTestHistory",
         {"UserID", "WriteTestDate", "No", "WriteTestID", "InstitutionID", "ResultMark",
          "TrainerUserID", "Comment"},
         false},
        {"tbl_ReadingTextPos", {"UserID", "TrainingID", "ReadingTextID", "Date", "Position"}, true},
        // The installation's identity (db/installation.sql), one row.
        {"mst_Installation", {"InstallationID", "MadeAt", "One"}, false},
    };
    return tables;
}

inline std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

}  // namespace solvane::test
