/*
 * Reads what the reports print: the person, training sessions, written tests, the training menu,
 * staff and chart points. The methods build a statement, send it through Run with its values, and
 * copy the rows into plain values before they return. They share the one query q_, so a second Run
 * ends the first result. The chart reads on trainings take their condition from Where, and lists
 * of chart points are made by Points.
 */
#include "manager/reports/Reportdata.h"

#include <stdexcept>

#include "manager/people/Historytext.h"
#include "manager/shell/Commonfunc.h"

namespace manager {

// Closes the last result first, since q_ is reused; whatever is still needed from it must be
// copied out before. The params go in the order of the ? marks in sql, so a value used twice is
// passed twice.
void CReportData::Run(const std::string& sql, std::vector<std::optional<std::string>> params) {
    q_.Close();
    q_.SQL = sql;
    q_.SetParams(std::move(params));
    q_.Open();
}

std::optional<ReportPerson> CReportData::Person(const std::string& userId) {
    const UserListSql s = CCommonFunc::BuildUserListSql();
    // The added text begins with AND, so FromWhere has to end inside a WHERE clause.
    Run(s.Select + s.FromWhere + " AND a.UserID = CAST(? AS integer)", {userId});
    if (q_.IsEmpty()) return std::nullopt;
    ReportPerson p;
    p.Birthday = q_.FieldByName("Birthday").AsString();
    p.SexName = q_.FieldByName("SexName").AsString();
    p.FullNameKana = q_.FieldByName("FullNameKana").AsString();
    p.FullName = q_.FieldByName("FullName").AsString();
    p.InstitutionName = q_.FieldByName("InstitutionName").AsString();
    p.DominantHandName = q_.FieldByName("DominantHandName").AsString();
    p.SchoolEducationName = q_.FieldByName("SchoolEducationName").AsString();
    return p;
}

namespace {
// Keeps the order of the rows; label and value are column names of the result. Rows left out leave
// no gap, so positions in the list are not row numbers.
std::vector<ChartPoint> Points(CQuery& q, const char* label, const char* value) {
    std::vector<ChartPoint> v;
    // A value not known (NULL) is not drawn as 0.
    for (q.First(); !q.Eof(); q.Next())
        if (!q.FieldByName(value).IsNull())
            v.push_back({q.FieldByName(label).AsString(), q.FieldByName(value).AsFloat()});
    return v;
}
}  // namespace

std::vector<ChartPoint> CReportData::LastTenWriteTests(const std::string& userId,
                                                       const std::string& testId) {
    // The count sets the offset of the second statement, which then gives the newest ten, oldest
    // of them first: 13 tests give offset 3 and rows 4 to 13, 7 tests give offset 0. A test
    // without a mark counts among the ten before Points drops it.
    Run("SELECT COUNT(*) AS Cnt FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) AND "
        "WriteTestID = CAST(? AS integer)",
        {userId, testId});
    const long long n = q_.FieldByName("Cnt").AsInt64();
    // The sort names the table because the shown date has the same alias, and a bare WriteTestDate
    // in ORDER BY would mean that text. No settles the order within a day.
    Run("SELECT " + GraphDateSql("WriteTestDate") +
            " AS WriteTestDate, "
            "WriteTestID, No, ResultMark FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS "
            "integer) "
            "AND WriteTestID = CAST(? AS integer) ORDER BY tbl_WriteTestHistory.WriteTestDate, No "
            "OFFSET CAST(? AS bigint) LIMIT 10",
        {userId, testId, std::to_string(n > 10 ? n - 10 : 0)});
    return Points(q_, "WriteTestDate", "ResultMark");
}

std::vector<ChartPoint> CReportData::WriteTestTotalsUpTo(const std::string& userId,
                                                         const std::string& testId,
                                                         const std::string& countDate) {
    // Newest first, the reverse of LastTenWriteTests, with tests on countDate itself included.
    // Tests without a mark use up places of the limit here too.
    Run("SELECT " + GraphDateSql("WriteTestDate") +
            " AS DispDate, "
            "WriteTestID, No, ResultMark FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS "
            "integer) "
            "AND WriteTestID = CAST(? AS integer) AND WriteTestDate <= ? "
            "ORDER BY tbl_WriteTestHistory.WriteTestDate DESC, No DESC LIMIT 10",
        {userId, testId, countDate});
    return Points(q_, "DispDate", "ResultMark");
}

std::vector<std::string> CReportData::WriteTestCommentsUpTo(const std::string& userId,
                                                            const std::string& countDate,
                                                            int rows) {
    // Takes test 1 alone, newest first. A test without a comment still takes a place, while
    // WriteTestTotalsUpTo leaves out tests without a mark, so the two lists need not match by
    // position.
    Run("SELECT Comment FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) AND "
        "WriteTestID = 1 AND WriteTestDate <= ? ORDER BY WriteTestDate DESC, No DESC "
        "LIMIT CAST(? AS integer)",
        {userId, countDate, std::to_string(rows)});
    std::vector<std::string> v;
    for (q_.First(); !q_.Eof(); q_.Next()) v.push_back(q_.FieldByName("Comment").AsString());
    return v;
}

std::optional<std::pair<std::string, std::string>> CReportData::LatestWriteTest(
    const std::string& userId) {
    // The subquery finds the last day with a test 1, and No DESC puts that day's highest number on
    // the first row, the one read. Without such a test MAX is NULL, the comparison matches nothing
    // and the result is empty.
    Run("SELECT ResultMark, WriteTestDate FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS "
        "integer) AND WriteTestID = 1 AND WriteTestDate = (SELECT MAX(WriteTestDate) FROM "
        "tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) AND WriteTestID = 1) "
        "ORDER BY No DESC",
        {userId, userId});
    if (q_.IsEmpty()) return std::nullopt;
    return std::make_pair(q_.FieldByName("ResultMark").AsString(),
                          q_.FieldByName("WriteTestDate").AsString());
}

std::vector<RehaEntry> CReportData::RehaHistory(const std::string& userId, const std::string& from,
                                                const std::string& to) {
    // Joins training sessions and written tests into one list, oldest first. HistNo tells them
    // apart: session 5 gives "5,0", written test 7 gives "0,7". A written test has the time
    // '000000', which puts it ahead of that day's later sessions, and an empty duration; 125
    // seconds of training read "2 分 5 秒". The outer joins keep entries whose trainer has no user
    // row. Each half needs user, from and to, hence six values.
    Run("SELECT * FROM ("
        "SELECT a.TrainingDate AS SortDate, a.TrainingDate, a.TrainingTime, (a.TrainingSecond / "
        "60) || ' 分 ' || (a.TrainingSecond % 60) || ' 秒' "
        "AS TrainingMin, COALESCE(b.FamilyName || '　' || b.Name, '') AS TrainerFullName, "
        "a.GroupHistoryNo || ',0' AS HistNo "
        "FROM tbl_TrainingGroupHistory a LEFT OUTER JOIN mst_User b ON a.TrainerUserID = "
        "b.UserID WHERE a.UserID = CAST(? AS integer) AND " +
            DateRangeSql("a.TrainingDate") +
            " UNION ALL "
            "SELECT a.WriteTestDate, a.WriteTestDate, "
            "'000000', '', COALESCE(b.FamilyName || '　' || b.Name, ''), '0,' || a.No "
            "FROM tbl_WriteTestHistory a LEFT OUTER JOIN mst_User b ON a.TrainerUserID = b.UserID "
            "WHERE a.UserID = CAST(? AS integer) AND " +
            DateRangeSql("a.WriteTestDate") + ") h ORDER BY SortDate, TrainingTime",
        {userId, from, to, userId, from, to});
    std::vector<RehaEntry> v;
    for (q_.First(); !q_.Eof(); q_.Next())
        v.push_back(
            {ShownDate(q_.FieldByName("TrainingDate").AsString()),
             q_.FieldByName("TrainingTime").AsString(), q_.FieldByName("TrainingMin").AsString(),
             q_.FieldByName("TrainerFullName").AsString(), q_.FieldByName("HistNo").AsString()});
    return v;
}

namespace {
// A written test's name, or the stored number as the screens show it when no row names it.
std::string WriteTestNameSql() {
    return "COALESCE(" + CodeNameSql("b.WriteTestName", "a.WriteTestID") + ", '') AS WriteTestName";
}

GuidedTrainingLine LineOf(const CQuery& q) {
    GuidedTrainingLine l;
    l.TrainingName = q.FieldByName("TrainingName").AsString();
    l.Kind1Name = q.FieldByName("Kind1Name").AsString();
    l.Kind2Name = q.FieldByName("Kind2Name").AsString();
    l.LevelName = q.FieldByName("LevelName").AsString();
    l.SpeedName = q.FieldByName("SpeedName").AsString();
    l.CountName = q.FieldByName("CountName").AsString();
    l.CountName3 = q.FieldByName("CountName3").AsString();
    l.ResultMark = q.FieldByName("ResultMark").AsString();
    l.ResultTime = q.FieldByName("ResultTime").AsString();
    l.CountFlg = q.FieldByName("CountFlg").AsBoolean();
    l.ResultMarkFlg = q.FieldByName("ResultMarkFlg").AsBoolean();
    l.ResultTimeFlg = q.FieldByName("ResultTimeFlg").AsBoolean();
    return l;
}
}  // namespace

// Gathers the details of the whole range, keyed by the numbers RehaHistory puts in HistNo: session
// numbers for Trainings, Comments and CutShort, No for Tests. A session without training rows has
// no entry in Trainings.
CReportData::RehaDetails CReportData::RehaHistoryDetails(const std::string& userId,
                                                         const std::string& from,
                                                         const std::string& to) {
    RehaDetails d;
    // Three statements for the whole range instead of two for every entry.
    const TrainingHistorySql s = CCommonFunc::BuildTrainingHistorySql(userId, "0");
    // The single-session statement is reused with its condition on one session swapped for a
    // subquery on the range, so s.Params no longer fits and is not used.
    std::string fromOrder = s.FromOrder;
    const std::string one = "a.GroupHistoryNo = CAST(? AS integer)";
    const size_t at = fromOrder.find(one);
    // If the wording from BuildTrainingHistorySql changes, this stops the report rather than
    // running a statement that no longer takes these values.
    if (at == std::string::npos) throw std::logic_error("trainings statement changed");
    fromOrder.replace(at, one.size(),
                      "a.GroupHistoryNo IN (SELECT GroupHistoryNo FROM tbl_TrainingGroupHistory "
                      "WHERE UserID = CAST(? AS integer) AND " +
                          DateRangeSql("TrainingDate") + ")");
    // The values rely on the user's ? standing ahead of the session condition: the first is for
    // it, the other three for the subquery. GroupNo tells which session a row belongs to.
    Run(s.Select + ", a.GroupHistoryNo AS GroupNo" + fromOrder, {userId, userId, from, to});
    for (q_.First(); !q_.Eof(); q_.Next())
        d.Trainings[q_.FieldByName("GroupNo").AsString()].push_back(LineOf(q_));
    // NULL does not meet IS FALSE, so a session with no value in Completed is not counted as cut
    // short.
    Run("SELECT GroupHistoryNo, Comment, CASE WHEN Completed IS FALSE THEN 1 ELSE 0 END AS "
        "CutShort FROM "
        "tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer) AND " +
            DateRangeSql("TrainingDate"),
        {userId, from, to});
    for (q_.First(); !q_.Eof(); q_.Next()) {
        const std::string no = q_.FieldByName("GroupHistoryNo").AsString();
        d.Comments[no] = q_.FieldByName("Comment").AsString();
        if (q_.FieldByName("CutShort").AsInteger() == 1) d.CutShort.insert(no);
    }
    // A result of a test no row names prints its mark and comment under the stored number.
    Run("SELECT a.No, a.ResultMark, a.Comment, " + WriteTestNameSql() +
            " FROM tbl_WriteTestHistory a LEFT OUTER JOIN mst_WriteTest b ON a.WriteTestID = "
            "b.WriteTestID WHERE a.UserID = CAST(? AS integer) AND " +
            DateRangeSql("a.WriteTestDate"),
        {userId, from, to});
    for (q_.First(); !q_.Eof(); q_.Next())
        d.Tests[q_.FieldByName("No").AsString()] = {q_.FieldByName("WriteTestName").AsString(),
                                                    q_.FieldByName("ResultMark").AsString(),
                                                    q_.FieldByName("Comment").AsString()};
    return d;
}

std::vector<GuidedTrainingLine> CReportData::GuidedTrainings(const std::string& userId,
                                                             const std::string& groupHistoryNo) {
    // Here the statement runs as built, with its own params copied into the optional type Run
    // takes.
    const TrainingHistorySql s = CCommonFunc::BuildTrainingHistorySql(userId, groupHistoryNo);
    std::vector<std::optional<std::string>> p(s.Params.begin(), s.Params.end());
    Run(s.Select + s.FromOrder, p);
    std::vector<GuidedTrainingLine> v;
    for (q_.First(); !q_.Eof(); q_.Next()) {
        GuidedTrainingLine l;
        l.TrainingName = q_.FieldByName("TrainingName").AsString();
        l.Kind1Name = q_.FieldByName("Kind1Name").AsString();
        l.Kind2Name = q_.FieldByName("Kind2Name").AsString();
        l.LevelName = q_.FieldByName("LevelName").AsString();
        l.SpeedName = q_.FieldByName("SpeedName").AsString();
        l.CountName = q_.FieldByName("CountName").AsString();
        l.CountName3 = q_.FieldByName("CountName3").AsString();
        l.ResultMark = q_.FieldByName("ResultMark").AsString();
        l.ResultTime = q_.FieldByName("ResultTime").AsString();
        l.CountFlg = q_.FieldByName("CountFlg").AsBoolean();
        l.ResultMarkFlg = q_.FieldByName("ResultMarkFlg").AsBoolean();
        l.ResultTimeFlg = q_.FieldByName("ResultTimeFlg").AsBoolean();
        v.push_back(l);
    }
    return v;
}

std::optional<std::string> CReportData::GuidedComment(const std::string& userId,
                                                      const std::string& groupHistoryNo) {
    Run("SELECT Comment FROM tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer) AND "
        "GroupHistoryNo = CAST(? AS integer)",
        {userId, groupHistoryNo});
    // No value means there is no such session; a session with a blank comment still returns a
    // value.
    if (q_.IsEmpty()) return std::nullopt;
    return q_.FieldByName("Comment").AsString();
}

std::optional<WriteTestEntry> CReportData::WriteTest(const std::string& userId,
                                                     const std::string& no) {
    Run("SELECT a.ResultMark, a.Comment, " + WriteTestNameSql() +
            " FROM tbl_WriteTestHistory a LEFT OUTER JOIN mst_WriteTest b ON a.WriteTestID = "
            "b.WriteTestID WHERE a.UserID = CAST(? AS integer) AND a.No = CAST(? AS integer)",
        {userId, no});
    if (q_.IsEmpty()) return std::nullopt;
    return WriteTestEntry{q_.FieldByName("WriteTestName").AsString(),
                          q_.FieldByName("ResultMark").AsString(),
                          q_.FieldByName("Comment").AsString()};
}

std::string CReportData::MenuGroupId(const std::string& userId) {
    Run("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = CAST(? AS integer)",
        {userId});
    // A user without a patient row gets an empty id, which MenuItems answers with an empty list.
    return q_.IsEmpty() ? std::string() : q_.FieldByName("TrainingGroupID").AsString();
}

std::vector<MenuItem> CReportData::MenuItems(const std::string& groupId) {
    std::vector<MenuItem> v;
    // This also keeps an empty text from reaching the CAST to integer below.
    if (groupId.empty()) return v;  // no own menu: an empty table
    // An item of a training no row names prints the stored number.
    const std::string name =
        "COALESCE(" + CodeNameSql("c.TrainingName", "b.TrainingID") + ", '') AS TrainingName, ";
    // mst_TrainingPara is joined three times, for the names behind Kind1, Level and Count, told
    // apart by ParaAttribute 1, 3 and 5. The outer joins keep an item whose names are not found.
    // CountName uses the name found for Count, CountName3 the number itself: a Count of 3 named
    // "10" gives "10問" and "3問".
    Run("SELECT b.TrainingID, b.Kind1, b.Kind2, b.Level, " + name +
            "COALESCE(d.Name, '') AS Kind1Name, COALESCE(e.Name, '') AS LevelName, "
            "COALESCE(f.Name || '問', '') AS CountName, b.Count || '問' AS CountName3 "
            "FROM mst_TrainingGroup a INNER JOIN mst_TrainingGroupDetail b "
            "ON a.TrainingGroupID = b.TrainingGroupID "
            "LEFT OUTER JOIN mst_Training c ON b.TrainingID = c.TrainingID "
            "LEFT OUTER JOIN mst_TrainingPara d ON d.TrainingID = b.TrainingID "
            "AND d.ParaAttribute = 1 AND d.No = b.Kind1 "
            "LEFT OUTER JOIN mst_TrainingPara e ON e.TrainingID = b.TrainingID "
            "AND e.ParaAttribute = 3 AND e.No = b.Level "
            "LEFT OUTER JOIN mst_TrainingPara f ON f.TrainingID = b.TrainingID "
            "AND f.ParaAttribute = 5 AND f.No = b.Count "
            "WHERE a.TrainingGroupID = CAST(? AS integer) ORDER BY b.DetailNo",
        {groupId});
    for (q_.First(); !q_.Eof(); q_.Next()) {
        MenuItem m;
        m.TrainingID = q_.FieldByName("TrainingID").AsInteger();
        m.Kind1 = q_.FieldByName("Kind1").AsInteger();
        m.Kind2 = q_.FieldByName("Kind2").AsInteger();
        m.Level = q_.FieldByName("Level").AsInteger();
        m.TrainingName = q_.FieldByName("TrainingName").AsString();
        m.Kind1Name = q_.FieldByName("Kind1Name").AsString();
        m.LevelName = q_.FieldByName("LevelName").AsString();
        m.CountName = q_.FieldByName("CountName").AsString();
        m.CountName3 = q_.FieldByName("CountName3").AsString();
        v.push_back(m);
    }
    return v;
}

std::vector<std::pair<int, std::string>> CReportData::StaffList() {
    // There is no ORDER BY, so the order of the list is up to the database. Deleted = false also
    // leaves out users whose Deleted is NULL.
    Run("SELECT UserID, FamilyName, Name, AdminFlg, TrainerFlg FROM mst_User WHERE (AdminFlg OR "
        "TrainerFlg) AND Deleted = false",
        {});
    std::vector<std::pair<int, std::string>> v;
    for (q_.First(); !q_.Eof(); q_.Next())
        v.emplace_back(
            q_.FieldByName("UserID").AsInteger(),
            q_.FieldByName("FamilyName").AsString() + " " + q_.FieldByName("Name").AsString());
    return v;
}

// Builds the FROM and WHERE that the four chart reads on trainings share, and fills p to match. p
// is started afresh, so a caller adds its own value after this call and its own condition after
// the returned text.
std::string CReportData::Where(const ChartFilter& f,
                               std::vector<std::optional<std::string>>& p) const {
    std::string w =
        " FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer) AND TrainingID = CAST(? AS "
        "integer)";
    p = {f.UserId, f.TrainingId};
    // An unset filter adds neither text nor value, which keeps the ? marks and p in step: Kind1 2
    // and Level 3 without Kind2 give user, training, "2", "3", CountDate. col goes into the text
    // unbound, so it must stay a fixed column name.
    auto add = [&](const char* col, const std::optional<int>& v) {
        if (!v) return;
        w += std::string(" AND ") + col + " = CAST(? AS integer)";
        p.push_back(std::to_string(*v));
    };
    add("Kind1", f.Kind1);
    add("Kind2", f.Kind2);
    add("Level", f.Level);
    w += " AND TrainingDate <= ?";
    p.push_back(f.CountDate);
    return w;
}

std::vector<ChartPoint> CReportData::DailyBestScores(const ChartFilter& f,
                                                     const std::string& start) {
    std::vector<std::optional<std::string>> p;
    const std::string w = Where(f, p);
    p.push_back(start);
    // One point per day trained, newest first, from start to CountDate, both included. The best
    // mark is cut to a whole number, 87.6 to 87. A day with no marks has a NULL maximum, which
    // Points drops.
    Run("SELECT " + GraphDateSql("TrainingDate") +
            " AS DispDate, "
            "CAST(FLOOR(MAX(ResultMark)) AS integer) AS MaxResult" +
            w + " AND TrainingDate >= ? GROUP BY TrainingDate ORDER BY TrainingDate DESC",
        p);
    return Points(q_, "DispDate", "MaxResult");
}

std::vector<ChartPoint> CReportData::DailyBestTimes(const ChartFilter& f,
                                                    const std::string& start) {
    std::vector<std::optional<std::string>> p;
    const std::string w = Where(f, p);
    p.push_back(start);
    // The best time is the shortest. Dividing by 1000.0 rather than 1000 keeps the fraction for
    // ROUND, so 12340 gives 12.3.
    Run("SELECT " + GraphDateSql("TrainingDate") +
            " AS DispDate, "
            "MIN(ROUND(ResultTime / 1000.0, 1)) AS MIN" +
            w + " AND TrainingDate >= ? GROUP BY TrainingDate ORDER BY TrainingDate DESC",
        p);
    return Points(q_, "DispDate", "MIN");
}

std::optional<double> CReportData::MonthAverageScore(const ChartFilter& f,
                                                     const std::string& yearMonth) {
    std::vector<std::optional<std::string>> p;
    const std::string w = Where(f, p);
    p.push_back(yearMonth);
    // yearMonth has the form FormatYearMonth writes, such as "202403". The limit from Where still
    // holds, so the month of CountDate is averaged up to that day.
    Run("SELECT substr(TrainingDate, 1, 6) AS TrainingYearMonth, "
        "CAST(FLOOR(AVG(ResultMark)) AS integer) AS AvgResultMark" +
            w + " AND substr(TrainingDate, 1, 6) = ? GROUP BY substr(TrainingDate, 1, 6)",
        p);
    // GROUP BY makes a month without trainings return no row; without it the average would come as
    // one NULL row and this test would not catch it.
    if (q_.IsEmpty()) return std::nullopt;
    return q_.FieldByName("AvgResultMark").AsFloat();
}

std::optional<double> CReportData::MonthAverageTime(const ChartFilter& f,
                                                    const std::string& yearMonth) {
    std::vector<std::optional<std::string>> p;
    const std::string w = Where(f, p);
    p.push_back(yearMonth);
    // The average is cut to a whole number, unlike the tenths in DailyBestTimes: 12300 and 13500
    // average 12900 and give 12.
    Run("SELECT substr(TrainingDate, 1, 6) AS TrainingYearMonth, "
        "CAST(FLOOR(AVG(ResultTime) / 1000.0) AS integer) AS AvgResultTime" +
            w + " AND substr(TrainingDate, 1, 6) = ? GROUP BY substr(TrainingDate, 1, 6)",
        p);
    if (q_.IsEmpty()) return std::nullopt;
    return q_.FieldByName("AvgResultTime").AsFloat();
}

}  // namespace manager
