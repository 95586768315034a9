#pragma once
// The statements of the printed reports. Every value is bound; shown whole
// scores are FLOOR(ResultMark). No widgets, so the rules are tested alone.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "manager/shell/Dbaccess.h"

namespace manager {

struct ReportPerson {
    std::string Birthday, SexName, FullNameKana, FullName, InstitutionName, DominantHandName,
        SchoolEducationName;
};

struct ChartPoint {
    std::string Label;
    double Value = 0;
};

// One entry of the rehabilitation history: a guided training or a written test.
struct RehaEntry {
    std::string TrainingDate, TrainingTime, TrainingMin, TrainerFullName, HistNo;
};

struct GuidedTrainingLine {
    std::string TrainingName, Kind1Name, Kind2Name, LevelName, SpeedName, CountName, CountName3,
        ResultMark, ResultTime;
    bool CountFlg = false, ResultMarkFlg = false, ResultTimeFlg = false;
};

struct WriteTestEntry {
    std::string WriteTestName, ResultMark, Comment;
};

struct MenuItem {
    int TrainingID = 0, Kind1 = 0, Kind2 = 0, Level = 0;
    std::string TrainingName, Kind1Name, LevelName, CountName, CountName3;
};

// What restricts the history rows of one charted training.
struct ChartFilter {
    std::string UserId, TrainingId;
    std::optional<int> Kind1, Kind2, Level;
    std::string CountDate;  // YYYYMMDD, inclusive
};

class CReportData {
public:
    explicit CReportData(CDatabase* db) : q_(db) {}

    std::optional<ReportPerson> Person(const std::string& userId);
    // Karte: the last ten results of the test, oldest first, labels yy/mm/dd.
    std::vector<ChartPoint> LastTenWriteTests(const std::string& userId, const std::string& testId);
    // Progress report: the latest ten totals up to the count date, newest first.
    std::vector<ChartPoint> WriteTestTotalsUpTo(const std::string& userId,
                                                const std::string& testId,
                                                const std::string& countDate);
    std::vector<std::string> WriteTestCommentsUpTo(const std::string& userId,
                                                   const std::string& countDate, int rows);
    // The latest result of the dementia test (mark, YYYYMMDD), none when never taken.
    std::optional<std::pair<std::string, std::string>> LatestWriteTest(const std::string& userId);

    std::vector<RehaEntry> RehaHistory(const std::string& userId, const std::string& from,
                                       const std::string& to);
    std::vector<GuidedTrainingLine> GuidedTrainings(const std::string& userId,
                                                    const std::string& groupHistoryNo);
    std::optional<std::string> GuidedComment(const std::string& userId,
                                             const std::string& groupHistoryNo);
    std::optional<WriteTestEntry> WriteTest(const std::string& userId, const std::string& no);
    // The same for every entry of a range at once, by GroupHistoryNo and No.
    struct RehaDetails {
        std::map<std::string, std::vector<GuidedTrainingLine>> Trainings;
        std::map<std::string, std::string> Comments;
        // Sessions cut short (the client ended before 指導終了), by GroupHistoryNo.
        std::set<std::string> CutShort;
        std::map<std::string, WriteTestEntry> Tests;
    };
    RehaDetails RehaHistoryDetails(const std::string& userId, const std::string& from,
                                   const std::string& to);

    std::string MenuGroupId(const std::string& userId);  // "" without an own menu
    std::vector<MenuItem> MenuItems(const std::string& groupId);

    // Administrators and trainers not deleted: UserID and "family given".
    std::vector<std::pair<int, std::string>> StaffList();

    std::vector<ChartPoint> DailyBestScores(const ChartFilter& f, const std::string& start);
    std::vector<ChartPoint> DailyBestTimes(const ChartFilter& f, const std::string& start);
    std::optional<double> MonthAverageScore(const ChartFilter& f, const std::string& yearMonth);
    std::optional<double> MonthAverageTime(const ChartFilter& f, const std::string& yearMonth);

private:
    void Run(const std::string& sql, std::vector<std::optional<std::string>> params);
    std::string Where(const ChartFilter& f, std::vector<std::optional<std::string>>& p) const;
    CQuery q_;
};

}  // namespace manager
