#include "manager/exchange/Dbexchange.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <tuple>

#include "manager/people/Keyretry.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Historylock.h"

namespace manager {
namespace {

// The kind's fields as a select list, in table order, so that field i of a
// result row is value i of the record.
std::string SelectList(int kind) {
    std::string s;
    for (int i = 0; i < CUserDataExchange::FieldCount(kind); ++i)
        s += (i ? ", " : "") + CUserDataExchange::FieldName(kind, i);
    return s;
}

// A record of the kind from the current row: the column texts as the data
// access gives them (NULL as the empty value).
std::vector<std::string> RowValues(const CQuery& q, int kind) {
    std::vector<std::string> v;
    const int n = CUserDataExchange::FieldCount(kind);
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v.push_back(q.Fields(i).AsString());
    return v;
}

// A PostgreSQL array literal, bound as one parameter.
class ArrayText {
public:
    void Int(long long v) { Sep() += std::to_string(v); }
    void Real(double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Sep() += buf;
    }
    void Text(const std::string& v) {
        std::string& s = Sep();
        s += '"';
        for (char c : v) {
            if (c == '"' || c == '\\') s += '\\';
            s += c;
        }
        s += '"';
    }
    std::string Done() const { return "{" + s_ + "}"; }

private:
    std::string& Sep() {
        if (!s_.empty()) s_ += ',';
        return s_;
    }
    std::string s_;
};

constexpr int kRunColumns = 15;  // HistoryNo is checked, never stored: runs are renumbered
constexpr size_t kBatch = 10000;

// A failed call of the fetch below, as the data access reports one; a broken
// connection is dropped so that the next action opens a new one. The
// statement is freed here, before its connection can go.
[[noreturn]] void ThrowFetch(CDatabase& db, SQLHSTMT& st, const char* what) {
    std::string message = what, state;
    SQLWCHAR code[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, st, 1, code, &native, text, 1024, &len))) {
        state = QString::fromUtf16(reinterpret_cast<const char16_t*>(code), 5).toStdString();
        message += ": [" + state + "] " +
                   QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                      std::min<SQLSMALLINT>(len, 1023))
                       .toStdString();
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    st = SQL_NULL_HSTMT;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0 ||
        (SQL_SUCCEEDED(
             SQLGetConnectAttr(db.Handle(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE))
        db.MarkLost();
    throw EDatabaseError(message, state);
}

// Rows of an open cursor of the connection's transaction, fetched a block at
// a time into arrays bound per column: one statement per block and no call
// per value, which is what a history of 100,000 runs needs. Whole numbers
// and reals come as the data access formats them; texts must fit the width
// given (a longer one is an error, never cut).
class CursorBlocks {
public:
    CursorBlocks(CDatabase& db, std::string cursor, size_t textWidth)
        : db_(db), cursor_(std::move(cursor)), width_(textWidth + 1) {
        // Wide texts make smaller blocks, so a block stays within a few megabytes.
        rows_ =
            std::clamp<size_t>((size_t{4} << 20) / (width_ * sizeof(char16_t) * 4 + 64), 1, kBatch);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.Handle(), &st_)))
            throw EDatabaseError("cannot allocate a statement");
        SQLSetStmtAttr(st_, SQL_ATTR_ROW_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows_), 0);
        SQLSetStmtAttr(st_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
    }
    ~CursorBlocks() {
        if (st_) SQLFreeHandle(SQL_HANDLE_STMT, st_);
    }
    CursorBlocks(const CursorBlocks&) = delete;
    CursorBlocks& operator=(const CursorBlocks&) = delete;

    // Calls row(values) for every row left in the cursor, in its order,
    // until row returns false; false then.
    template <class Row>
    bool ForEach(Row&& row) {
        std::vector<std::string> values;
        for (;;) {
            const std::u16string sql =
                QString::fromStdString("FETCH FORWARD " + std::to_string(rows_) + " FROM " +
                                       cursor_)
                    .toStdU16String();
            SQLRETURN rc =
                SQLExecDirectW(st_, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(sql.data())),
                               static_cast<SQLINTEGER>(sql.size()));
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) ThrowFetch(db_, st_, "cannot fetch");
            if (columns_.empty()) Bind();
            size_t got = 0;
            for (;;) {
                rc = SQLFetchScroll(st_, SQL_FETCH_NEXT, 0);
                if (rc == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(rc)) ThrowFetch(db_, st_, "cannot fetch a row");
                got += fetched_;
                for (SQLULEN r = 0; r < fetched_; ++r) {
                    values.resize(columns_.size());
                    for (size_t c = 0; c < columns_.size(); ++c) Value(columns_[c], r, values[c]);
                    if (!row(values)) {
                        SQLFreeStmt(st_, SQL_CLOSE);
                        return false;
                    }
                }
            }
            SQLFreeStmt(st_, SQL_CLOSE);
            if (got < rows_) return true;
        }
    }

