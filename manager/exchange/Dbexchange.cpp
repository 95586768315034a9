#include "manager/exchange/Dbexchange.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <tuple>

#include "client/Runvaluesload.h"
#include "manager/people/Keyretry.h"
#include "manager/shell/Arrayparam.h"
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
    db.DropIfBroken(state);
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
            // %.15g, as the data access formats a real (to_chars with a
            // precision is that printf form, without its per-call cost).
            char buf[64];
            const auto res =
                std::to_chars(buf, buf + sizeof buf, col.real[r], std::chars_format::general, 15);
            out.assign(buf, res.ptr);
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

bool CDBExchange::Export(const std::string& userId, const std::string& path,
                         CUserDataExchange& file,
                         const std::function<bool(const std::string&)>& photoReadable,
                         bool leaveOutRefused, int* leftOut) {
    CDatabase& db = *query_.Database;
    if (leftOut) *leftOut = 0;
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
        ExportPlan plan;
        plan.photo = query_.FieldByName("PhotoFile").AsString();
        plan.groupId = query_.FieldByName("TrainingGroupID").AsString();
        CUserDataHeader& h = plan.header;
        const bool hasGroup = !query_.FieldByName("TrainingGroupID").IsNull();
        h.hasPhoto = plan.photo.empty() ? 0 : 1;
        h.hasFingerprint = query_.FieldByName("Fingers").AsInteger() > 0 ? 1 : 0;
        h.hasGroup = hasGroup ? 1 : 0;
        h.detailCount = hasGroup ? query_.FieldByName("Details").AsInteger() : 0;
        h.trainingHistoryCount = query_.FieldByName("Runs").AsInteger();
        h.writeTestHistoryCount = query_.FieldByName("Tests").AsInteger();
        plan.textWidth = query_.FieldByName("TextWidth").AsInteger();
        query_.Close();
        const CExchangeMasters masters = LoadMasters();

        if (leaveOutRefused) {
            // A first pass over the same snapshot finds the records no
            // import would take; the file is then written without them.
            CExchangeCheck dry;
            ExportPass(userId, plan, masters, nullptr, path, dry, photoReadable);
            if (dry.UserFailed()) dry.ThrowIfFailed();
            const auto& bad = dry.FailedRecords();
            auto count = [&](int kind) {
                return static_cast<int>(std::count_if(bad.begin(), bad.end(), [&](const auto& r) {
                    return r.first == kind && r.second > 0;
                }));
            };
            int out = 0;
            if (dry.PhotoFailed() && h.hasPhoto) {
                plan.skipPhoto = true;
                ++out;
            }
            if (bad.count({udkFingerprint, 0}) && h.hasFingerprint) {
                plan.skipFingerprint = true;
                ++out;
            }
            const int items = count(udkTrainingGroupDetail);
            if (h.hasGroup && (bad.count({udkTrainingGroup, 0}) || items >= h.detailCount)) {
                plan.skipGroup = true;
                out += 1 + h.detailCount;
            } else {
                out += items;
            }
            out += count(udkTrainingHistory) + count(udkWriteTestHistory);
            plan.skip = bad;
            if (leftOut) *leftOut = out;
        }
        CExchangeCheck check;
        const bool ok = ExportPass(userId, plan, masters, &file, path, check, photoReadable);
        if (ok) {
            // Only what was left out may fail; anything else refuses the file.
            if (!leaveOutRefused || (check.PhotoFailed() && !plan.skipPhoto)) check.ThrowIfFailed();
            for (const auto& r : check.FailedRecords())
                if (!plan.skip.count(r)) check.ThrowIfFailed();
        }
        query_.Close();
        // The last chance to stop before the file takes its name.
        const int total = h.trainingHistoryCount + h.writeTestHistoryCount;
        Step(total, total);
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

bool CDBExchange::ExportPass(const std::string& userId, const ExportPlan& plan,
                             const CExchangeMasters& masters, CUserDataExchange* file,
                             const std::string& path, CExchangeCheck& check,
                             const std::function<bool(const std::string&)>& photoReadable) {
    CDatabase& db = *query_.Database;
    const std::vector<std::optional<std::string>> user{userId};
    CUserDataHeader h = plan.header;
    auto skipped = [&](int kind) {
        return static_cast<int>(
            std::count_if(plan.skip.begin(), plan.skip.end(),
                          [&](const auto& r) { return r.first == kind && r.second > 0; }));
    };
    if (plan.skipPhoto) h.hasPhoto = 0;
    if (plan.skipFingerprint) h.hasFingerprint = 0;
    if (plan.skipGroup) {
        h.hasGroup = 0;
        h.detailCount = 0;
    } else {
        h.detailCount -= skipped(udkTrainingGroupDetail);
    }
    h.trainingHistoryCount -= skipped(udkTrainingHistory);
    h.writeTestHistoryCount -= skipped(udkWriteTestHistory);
    // Every record as the import will check it; what fails is named after
    // the last row. Without a file the pass only checks.
    // An export counts no repeats: only an import stores by them.
    CExchangeRecords records(check, false);
    records.CheckRunsAgainst(masters);
    CImportPerson person;
    bool personSound = false;
    int index = 0;
    auto keep = [&](int kind, int at) { return file && !plan.skip.count({kind, at}); };
    const int total = plan.header.trainingHistoryCount + plan.header.writeTestHistoryCount;
    bool ok = !file || file->OpenWrite(path, h);
    auto rows = [&](int kind, const std::string& sql,
                    std::vector<std::optional<std::string>> params, int expected,
                    const std::function<void(const std::vector<std::string>&)>& take, bool indexed,
                    bool write) {
        Open(sql, std::move(params));
        int seen = 0;
        for (query_.First(); ok && !query_.Eof(); query_.Next()) {
            const std::vector<std::string> v = RowValues(query_, kind);
            ++seen;
            take(v);
            if (write && keep(kind, indexed ? seen : 0) && !file->WriteRecord(v)) ok = false;
        }
        query_.Close();
        if (seen != expected) ok = false;
    };
    rows(
        udkUser,
        "SELECT " + SelectList(udkUser) + " FROM mst_User WHERE UserID = CAST(? AS integer)", user,
        1,
        [&](const std::vector<std::string>& v) {
            person = PersonFromRecord(v, check);
            personSound = !check.Failed();
        },
        false, true);
    if (ok && plan.header.hasPhoto) {
        CheckPhoto(plan.photo, check);
        if (!check.PhotoFailed() && photoReadable && !photoReadable(plan.photo)) {
            check.At(udkUser);
            check.Fail("PhotoFile", "", "JPEG 画像として読み込めません。");
        }
        if (file && !plan.skipPhoto) ok = file->WriteString(plan.photo);
    }
    if (ok && plan.header.hasFingerprint)
        rows(
            udkFingerprint,
            "SELECT " + SelectList(udkFingerprint) +
                " FROM mst_FingerPrint WHERE UserID = CAST(? AS integer) ORDER BY No LIMIT 1",
            user, 1, [&](const std::vector<std::string>& v) { records.Fingerprint(v); }, false,
            !plan.skipFingerprint);
    if (ok && plan.header.hasGroup) {
        rows(
            udkTrainingGroup,
            "SELECT " + SelectList(udkTrainingGroup) +
                " FROM mst_TrainingGroup WHERE TrainingGroupID = CAST(? AS integer)",
            {plan.groupId}, 1, [&](const std::vector<std::string>& v) { records.Group(v); }, false,
            !plan.skipGroup);
        if (ok)
            rows(
                udkTrainingGroupDetail,
                "SELECT " + SelectList(udkTrainingGroupDetail) +
                    " FROM mst_TrainingGroupDetail WHERE TrainingGroupID = CAST(? AS integer) "
                    "ORDER BY DetailNo",
                {plan.groupId}, plan.header.detailCount,
                [&](const std::vector<std::string>& v) { records.Item(v); }, true, !plan.skipGroup);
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
        index = 0;
        {
            CursorBlocks runs(db, "exchange_runs",
                              static_cast<size_t>(std::max(plan.textWidth, 0)));
            ok = runs.ForEach([&](const std::vector<std::string>& v) {
                records.Run(v);
                ++index;
                Step(index, total);
                return !keep(udkTrainingHistory, index) || file->WriteRecord(v);
            });
        }
        query_.Close();
        query_.SQL = "CLOSE exchange_runs";
        query_.Params.clear();
        query_.ExecSQL();
        ok = ok && index == plan.header.trainingHistoryCount;
    }
    if (ok)
        rows(
            udkWriteTestHistory,
            "SELECT " + SelectList(udkWriteTestHistory) +
                " FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) ORDER BY "
                "WriteTestDate, No",
            user, plan.header.writeTestHistoryCount,
            [&](const std::vector<std::string>& v) {
                records.WriteTest(v);
                Step(++index, total);
            },
            true, true);
    if (ok) {
        if (personSound) CheckPerson(person, masters, check);
        // Menu items on conditions this installation retired are no failure:
        // the import leaves them out and names them.
        std::vector<size_t> retired;
        CheckRest(records.Rest, masters, check, &retired, &records.RunChecks());
    }
    return ok;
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
                                        const std::string& name, const std::string& birthday,
                                        bool* deleted) {
    // Patients, the logically deleted ones included: a patient deleted here
    // is still that person, and a file of them does not make a second one.
    // A live row comes first. Staff accounts never take a file's data (its
    // fingerprint would log a patient in as staff).
    Open(
        "SELECT UserID, Deleted FROM mst_User WHERE COALESCE(FamilyNameKana, '') = ? AND "
        "COALESCE(NameKana, '') = ? AND COALESCE(FamilyName, '') = ? AND COALESCE(Name, '') = ? "
        "AND COALESCE(Birthday, '') = ? AND NOT COALESCE(AdminFlg, false) AND NOT "
        "COALESCE(TrainerFlg, false) ORDER BY Deleted, UserID",
        {familyNameKana, nameKana, familyName, name, birthday});
    std::string id = query_.IsEmpty() ? std::string() : query_.FieldByName("UserID").AsString();
    if (deleted) *deleted = !query_.IsEmpty() && query_.FieldByName("Deleted").AsInteger() != 0;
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

std::vector<std::vector<int>> CDBExchange::MenuItems(const std::string& groupId) {
    // In the file's order of an item's values; a column the server holds as
    // NULL is the file's 0.
    Open(
        "SELECT COALESCE(TrainingID, 0), COALESCE(Kind1, 0), COALESCE(Kind2, 0), COALESCE(Level, "
        "0), COALESCE(Speed, 0), COALESCE(Count, 0), COALESCE(LoopCondition, 0), COALESCE(Loop, "
        "0), COALESCE(LevelupLevel, 0), COALESCE(LevelupSpeed, 0) FROM mst_TrainingGroupDetail "
        "WHERE TrainingGroupID = CAST(? AS integer) ORDER BY DetailNo",
        {groupId});
    std::vector<std::vector<int>> items;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        std::vector<int> v;
        for (int k = 0; k < 10; ++k) v.push_back(query_.Fields(k).AsInteger());
        items.push_back(std::move(v));
    }
    query_.Close();
    return items;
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
    m.Trainings = client::LoadTrainingRunRules(
        client::QueryRuleReader(query_, [this](const std::string& sql) { Open(sql, {}); }));
    Open("SELECT TrainingID, COALESCE(TrainingName, '') FROM mst_Training", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.TrainingNames[query_.Fields(0).AsInteger()] = query_.Fields(1).AsString();
    Open("SELECT WriteTestID, PerfectMark FROM mst_WriteTest", {});
    for (query_.First(); !query_.Eof(); query_.Next())
        m.PerfectMarks[query_.Fields(0).AsInteger()] = query_.Fields(1).AsInteger();
    query_.Close();
    return m;
}

CImportResult CDBExchange::ImportOnce(const CImportPerson& p, const std::string& existingUserId,
                                      const CImportRest& rest) {
    CImportResult result;
    // Before the first statement that stores, against the masters as this
    // transaction sees them: a file that fails leaves nothing.
    std::vector<size_t> retired;
    const CExchangeMasters masters = LoadMasters();
    {
        CExchangeCheck check;
        if (existingUserId.empty()) CheckPerson(p, masters, check);
        CheckRest(rest, masters, check, &retired);
        check.ThrowIfFailed();
        for (size_t i : retired) {
            const int training = rest.Items[i][0];
            const auto t = masters.TrainingNames.find(training);
            result.ItemsLeftOut.push_back(std::to_string(i + 1) + "件目 " +
                                          (t != masters.TrainingNames.end() && !t->second.empty()
                                               ? t->second
                                               : "トレーニング " + std::to_string(training)));
        }
        // A menu of retired items only would be a menu without trainings.
        result.GroupLeftOut =
            rest.HasGroup && !retired.empty() && retired.size() == rest.Items.size();
    }
    std::string uid = existingUserId;
    if (uid.empty()) {
        // Checked again in the transaction: two carers importing one person
        // at once both passed the screen's check; the second one's insert
        // waits for the first and is then run again to find the ID taken.
        if (LoginIdUsed(p.LoginID)) throw ELoginIdTaken();
        uid = common_.GetNextUserID();
        // Never an administrator or trainer, whatever the file says.
        common_.InsertUser(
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

    // One finger never logs in two people: a finger a live person other than
    // this one holds here refuses the file, naming the holder.
    if (rest.HasFingerprint) {
        std::vector<unsigned char> templ;
        TDataModuleDB::HexToBin(rest.Fingerprint, templ);
        TDataModuleDB::LockFingerprints(*query_.Database);
        TDataModuleDB::FingerHolder holder;
        if (TDataModuleDB::FindFingerHolder(*query_.Database, std::stoi(uid), templ, holder)) {
            EExchangeFile held(EExchangeFile::Record(udkFingerprint) +
                               "の「指紋データ」は、このシステムですでに " + holder.Name +
                               " さん（ログインID " + holder.LoginID +
                               "）の指紋として登録されています。同じ指紋を二人の指紋として登録す"
                               "ることはできません。");
            held.Here = true;
            throw held;
        }
    }
    common_.DeleteFingerPrint(uid);
    if (rest.HasFingerprint) common_.InsertFingerPrint(uid, rest.Fingerprint);

    // The menu: the one the patient follows stays when its items are the
    // file's (bringing a patient back adds no menu); a menu that other
    // patients follow or the recommended list offers is never retired here.
    std::vector<std::vector<int>> items;
    for (size_t i = 0; i < rest.Items.size(); ++i)
        if (std::find(retired.begin(), retired.end(), i) == retired.end())
            items.push_back(rest.Items[i]);
    const bool wantMenu = rest.HasGroup && !result.GroupLeftOut;
    Open(
        "SELECT p.TrainingGroupID, COALESCE(g.Deleted, true) AS Gone, (COALESCE("
        "g.TrainingAttribute, 2) <> 2 OR EXISTS (SELECT 1 FROM mst_Patient o WHERE "
        "o.TrainingGroupID = p.TrainingGroupID AND o.PatientUserID <> p.PatientUserID)) AS Shared "
        "FROM mst_Patient p LEFT OUTER JOIN mst_TrainingGroup g ON g.TrainingGroupID = "
        "p.TrainingGroupID WHERE p.PatientUserID = CAST(? AS integer)",
        {uid});
    const bool linked = !query_.IsEmpty();
    const bool hasOld = linked && !query_.FieldByName("TrainingGroupID").IsNull();
    const std::string old =
        hasOld ? std::to_string(query_.FieldByName("TrainingGroupID").AsInteger()) : std::string();
    const bool oldLive = hasOld && !query_.FieldByName("Gone").AsBoolean();
    const bool oldShared = hasOld && query_.FieldByName("Shared").AsBoolean();
    query_.Close();
    if (wantMenu && oldLive && MenuItems(old) == items) {
        result.MenuKept = true;
    } else {
        if (linked) {
            if (hasOld && !oldShared) common_.DeleteTrainingGroup(old);
            common_.DeletePatient(uid);
        }
        if (wantMenu) {
            const std::string gid = common_.GetNextTrainingGroupID();
            common_.InsertTrainingGroup(gid, std::to_string(rest.SortNo), rest.GroupName,
                                        rest.GroupNote, "2", rest.Used ? "true" : "false");
            int detailNo = 0;
            for (const std::vector<int>& it : items) {
                auto s = [&](int i) { return std::to_string(it[static_cast<size_t>(i)]); };
                common_.InsertTrainingGroupDetail(gid, std::to_string(++detailNo), s(0), s(1), s(2),
                                                  s(3), s(4), s(5), s(6), s(7), s(8), s(9));
            }
            common_.SetPatientTrainingGroup(uid, gid);
        }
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
    const int total = static_cast<int>(rest.Runs.size() + rest.WriteTests.size());
    int done = 0;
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
        // A column the server holds as NULL is the file's 0.
        stored += std::string(", COALESCE(") + kStored[k] + ", 0) AS " + kStored[k];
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
            "round(CAST(COALESCE(ResultMark, 0) AS numeric), 6) AS m" +
            stored +
            ", COUNT(*) AS n FROM tbl_TrainingHistory WHERE UserID = CAST(? AS integer) AND "
            "HistoryNo <= CAST(? AS integer) GROUP BY " +
            groups + ") AS h ON h.d = f.d AND h.t = f.t AND h.m = round(f.mark, 6)" + match +
            " WHERE f.rn > COALESCE(h.n, 0)";
    for (size_t start = 0; start < rest.Runs.size(); start += kBatch) {
        const size_t end = std::min(rest.Runs.size(), start + kBatch);
        CArrayParam ord, rn, d, t, mark, values[kRunColumns];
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
        Step(static_cast<int>(end), total);
    }

    // Written tests: compared on date, test, mark and comment (none and an
    // empty one alike); numbered over the whole table. The institution is
    // 0, as the result entry stores it: the file's number is another home's.
    Open("SELECT COALESCE(MAX(No), 0) AS N FROM tbl_WriteTestHistory", {});
    const std::string maxNoBefore = query_.FieldByName("N").AsString();
    query_.Close();
    for (const CImportWriteTest& w : rest.WriteTests) {
        Open(
            "SELECT COUNT(*) AS Cnt FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) "
            "AND WriteTestDate = ? AND COALESCE(WriteTestID, 0) = CAST(? AS integer) AND "
            "COALESCE(ResultMark, 0) = CAST(? AS integer) AND COALESCE(Comment, '') = ? AND No <= "
            "CAST(? AS integer)",
            {uid, w.WriteTestDate, std::to_string(w.WriteTestID), std::to_string(w.ResultMark),
             w.Comment, maxNoBefore});
        const int stored = query_.FieldByName("Cnt").AsInteger();
        query_.Close();
        Step(static_cast<int>(rest.Runs.size()) + ++done, total);
        if (w.Occurrence <= stored) continue;
        if (w.InstitutionID != 0) {
            ++result.WriteTestsWithoutInstitution;
            result.UnknownInstitutions.insert(w.InstitutionID);
        }
        const std::string no = common_.GetNextWriteTestNo();
        common_.InsertWriteTestHistory(uid, w.WriteTestDate, no, std::to_string(w.WriteTestID), "0",
                                       std::to_string(w.ResultMark), "0", w.Comment);
        ++result.WriteTestsAdded;
    }
    // The last chance to stop before the commit.
    Step(total, total);
    return result;
}

}  // namespace manager
