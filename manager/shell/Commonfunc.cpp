#include "manager/shell/Commonfunc.h"

#include "platform/Clock.h"
#include "platform/Password.h"

namespace manager {

CCommonFunc gCommonFunc;

namespace {

// The kana rows of the person list: the characters a reading may begin with.
// A half-width voiced form begins with its plain half-width letter, which the
// row holds already.
const char* const kKanaRows[11] = {
    "",
    "あいうえおアイウエオｱｲｳｴｵ",
    "かきくけこカキクケコがぎぐげごガギグゲゴｶｷｸｹｺ",
    "さしすせそサシスセソざじずぜぞザジズゼゾｻｼｽｾｿ",
    "たちつてとタチツテトだぢづでどダヂヅデドﾀﾁﾂﾃﾄ",
    "なにぬねのナニヌネノﾅﾆﾇﾈﾉ",
    "はひふへほハヒフヘホばびぶべぼバビブベボぱぴぷぺぽパピプペポﾊﾋﾌﾍﾎ",
    "まみむめもマミムメモﾏﾐﾑﾒﾓ",
    "やゆよヤユヨﾔﾕﾖ",
    "らりるれろラリルレロﾗﾘﾙﾚﾛ",
    "わをんワヲンﾜｦﾝ",
};

std::vector<std::string> SplitChars(const std::string& utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string CCommonFunc::ReadFirst(const std::string& sql,
                                   std::vector<std::optional<std::string>> params,
                                   const char* field) {
    query_.Close();
    query_.SQL = sql;
    query_.SetParams(std::move(params));
    query_.Open();
    std::string v = query_.IsEmpty() ? std::string() : query_.FieldByName(field).AsString();
    return v;
}

void CCommonFunc::Exec(const std::string& sql, std::vector<std::optional<std::string>> params) {
    query_.Close();
    query_.SQL = sql;
    query_.SetParams(std::move(params));
    query_.ExecSQL();
}

std::string CCommonFunc::GetServerDateTime() {
    query_.Close();
    query_.SQL =
        "SELECT to_char(now(), 'YYYYMMDD') AS NowDate, to_char(now(), 'HH24MISS') AS NowTime";
    query_.Params.clear();
    query_.Open();
    return query_.FieldByName("NowDate").AsString() + query_.FieldByName("NowTime").AsString();
}

std::string CCommonFunc::GetNextUserID() {
    return ReadFirst("SELECT COALESCE(MAX(UserID), 0) + 1 AS ID FROM mst_User", {}, "ID");
}

bool CCommonFunc::HasFingerPrint(const std::string& userId) {
    return ReadFirst(
               "SELECT COUNT(*) AS Cnt FROM mst_FingerPrint WHERE UserID = CAST(? AS integer)",
               {userId}, "Cnt") != "0";
}

std::string CCommonFunc::GetNextTrainingGroupID() {
    return ReadFirst("SELECT COALESCE(MAX(TrainingGroupID), 0) + 1 AS ID FROM mst_TrainingGroup",
                     {}, "ID");
}

std::string CCommonFunc::GetNextTrainingGroupSortNo(const std::string& attribute) {
    return ReadFirst(
        "SELECT COALESCE(MAX(SortNo), 0) + 1 AS ID FROM mst_TrainingGroup "
        "WHERE TrainingAttribute = CAST(? AS integer) AND Deleted = false",
        {attribute}, "ID");
}

std::string CCommonFunc::GetNextWriteTestNo() {
    return ReadFirst("SELECT COALESCE(MAX(No), 0) + 1 AS ID FROM tbl_WriteTestHistory", {}, "ID");
}

void CCommonFunc::InsertUser(const std::string& userId, const std::string& loginId,
                             const std::string& passwd, const std::string& institutionId,
                             const std::string& familyNameKana, const std::string& nameKana,
                             const std::string& familyName, const std::string& name,
                             const std::string& birthday, const std::string& sex,
                             const std::string& schoolEducation, const std::string& adminFlg,
                             const std::string& trainerFlg, const std::string& dominantHand,
                             const std::string& textFontSize, const std::string& photoFile) {
    std::string stored = passwd.empty() || platform::IsPasswordHash(passwd)
                             ? passwd
                             : platform::HashPassword(passwd);
    Exec(
        "INSERT INTO mst_User (UserID, LoginID, Passwd, CardID, InstitutionID, FamilyNameKana, "
        "NameKana, "
        "FamilyName, Name, Birthday, Sex, SchoolEducation, ZipCode, PrefectureCD, Address1, "
        "Address2, Tel1, "
        "Tel1Note, Tel2, Tel2Note, AdminFlg, TrainerFlg, DominantHand, TextFontSize, PhotoFile, "
        "Deleted) "
        "VALUES (CAST(? AS integer), ?, ?, '', CAST(? AS integer), ?, ?, ?, ?, ?, CAST(? AS "
        "integer), "
        "CAST(? AS integer), '', 0, '', '', '', '', '', '', CAST(? AS boolean), CAST(? AS "
        "boolean), "
        "CAST(? AS integer), CAST(? AS integer), ?, false)",
        {userId, loginId, stored, institutionId, familyNameKana, nameKana, familyName, name,
         birthday, sex, schoolEducation, adminFlg, trainerFlg, dominantHand, textFontSize,
         photoFile});
    // A new id is above every person's; rows still under it were left by a
    // deletion of an older version and belong to nobody.
    Exec("DELETE FROM mst_UserStatus WHERE UserID = CAST(? AS integer)", {userId});
    Exec("DELETE FROM mst_FingerPrint WHERE UserID = CAST(? AS integer)", {userId});
    Exec("INSERT INTO mst_UserStatus (UserID) VALUES (CAST(? AS integer))", {userId});
}

void CCommonFunc::InsertFingerPrint(const std::string& userId, const std::string& hexTemplate) {
    Exec(
        "INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (CAST(? AS integer), 1, "
        "?)",
        {userId, hexTemplate});
}

void CCommonFunc::DeleteFingerPrint(const std::string& userId) {
    Exec("DELETE FROM mst_FingerPrint WHERE UserID = CAST(? AS integer)", {userId});
}

void CCommonFunc::InsertTrainingGroup(const std::string& groupId, const std::string& sortNo,
                                      const std::string& name, const std::string& note,
                                      const std::string& attribute, const std::string& used) {
    Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, "
        "Deleted) VALUES (CAST(? AS integer), CAST(? AS integer), ?, '', ?, CAST(? AS integer), "
        "CAST(? AS boolean), false)",
        {groupId, sortNo, name, note, attribute, used});
}

void CCommonFunc::DeleteTrainingGroup(const std::string& groupId) {
    Exec("UPDATE mst_TrainingGroup SET Deleted = true WHERE TrainingGroupID = CAST(? AS integer)",
         {groupId});
}

void CCommonFunc::InsertTrainingGroupDetail(
    const std::string& groupId, const std::string& detailNo, const std::string& trainingId,
    const std::string& kind1, const std::string& kind2, const std::string& level,
    const std::string& speed, const std::string& count, const std::string& loopCondition,
    const std::string& loop, const std::string& levelupLevel, const std::string& levelupSpeed) {
    Exec(
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, Kind2, "
        "Level, "
        "Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES (CAST(? AS "
        "integer), "
        "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
        "integer), "
        "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS "
        "integer), "
        "CAST(? AS integer))",
        {groupId, detailNo, trainingId, kind1, kind2, level, speed, count, loopCondition, loop,
         levelupLevel, levelupSpeed});
}

void CCommonFunc::SetPatientTrainingGroup(const std::string& patientUserId,
                                          const std::string& groupId) {
    std::string found = ReadFirst(
        "SELECT COUNT(*) AS Cnt FROM mst_Patient WHERE PatientUserID = CAST(? AS integer)",
        {patientUserId}, "Cnt");
    if (found == "0")
        Exec(
            "INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (CAST(? AS integer), "
            "CAST(? AS integer))",
            {patientUserId, groupId});
    else
        Exec(
            "UPDATE mst_Patient SET TrainingGroupID = CAST(? AS integer) WHERE PatientUserID = "
            "CAST(? AS integer)",
            {groupId, patientUserId});
}

void CCommonFunc::DeletePatient(const std::string& patientUserId) {
    Exec("DELETE FROM mst_Patient WHERE PatientUserID = CAST(? AS integer)", {patientUserId});
}

void CCommonFunc::InsertWriteTestHistory(
    const std::string& userId, const std::string& writeTestDate, const std::string& no,
    const std::string& writeTestId, const std::string& institutionId, const std::string& resultMark,
    const std::string& trainerUserId, const std::string& comment) {
    Exec(
        "INSERT INTO tbl_WriteTestHistory (UserID, WriteTestDate, No, WriteTestID, InstitutionID, "
        "ResultMark, "
        "TrainerUserID, Comment) VALUES (CAST(? AS integer), ?, CAST(? AS integer), CAST(? AS "
        "integer), "
        "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), ?)",
        {userId, writeTestDate, no, writeTestId, institutionId, resultMark, trainerUserId,
         comment});
}

std::string CodeNameSql(const std::string& listName, const std::string& code) {
    return "CASE WHEN " + listName + " IS NOT NULL THEN " + listName + " WHEN " + code +
           " = 0 THEN NULL ELSE " + code + " || '（登録値）' END";
}

UserListSql CCommonFunc::BuildUserListSql() {
    // Passwd is not listed: nothing shows a stored password.
    UserListSql s;
    s.Select =
        "SELECT a.UserID, a.LoginID, a.CardID, a.InstitutionID, a.FamilyNameKana, a.NameKana, "
        "COALESCE(a.FamilyNameKana, '') || '　' || COALESCE(a.NameKana, '') AS FullNameKana, "
        "a.FamilyName, a.Name, "
        "a.FamilyName || '　' || a.Name AS FullName, a.Birthday, a.Sex, a.SchoolEducation, "
        "a.ZipCode, "
        "a.PrefectureCD, a.Address1, a.Address2, a.Tel1, a.Tel1Note, a.Tel2, a.Tel2Note, "
        "a.AdminFlg, "
        "a.TrainerFlg, a.DominantHand, a.TextFontSize, a.Deleted, "
        "CASE WHEN a.AdminFlg THEN '○' ELSE '' END AS AdminFlgName, "
        "CASE WHEN a.TrainerFlg THEN '○' ELSE '' END AS TrainerFlgName, " +
        // A code outside its list (another program's, an older installation's) keeps the row
        // in the list and shows the stored value.
        CodeNameSql("b.Name", "a.InstitutionID") + " AS InstitutionName, " +
        CodeNameSql("c.Name", "a.Sex") + " AS SexName, " +
        CodeNameSql("d.Name", "a.SchoolEducation") + " AS SchoolEducationName, " +
        CodeNameSql("e.Name", "a.PrefectureCD") + " AS PrefectureName, " +
        CodeNameSql("f.Name", "a.DominantHand") + " AS DominantHandName";
    s.FromWhere =
        " FROM mst_User a"
        " LEFT OUTER JOIN mst_Institution b ON a.InstitutionID = b.InstitutionID"
        " LEFT OUTER JOIN mst_CdName c ON c.CodeGroup = 'SEX' AND a.Sex = c.Code"
        " LEFT OUTER JOIN mst_CdName d ON d.CodeGroup = 'SCHOOL_EDUCATION' AND a.SchoolEducation = "
        "d.Code"
        " LEFT OUTER JOIN mst_CdName e ON e.CodeGroup = 'PREFECTURE_ID' AND a.PrefectureCD = e.Code"
        " LEFT OUTER JOIN mst_CdName f ON f.CodeGroup = 'DOMINANT_HAND' AND a.DominantHand = f.Code"
        " WHERE a.Deleted = false";
    s.Order = " ORDER BY a.FamilyNameKana, a.NameKana";
    return s;
}

SqlCondition CCommonFunc::BuildKanaRowFilter(const std::string& alias, int row) {
    SqlCondition c;
    if (row < 1 || row > 11) return c;
    const std::string col = (alias.empty() ? std::string() : alias + ".") + "FamilyNameKana";
    auto inList = [&](int from, int to) {
        std::string marks;
        for (int r = from; r <= to; ++r)
            for (auto& ch : SplitChars(kKanaRows[r])) {
                marks += marks.empty() ? "?" : ", ?";
                c.Params.push_back(ch);
            }
        return "substr(" + col + ", 1, 1) IN (" + marks + ")";
    };
    if (row <= 10)
        c.Sql = " AND " + inList(row, row);
    else
        c.Sql = " AND " + col + " IS NOT NULL AND NOT " + inList(1, 10);
    return c;
}

TrainingHistorySql CCommonFunc::BuildTrainingHistorySql(const std::string& userId,
                                                        const std::string& groupHistoryNo) {
    TrainingHistorySql s;
    s.Select =
        // A text another program stored that is no date is shown as stored, never read as one.
        "SELECT COALESCE(" + SlashDaySql("a.TrainingDate") +
        ", a.TrainingDate) AS TrainingDate, "
        "a.TrainingID, " +
        // A run of a training no row names is listed under its stored number, with what it
        // stored.
        CodeNameSql("b.TrainingName", "a.TrainingID") +
        " AS TrainingName, a.TrainingSecond || '秒' AS TrainingSecond, "
        "CAST(FLOOR(a.ResultMark) AS integer) AS ResultMark, "
        "ROUND(a.ResultTime / 1000.0, 1) || '秒' AS ResultTime, "
        "COALESCE(b.CountFlg, true) AS CountFlg, COALESCE(b.ResultMarkFlg, true) AS "
        "ResultMarkFlg, COALESCE(b.ResultTimeFlg, true) AS ResultTimeFlg, "
        "COALESCE(c.Name, '') AS Kind1Name, COALESCE(c.Name2, '') AS Kind1Name2, "
        "COALESCE(d.Name, '') AS Kind2Name, COALESCE(d.Name2, '') AS Kind2Name2, "
        "COALESCE(e.Name, '') AS LevelName, COALESCE(e.Name2, '') AS LevelName2, "
        "COALESCE(f.Name, '') AS SpeedName, COALESCE(f.Name2, '') AS SpeedName2, "
        "COALESCE(g.Name || '問', '') AS CountName, COALESCE(g.Name2 || '問', '') AS CountName2, "
        "a.Count || '問' AS CountName3";
    s.FromOrder =
        " FROM tbl_TrainingHistory a"
        " LEFT OUTER JOIN mst_Training b ON a.TrainingID = b.TrainingID"
        " LEFT OUTER JOIN mst_TrainingPara c ON c.TrainingID = a.TrainingID AND c.ParaAttribute = "
        "1 AND c.No = a.Kind1"
        " LEFT OUTER JOIN mst_TrainingPara d ON d.TrainingID = a.TrainingID AND d.ParaAttribute = "
        "2 AND d.No = a.Kind2"
        " LEFT OUTER JOIN mst_TrainingPara e ON e.TrainingID = a.TrainingID AND e.ParaAttribute = "
        "3 AND e.No = a.Level"
        " LEFT OUTER JOIN mst_TrainingPara f ON f.TrainingID = a.TrainingID AND f.ParaAttribute = "
        "4 AND f.No = a.Speed"
        " LEFT OUTER JOIN mst_TrainingPara g ON g.TrainingID = a.TrainingID AND g.ParaAttribute = "
        "5 AND g.No = a.Count"
        " WHERE a.UserID = CAST(? AS integer) AND a.GroupHistoryNo = CAST(? AS integer)"
        " ORDER BY a.TrainingDate, a.TrainingTime";
    s.Params = {userId, groupHistoryNo};
    return s;
}

QString CCommonFunc::AgeText(const std::string& b) {
    if (b.size() != 8 || b.find_first_not_of("0123456789") != std::string::npos) return QString();
    const int age =
        CalcAge(std::stoi(b.substr(0, 4)), std::stoi(b.substr(4, 2)), std::stoi(b.substr(6, 2)));
    if (age >= 0 && age <= 122) return QString::number(age);
    return QStringLiteral("%1（要確認）").arg(age);
}

int CCommonFunc::CalcAge(int year, int month, int day) {
    const QDate today = platform::LocalNow().date();
    int y = today.year(), m = today.month();
    if (today.day() < day) --m;
    if (m < month) --y;
    return y - year;
}

// One JPEG file, walked marker by marker: its start, segments, coded data
// and its end, the last two bytes. A GIF, or bytes after the picture, fail.
bool CCommonFunc::IsWholeJpeg(const std::vector<uint8_t>& b) {
    const size_t n = b.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t i = 2;
    bool frame = false, scan = false;
    while (i < n) {
        if (b[i] != 0xFF) return false;
        while (i < n && b[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) return false;
        const uint8_t m = b[i++];
        if (m == 0xD9) return frame && scan && i == n;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (m == 0xD8 || m == 0x00 || i + 2 > n) return false;
        const size_t len = size_t(b[i]) << 8 | b[i + 1];
        if (len < 2 || i + len > n) return false;
        i += len;
        if ((m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) frame = true;
        if (m == 0xDA) {
            scan = true;
            // Coded data up to the next marker: FF 00 is a coded FF, FF D0-D7 a restart.
            while (i + 1 < n &&
                   !(b[i] == 0xFF && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7)))
                ++i;
            if (i + 1 >= n) return false;
        }
    }
    return false;
}

bool CCommonFunc::IsStoredDate(const std::string& s) {
    if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(4, 2)),
              d = std::stoi(s.substr(6, 2));
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string CCommonFunc::RealDaySql(const std::string& c) {
    // CASE keeps the order: the digits are read as numbers only once they are eight digits.
    const std::string y = "substr(" + c + ", 1, 4)::int", m = "substr(" + c + ", 5, 2)::int",
                      d = "substr(" + c + ", 7, 2)::int";
    return "(CASE WHEN " + c + " IS NULL OR " + c + " !~ '^[0-9]{8}$' THEN false ELSE " + y +
           " >= 1 AND " + m + " BETWEEN 1 AND 12 AND " + d + " BETWEEN 1 AND CASE " + m +
           " WHEN 2 THEN CASE WHEN (" + y + " % 4 = 0 AND " + y + " % 100 <> 0) OR " + y +
           " % 400 = 0 THEN 29 ELSE 28 END WHEN 4 THEN 30 WHEN 6 THEN 30 WHEN 9 THEN 30 WHEN 11 "
           "THEN 30 ELSE 31 END END)";
}

std::string CCommonFunc::SlashDaySql(const std::string& c, bool shortYear) {
    return "CASE WHEN " + RealDaySql(c) + " THEN substr(" + c + ", " +
           (shortYear ? "3, 2" : "1, 4") + ") || '/' || substr(" + c + ", 5, 2) || '/' || substr(" +
           c + ", 7, 2) END";
}

bool CCommonFunc::IsStoredTime(const std::string& s) {
    if (s.size() != 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stoi(s.substr(0, 2)) <= 23 && std::stoi(s.substr(2, 2)) <= 59 &&
           std::stoi(s.substr(4, 2)) <= 59;
}

}  // namespace manager