private:
    enum class Kind { Whole, Real, Text };
    struct Column {
        Kind kind = Kind::Text;
        std::vector<SQLBIGINT> whole;
        std::vector<double> real;
        std::vector<char16_t> text;
        std::vector<SQLLEN> ind;
    };

    void Bind() {
        SQLSMALLINT n = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(st_, &n)))
            ThrowFetch(db_, st_, "cannot read the result");
        columns_.resize(static_cast<size_t>(n));
        for (SQLUSMALLINT c = 1; c <= n; ++c) {
            Column& col = columns_[c - 1u];
            SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLen = 0;
            SQLULEN size = 0;
            SQLWCHAR name[64];
            if (!SQL_SUCCEEDED(
                    SQLDescribeColW(st_, c, name, 64, &nameLen, &type, &size, &digits, &nullable)))
                ThrowFetch(db_, st_, "cannot describe the result");
            col.ind.resize(rows_);
            SQLRETURN rc;
            if (type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT ||
                type == SQL_BIGINT) {
                col.kind = Kind::Whole;
                col.whole.resize(rows_);
                rc = SQLBindCol(st_, c, SQL_C_SBIGINT, col.whole.data(), sizeof(SQLBIGINT),
                                col.ind.data());
            } else if (type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_REAL) {
                col.kind = Kind::Real;
                col.real.resize(rows_);
                rc = SQLBindCol(st_, c, SQL_C_DOUBLE, col.real.data(), sizeof(double),
                                col.ind.data());
            } else {
                col.text.resize(rows_ * width_);
                rc = SQLBindCol(st_, c, SQL_C_WCHAR, col.text.data(),
                                static_cast<SQLLEN>(width_ * sizeof(char16_t)), col.ind.data());
            }
            if (!SQL_SUCCEEDED(rc)) ThrowFetch(db_, st_, "cannot bind a column");
        }
    }

    void Value(const Column& col, SQLULEN r, std::string& out) const {
        const SQLLEN ind = col.ind[r];
        out.clear();
        if (ind == SQL_NULL_DATA) return;  // NULL as the empty value
        if (col.kind == Kind::Whole) {
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, col.whole[r]);
            out.assign(buf, res.ptr);
        } else if (col.kind == Kind::Real) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", col.real[r]);  // as the data access does
            out = buf;
        } else {
            if (ind == SQL_NO_TOTAL || ind < 0 ||
                static_cast<size_t>(ind) >= width_ * sizeof(char16_t))
                throw EDatabaseError("a text is longer than its measured width");
            const char16_t* p = col.text.data() + r * width_;
            const size_t len = static_cast<size_t>(ind) / sizeof(char16_t);
            if (std::all_of(p, p + len, [](char16_t u) { return u < 0x80; })) {
                out.resize(len);
                for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>(p[i]);
            } else {
                out = QString::fromUtf16(p, static_cast<qsizetype>(len)).toStdString();
            }
        }
    }

    CDatabase& db_;
    std::string cursor_;
    size_t width_;
    size_t rows_ = 1;
    SQLHSTMT st_ = SQL_NULL_HSTMT;
    SQLULEN fetched_ = 0;
    std::vector<Column> columns_;
};

}  // namespace

void CDBExchange::Open(const std::string& sql, std::vector<std::optional<std::string>> params) {
    query_.Close();
    query_.SQL = sql;
    query_.SetParams(std::move(params));
    query_.Open();
}

std::vector<CExchangeListRow> CDBExchange::ListPatients(int institutionId, int kanaRow) {
    const UserListSql s = CCommonFunc::BuildUserListSql();
    std::string sql = s.Select +
                      ", CASE WHEN EXISTS (SELECT 1 FROM mst_FingerPrint fp WHERE fp.UserID = "
                      "a.UserID) THEN 1 ELSE 0 END AS HasFinger" +
                      s.FromWhere + " AND a.AdminFlg = false AND a.TrainerFlg = false";
    std::vector<std::optional<std::string>> params;
    if (institutionId != 0) {
        sql += " AND a.InstitutionID = CAST(? AS integer)";
        params.push_back(std::to_string(institutionId));
    }
    const SqlCondition kana = CCommonFunc::BuildKanaRowFilter("a", kanaRow);
    sql += kana.Sql + s.Order;
    for (const auto& p : kana.Params) params.push_back(p);
    Open(sql, std::move(params));
    std::vector<CExchangeListRow> rows;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        CExchangeListRow r;
        r.UserID = query_.FieldByName("UserID").AsInteger();
        r.FullName = query_.FieldByName("FullName").AsString();
        r.SexName = query_.FieldByName("SexName").AsString();
        r.Birthday = query_.FieldByName("Birthday").AsString();
        r.LoginID = query_.FieldByName("LoginID").AsString();
        r.HasFingerprint = query_.FieldByName("HasFinger").AsInteger() != 0;
        r.InstitutionName = query_.FieldByName("InstitutionName").AsString();
        rows.push_back(std::move(r));
    }
    query_.Close();
    return rows;
}

bool CDBExchange::WriteRows(int kind, const std::string& sql,
                            std::vector<std::optional<std::string>> params, CUserDataExchange& file,
                            int& written,
                            const std::function<void(const std::vector<std::string>&)>& row) {
    Open(sql, std::move(params));
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const std::vector<std::string> v = RowValues(query_, kind);
        row(v);
        if (!file.WriteRecord(v)) return false;
        ++written;
    }
    return true;
}

bool CDBExchange::Export(const std::string& userId, const std::string& path,
                         CUserDataExchange& file,
                         const std::function<bool(const std::string&)>& photoReadable) {
    CDatabase& db = *query_.Database;
    // Unfinished, the file never takes the name: an earlier file there stays.
    auto dropFile = [&] { file.DiscardWrite(); };
    db.StartTransaction();
    try {
        query_.Close();
        query_.SQL = "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY";
        query_.Params.clear();
        query_.ExecSQL();

        const std::vector<std::optional<std::string>> user{userId};
        Open(
            "SELECT u.PhotoFile, "
            "(SELECT COUNT(*) FROM mst_FingerPrint f WHERE f.UserID = u.UserID) AS Fingers, "
            "g.TrainingGroupID, "
            "(SELECT COUNT(*) FROM mst_TrainingGroupDetail d "
            "WHERE d.TrainingGroupID = g.TrainingGroupID) AS Details, "
            "r.Runs, r.TextWidth, "
            "(SELECT COUNT(*) FROM tbl_WriteTestHistory w WHERE w.UserID = u.UserID) AS Tests "
            "FROM mst_User u LEFT OUTER JOIN mst_Patient p ON p.PatientUserID = u.UserID "
            // A link that names a menu no longer there is no menu: the file
            // says so and carries the rest.
            "LEFT OUTER JOIN mst_TrainingGroup g ON g.TrainingGroupID = p.TrainingGroupID "
            "CROSS JOIN LATERAL (SELECT COUNT(*) AS Runs, COALESCE(MAX(GREATEST("
            "octet_length(h.TrainingDate), octet_length(h.TrainingTime))), 0) AS TextWidth "
            "FROM tbl_TrainingHistory h WHERE h.UserID = u.UserID) r "
            "WHERE u.UserID = CAST(? AS integer) AND u.Deleted = false",
            user);
        if (query_.IsEmpty()) throw std::runtime_error("the patient is no longer registered");
        const std::string photo = query_.FieldByName("PhotoFile").AsString();
        const bool hasGroup = !query_.FieldByName("TrainingGroupID").IsNull();
        const std::string groupId = query_.FieldByName("TrainingGroupID").AsString();
        CUserDataHeader h;
        h.hasPhoto = photo.empty() ? 0 : 1;
        h.hasFingerprint = query_.FieldByName("Fingers").AsInteger() > 0 ? 1 : 0;
        h.hasGroup = hasGroup ? 1 : 0;
        h.detailCount = hasGroup ? query_.FieldByName("Details").AsInteger() : 0;
        h.trainingHistoryCount = query_.FieldByName("Runs").AsInteger();
        h.writeTestHistoryCount = query_.FieldByName("Tests").AsInteger();
        const int textWidth = query_.FieldByName("TextWidth").AsInteger();
        query_.Close();

        // Every record as the import will check it; what fails is named
        // after the last row, and the file is dropped.
        CExchangeCheck check;
        CExchangeRecords records(check);
        CImportPerson person;
        bool personSound = false;
        bool ok = file.OpenWrite(path, h);
        int written = 0;
        if (ok)
            ok = WriteRows(udkUser,
                           "SELECT " + SelectList(udkUser) +
                               " FROM mst_User WHERE UserID = CAST(? AS integer)",
                           user, file, written,
                           [&](const std::vector<std::string>& v) {
                               person = PersonFromRecord(v, check);
                               personSound = !check.Failed();
                           }) &&
                 written == 1;
        if (ok && h.hasPhoto) {
            CheckPhoto(photo, check);
            if (photoReadable && !photoReadable(photo)) {
                check.At(udkUser);
                check.Fail("PhotoFile", "", "JPEG 画像として読み込めません。");
            }
            ok = file.WriteString(photo);
        }
        if (ok && h.hasFingerprint) {
            written = 0;
            ok = WriteRows(udkFingerprint,
                           "SELECT " + SelectList(udkFingerprint) +
                               " FROM mst_FingerPrint WHERE UserID = CAST(? AS integer) "
                               "ORDER BY No LIMIT 1",
                           user, file, written,
                           [&](const std::vector<std::string>& v) { records.Fingerprint(v); }) &&
                 written == 1;
        }
        if (ok && hasGroup) {
            written = 0;
            ok = WriteRows(udkTrainingGroup,
                           "SELECT " + SelectList(udkTrainingGroup) +
                               " FROM mst_TrainingGroup WHERE TrainingGroupID = CAST(? AS integer)",
                           {groupId}, file, written,
                           [&](const std::vector<std::string>& v) { records.Group(v); }) &&
                 written == 1;
            written = 0;
            ok = ok &&
                 WriteRows(udkTrainingGroupDetail,
                           "SELECT " + SelectList(udkTrainingGroupDetail) +
                               " FROM mst_TrainingGroupDetail WHERE TrainingGroupID = CAST(? AS "
                               "integer) ORDER BY DetailNo",
                           {groupId}, file, written,
                           [&](const std::vector<std::string>& v) { records.Item(v); }) &&
                 written == h.detailCount;
        }
        if (ok) {
            // One cursor of the snapshot, read in blocks: one sort on the
            // server, and a long history is never held whole.
            query_.Close();
            query_.SQL = "DECLARE exchange_runs NO SCROLL CURSOR FOR SELECT " +
                         SelectList(udkTrainingHistory) +
                         " FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer) ORDER BY "
                         "TrainingDate, TrainingTime, HistoryNo";
            query_.SetParams(user);
            query_.ExecSQL();
            written = 0;
            CursorBlocks runs(db, "exchange_runs", static_cast<size_t>(std::max(textWidth, 0)));
            ok = runs.ForEach([&](const std::vector<std::string>& v) {
                records.Run(v);
                if (!file.WriteRecord(v)) return false;
                ++written;
                return true;
            });
            ok = ok && written == h.trainingHistoryCount;
        }
        if (ok) {
            written = 0;
            ok = WriteRows(udkWriteTestHistory,
                           "SELECT " + SelectList(udkWriteTestHistory) +
                               " FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) "
                               "ORDER BY WriteTestDate, No",
                           user, file, written,
                           [&](const std::vector<std::string>& v) { records.WriteTest(v); }) &&
                 written == h.writeTestHistoryCount;
        }
        if (ok) {
            const CExchangeMasters masters = LoadMasters();
            if (personSound) CheckPerson(person, masters, check);
            CheckRest(records.Rest, masters, check);
            check.ThrowIfFailed();
        }
        query_.Close();
        db.Commit();
        if (!ok || !file.FinishWrite()) {
            dropFile();
            return false;
        }
        return true;
    } catch (...) {
        query_.Close();
        if (db.InTransaction()) {
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        dropFile();
        throw;
    }
}

std::string CDBExchange::CodeName(const std::string& group, int code, bool& found) {
    Open("SELECT Name FROM mst_CdName WHERE CodeGroup = ? AND Code = CAST(? AS integer)",
         {group, std::to_string(code)});
    found = !query_.IsEmpty();
    std::string name = found ? query_.FieldByName("Name").AsString() : std::string();
    query_.Close();
    return name;
}

std::string CDBExchange::FindSamePerson(const std::string& familyNameKana,
                                        const std::string& nameKana, const std::string& familyName,
                                        const std::string& name, const std::string& birthday) {
    // Only live patients: a staff account or a deleted user is never
    // overwritten by a file.
    Open(
        "SELECT UserID FROM mst_User WHERE FamilyNameKana = ? AND NameKana = ? AND FamilyName = ? "
        "AND Name = ? AND Birthday = ? AND Deleted = false AND AdminFlg = false AND TrainerFlg = "
        "false ORDER BY UserID",
        {familyNameKana, nameKana, familyName, name, birthday});
    std::string id = query_.IsEmpty() ? std::string() : query_.FieldByName("UserID").AsString();
    query_.Close();
    return id;
}

bool CDBExchange::LoginIdUsed(const std::string& loginId) {
    Open("SELECT COUNT(*) AS Cnt FROM mst_User WHERE LoginID = ?", {loginId});
    const bool used = query_.FieldByName("Cnt").AsInteger() > 0;
    query_.Close();
    return used;
}

CImportResult CDBExchange::Import(const CImportPerson& person, const std::string& existingUserId,
                                  const CImportRest& rest) {
    CImportResult result;
    RunWithKeyRetry(*query_.Database, [&] { result = ImportOnce(person, existingUserId, rest); });
    return result;
}

CExchangeMasters CDBExchange::LoadMasters() {
    // The masters are small: read once, so that a long history costs no
    // statement per run.
    CExchangeMasters m;
    Open(
        "SELECT CodeGroup, Code FROM mst_CdName WHERE CodeGroup IN ('SEX', 'SCHOOL_EDUCATION', "
        "'DOMINANT_HAND')",
        {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Codes.emplace(query_.Fields(0).AsString(), query_.Fields(1).AsInteger());
    Open(client::kTrainingRulesSelect, {});
    for (query_.First(); !query_.Eof(); query_.Next()) {
        CExchangeMasters::Training& t = m.Trainings[query_.Fields(0).AsInteger()];
        t.Group = query_.Fields(1).AsInteger() != 0;
        for (int a = 0; a < 5; ++a) t.Flag[a] = query_.Fields(2 + a).AsInteger() != 0;
        t.MinCount = query_.Fields(7).AsInteger();
        t.MaxCount = query_.Fields(8).AsInteger();
    }
    Open(client::kTrainingParaSelect, {});
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const auto t = m.Trainings.find(query_.Fields(0).AsInteger());
        if (t == m.Trainings.end()) continue;
        client::AddTrainingPara(t->second, query_.Fields(1).AsInteger(),
                                query_.Fields(2).AsInteger(), query_.Fields(3).AsInteger() != 0);
    }
    Open("SELECT WriteTestID, PerfectMark FROM mst_WriteTest", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.PerfectMarks[query_.Fields(0).AsInteger()] = query_.Fields(1).AsInteger();
    Open("SELECT InstitutionID FROM mst_Institution", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.Institutions.insert(query_.Fields(0).AsInteger());
    query_.Close();
    return m;
}

CImportResult CDBExchange::ImportOnce(const CImportPerson& p, const std::string& existingUserId,
                                      const CImportRest& rest) {
    CImportResult result;
    // Before the first statement that stores, against the masters as this
    // transaction sees them: a file that fails leaves nothing.
    {
        const CExchangeMasters masters = LoadMasters();
        CExchangeCheck check;
        if (existingUserId.empty()) CheckPerson(p, masters, check);
        CheckRest(rest, masters, check);
        check.ThrowIfFailed();
    }
    std::string uid = existingUserId;
    if (uid.empty()) {
        uid = gCommonFunc.GetNextUserID();
        // Never an administrator or trainer, whatever the file says.
        gCommonFunc.InsertUser(
            uid, p.LoginID, p.Passwd, p.InstitutionID, p.FamilyNameKana, p.NameKana, p.FamilyName,
            p.Name, p.Birthday, std::to_string(p.Sex), std::to_string(p.SchoolEducation), "false",
            "false", std::to_string(p.DominantHand), std::to_string(p.TextFontSize), p.PhotoFile);
    }
    result.UserID = uid;
    // Until the commit, a client saving a run for this patient waits here
    // instead of drawing a number the runs below take.
    query_.Close();
    query_.SQL = "SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))";
    query_.SetParams({std::to_string(platform::kPatientHistoryLock), uid});
    query_.ExecSQL();

    gCommonFunc.DeleteFingerPrint(uid);
    if (rest.HasFingerprint) gCommonFunc.InsertFingerPrint(uid, rest.Fingerprint);

    Open("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = CAST(? AS integer)", {uid});
    if (!query_.IsEmpty()) {
        const std::string old = query_.FieldByName("TrainingGroupID").AsString();
        query_.Close();
        gCommonFunc.DeleteTrainingGroup(old);
        gCommonFunc.DeletePatient(uid);
    }
    query_.Close();
    if (rest.HasGroup) {
        const std::string gid = gCommonFunc.GetNextTrainingGroupID();
        gCommonFunc.InsertTrainingGroup(gid, std::to_string(rest.SortNo), rest.GroupName,
                                        rest.GroupNote, "2", rest.Used ? "true" : "false");
        int detailNo = 0;
        for (const auto& it : rest.Items) {
            auto s = [&](int i) { return std::to_string(it[static_cast<size_t>(i)]); };
            gCommonFunc.InsertTrainingGroupDetail(gid, std::to_string(++detailNo), s(0), s(1), s(2),
                                                  s(3), s(4), s(5), s(6), s(7), s(8), s(9));
        }
        gCommonFunc.SetPatientTrainingGroup(uid, gid);
    }

    // Runs: compared on their content with the rows stored before this
    // import, numbered on after the person's highest number.
    Open(
        "SELECT COALESCE(MAX(HistoryNo), 0) AS N, COUNT(*) AS Stored FROM tbl_TrainingHistory "
        "WHERE UserID = CAST(? AS integer)",
        {uid});
    const std::string maxBefore = query_.FieldByName("N").AsString();
    // A new person (or one without runs) has nothing to compare with.
    const bool compare = query_.FieldByName("Stored").AsInt64() > 0;
    query_.Close();
    static const char* const kCols[kRunColumns] = {"tid", "sec", "k1", "k2",  "lv",
                                                   "sp",  "cnt", "lp", "lpc", "lul",
                                                   "lus", "rt",  "ra", "rua", "rna"};
    static const char* const kStored[kRunColumns] = {
        "TrainingID",   "TrainingSecond", "Kind1",        "Kind2",          "Level",
        "Speed",        "Count",          "Loop",         "LoopCondition",  "LevelupLevel",
        "LevelupSpeed", "ResultTime",     "ResultAnswer", "ResultUnAnswer", "ResultNotAnswer"};
    std::string cols, from = compare ? "CAST(? AS integer[]), CAST(? AS integer[]), "
                                       "CAST(? AS text[]), CAST(? AS text[]), CAST(? AS "
                                       "numeric[])"
                                     : "CAST(? AS integer[]), CAST(? AS text[]), CAST(? AS "
                                       "text[]), CAST(? AS numeric[])";
    // The stored runs are counted per content once per batch (a hash join),
    // not looked up row by row.
    std::string names = compare ? "ord, rn, d, t, mark" : "ord, d, t, mark", select, match, stored,
                groups = "1, 2, 3";
    for (int k = 0; k < kRunColumns; ++k) {
        cols += std::string(", ") + kStored[k];
        from += ", CAST(? AS integer[])";
        names += std::string(", ") + kCols[k];
        select += std::string(", f.") + kCols[k];
        match += std::string(" AND h.") + kStored[k] + " = f." + kCols[k];
        stored += std::string(", ") + kStored[k];
        groups += ", " + std::to_string(k + 4);
    }
    std::string sql =
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "GroupHistoryNo, TrainingGroupID, TrainerUserID, ResultMark" +
        cols +
        ") SELECT CAST(? AS integer), f.d, f.t, (SELECT COALESCE(MAX(HistoryNo), 0) FROM "
        "tbl_TrainingHistory WHERE UserID = CAST(? AS integer)) + row_number() OVER (ORDER BY "
        "f.ord), 0, 0, 0, CAST(round(f.mark, 6) AS double precision)" +
        select + " FROM unnest(" + from + ") AS f(" + names + ")";
    if (compare)
        sql +=
            " LEFT OUTER JOIN (SELECT TrainingDate AS d, TrainingTime AS t, "
            "round(CAST(ResultMark AS numeric), 6) AS m" +
            stored +
            ", COUNT(*) AS n FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer) AND "
            "HistoryNo <= CAST(? AS integer) GROUP BY " +
            groups + ") AS h ON h.d = f.d AND h.t = f.t AND h.m = round(f.mark, 6)" + match +
            " WHERE f.rn > COALESCE(h.n, 0)";
    for (size_t start = 0; start < rest.Runs.size(); start += kBatch) {
        const size_t end = std::min(rest.Runs.size(), start + kBatch);
        ArrayText ord, rn, d, t, mark, values[kRunColumns];
        for (size_t i = start; i < end; ++i) {
            const CImportRun& r = rest.Runs[i];
            ord.Int(static_cast<long long>(i));
            if (compare) rn.Int(r.Occurrence);
            d.Text(r.TrainingDate);
            t.Text(r.TrainingTime);
            mark.Real(r.ResultMark);
            for (int k = 0; k < kRunColumns; ++k) values[k].Int(r.Values[k]);
        }
        std::vector<std::optional<std::string>> params{uid, uid, ord.Done()};
        if (compare) params.push_back(rn.Done());
        params.insert(params.end(), {d.Done(), t.Done(), mark.Done()});
        for (auto& v : values) params.push_back(v.Done());
        if (compare) {
            params.push_back(uid);
            params.push_back(maxBefore);
        }
        query_.Close();
        query_.SQL = sql;
        query_.SetParams(std::move(params));
        result.RunsAdded += static_cast<int>(query_.ExecSQL());
    }

    // Written tests: compared on date, test, mark and comment; numbered over
    // the whole table.
    Open("SELECT COALESCE(MAX(No), 0) AS N FROM tbl_WriteTestHistory", {});
    const std::string maxNoBefore = query_.FieldByName("N").AsString();
    query_.Close();
    for (const CImportWriteTest& w : rest.WriteTests) {
        Open(
            "SELECT COUNT(*) AS Cnt FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) "
            "AND WriteTestDate = ? AND WriteTestID = CAST(? AS integer) AND ResultMark = CAST(? AS "
            "integer) AND Comment = ? AND No <= CAST(? AS integer)",
            {uid, w.WriteTestDate, std::to_string(w.WriteTestID), std::to_string(w.ResultMark),
             w.Comment, maxNoBefore});
        const int stored = query_.FieldByName("Cnt").AsInteger();
        query_.Close();
        if (w.Occurrence <= stored) continue;
        const std::string no = gCommonFunc.GetNextWriteTestNo();
        gCommonFunc.InsertWriteTestHistory(uid, w.WriteTestDate, no, std::to_string(w.WriteTestID),
                                           std::to_string(w.InstitutionID),
                                           std::to_string(w.ResultMark), "0", w.Comment);
        ++result.WriteTestsAdded;
    }
    return result;
}

}  // namespace manager
