/*
 * Stores reading texts in two tables, the row in mst_ReadingText and its link to a training in
 * mst_TrainingReadingText, and the SELECT shared by ListTexts and ReadText finds a text only when
 * both are there. The body travels apart from the other columns: InsertText and UpdateText first
 * write an empty ReadingText, then dm_.ReadingTextBlob stores the bytes inside the same
 * transaction. ReadText fetches it with the same call, its last argument false instead of true.
 * The methods share query_, so each closes it before setting new SQL.
 */
#include "manager/content/Dbreadingtext.h"

#include "manager/people/Keyretry.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

namespace {

// Ends inside its WHERE clause, so a caller can append an AND or an ORDER BY; the training id is
// the first parameter. LastDate is cut by position: 20240305101500 gives 2024/03/05, and a stamp
// that is NULL or shorter than 8 characters gives ''. A NULL Used falls to the ELSE and shows ×.
const char* const kListSelect =
    "SELECT a.ReadingTextID, a.No, a.TitleKana, a.AuthorKana, a.Title, a.Author, a.LastDateTime, "
    "CASE WHEN length(a.LastDateTime) >= 8 THEN substr(a.LastDateTime, 1, 4) || '/' || "
    "substr(a.LastDateTime, 5, 2) || '/' || substr(a.LastDateTime, 7, 2) ELSE '' END AS "
    "LastDate, "
    "a.Used, CASE WHEN a.Used THEN '○' ELSE '×' END AS UsedName "
    "FROM mst_ReadingText a INNER JOIN mst_TrainingReadingText b ON a.ReadingTextID = "
    "b.ReadingTextID "
    "WHERE b.TrainingID = CAST(? AS integer)";

CReadingTextRow RowOf(const CQuery& q) {
    CReadingTextRow r;
    r.ReadingTextID = q.FieldByName("ReadingTextID").AsInteger();
    r.No = q.FieldByName("No").AsInteger();
    r.TitleKana = q.FieldByName("TitleKana").AsString();
    r.AuthorKana = q.FieldByName("AuthorKana").AsString();
    r.Title = q.FieldByName("Title").AsString();
    r.Author = q.FieldByName("Author").AsString();
    r.LastDateTime = q.FieldByName("LastDateTime").AsString();
    r.Date = q.FieldByName("LastDate").AsString();
    r.Used = q.FieldByName("Used").AsBoolean();
    r.UsedMark = q.FieldByName("UsedName").AsString();
    return r;
}

}  // namespace

CDBReadingText::CDBReadingText(TDataModuleDB& dm) : dm_(dm), query_(&dm.Database) {}

// Going byte by byte is enough for CP932: the second byte of a two-byte character is 0x40 or
// above, so it cannot be taken for NUL, CR or LF. "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n", and a
// second pass changes nothing.
std::string CDBReadingText::ImportBody(std::string_view fileBytes) {
    const size_t nul = fileBytes.find('\0');
    if (nul != std::string_view::npos) fileBytes = fileBytes.substr(0, nul);
    std::string out;
    out.reserve(fileBytes.size() + fileBytes.size() / 16);
    for (size_t i = 0; i < fileBytes.size(); ++i) {
        const char c = fileBytes[i];
        if (c == '\r') {
            // Steps over the LF of a CR LF pair; otherwise the next round would write a second
            // break for it.
            if (i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Blanks count as text: " \r\n" gives true, "\r\n\r\n" and an empty body give false.
bool CDBReadingText::HasText(std::string_view body) {
    return body.find_first_not_of("\r\n") != std::string_view::npos;
}

std::vector<CReadingTextRow> CDBReadingText::ListTexts(int trainingId) {
    query_.Close();
    // The id settles the order of texts that share a No.
    query_.SQL = std::string(kListSelect) + " ORDER BY a.No, a.ReadingTextID";
    query_.SetParams({std::to_string(trainingId)});
    query_.Open();
    std::vector<CReadingTextRow> rows;
    for (query_.First(); !query_.Eof(); query_.Next()) rows.push_back(RowOf(query_));
    query_.Close();
    return rows;
}

bool CDBReadingText::ReadText(int trainingId, const std::string& readingTextId,
                              CReadingTextRow& row, std::string& body) {
    query_.Close();
    query_.SQL = std::string(kListSelect) + " AND a.ReadingTextID = CAST(? AS integer)";
    query_.SetParams({std::to_string(trainingId), readingTextId});
    query_.Open();
    // Also the result for a text linked only to another training; row and body are then left as
    // the caller passed them.
    if (query_.IsEmpty()) {
        query_.Close();
        return false;
    }
    row = RowOf(query_);
    query_.Close();
    body.clear();
    dm_.ReadingTextBlob(readingTextId, body, "ReadingText", false);
    return true;
}

std::string CDBReadingText::InsertText(int trainingId, const CReadingTextFields& f,
                                       const std::string& body) {
    std::string id;
    // The new id and No are worked out inside the retried block, so another attempt reads both
    // maxima afresh and overwrites id. Either number starts at 1 in an empty table, and No runs
    // over all texts, not per training.
    RunWithKeyRetry(dm_.Database, [&] {
        query_.Close();
        query_.SQL = "SELECT COALESCE(MAX(ReadingTextID) + 1, 1) AS ID FROM mst_ReadingText";
        // Neither MAX query has a placeholder, so values left from an earlier statement must go.
        query_.Params.clear();
        query_.Open();
        id = query_.FieldByName("ID").AsString();
        query_.Close();
        const std::string now = gCommonFunc.GetServerDateTime();
        query_.SQL = "SELECT COALESCE(MAX(No) + 1, 1) AS No FROM mst_ReadingText";
        query_.Open();
        const std::string no = query_.FieldByName("No").AsString();
        query_.Close();
        query_.SQL =
            "INSERT INTO mst_ReadingText (ReadingTextID, No, TitleKana, AuthorKana, Title, "
            "Author, ReadingText, Note, LastDateTime, Used) VALUES (CAST(? AS integer), CAST(? "
            "AS integer), ?, ?, ?, ?, '', '', ?, CAST(? AS boolean))";
        query_.SetParams(
            {id, no, f.TitleKana, f.AuthorKana, f.Title, f.Author, now, f.Used ? "true" : "false"});
        query_.ExecSQL();
        // ReadingTextBlob takes a string it may fill, as in ReadText, so it gets a copy of the
        // const body.
        std::string stream = body;
        dm_.ReadingTextBlob(id, stream, "ReadingText", true);
        query_.SQL =
            "INSERT INTO mst_TrainingReadingText (TrainingID, ReadingTextID) VALUES (CAST(? AS "
            "integer), CAST(? AS integer))";
        query_.SetParams({std::to_string(trainingId), id});
        query_.ExecSQL();
    });
    return id;
}

// Writes nothing, so LastDateTime stays as it was.
void CDBReadingText::KeepText(const std::string& readingTextId) {
    query_.Close();
    query_.SQL =
        "SELECT COUNT(*) AS Cnt FROM mst_ReadingText WHERE ReadingTextID = CAST(? AS integer)";
    query_.SetParams({readingTextId});
    query_.Open();
    const int n = query_.FieldByName("Cnt").AsInteger();
    query_.Close();
    if (n != 1) throw EDatabaseError("the reading text " + readingTextId + " is gone");
}

void CDBReadingText::UpdateText(const std::string& readingTextId, const CReadingTextFields& f,
                                const std::string& body) {
    RunInTransaction(dm_.Database, [&] {
        const std::string now = gCommonFunc.GetServerDateTime();
        query_.Close();
        query_.SQL =
            "UPDATE mst_ReadingText SET TitleKana = ?, AuthorKana = ?, Title = ?, Author = ?, "
            "ReadingText = '', LastDateTime = ?, Used = CAST(? AS boolean) "
            "WHERE ReadingTextID = CAST(? AS integer)";
        query_.SetParams({f.TitleKana, f.AuthorKana, f.Title, f.Author, now,
                          f.Used ? "true" : "false", readingTextId});
        // No row matched: throwing here rolls back before the body is written.
        if (query_.ExecSQL() != 1)
            throw EDatabaseError("the reading text " + readingTextId + " is gone");
        std::string stream = body;
        dm_.ReadingTextBlob(readingTextId, stream, "ReadingText", true);
    });
}

void CDBReadingText::DeleteText(const std::string& readingTextId) {
    RunInTransaction(dm_.Database, [&] {
        query_.Close();
        query_.SQL = "DELETE FROM mst_ReadingText WHERE ReadingTextID = CAST(? AS integer)";
        query_.SetParams({readingTextId});
        query_.ExecSQL();
        // The single parameter set above serves this statement too. The links go for every
        // training, not just one.
        query_.SQL = "DELETE FROM mst_TrainingReadingText WHERE ReadingTextID = CAST(? AS integer)";
        query_.ExecSQL();
    });
}

// The numbers are the caller's and are not read again: with id1 7 at No 3 and id2 9 at No 4, text
// 7 gets 4 and text 9 gets 3.
void CDBReadingText::SwapNo(int id1, int no1, int id2, int no2) {
    RunInTransaction(dm_.Database, [&] {
        const char* sql =
            "UPDATE mst_ReadingText SET No = CAST(? AS integer), LastDateTime = ? "
            "WHERE ReadingTextID = CAST(? AS integer)";
        std::string now = gCommonFunc.GetServerDateTime();
        query_.Close();
        query_.SQL = sql;
        query_.SetParams({std::to_string(no2), now, std::to_string(id1)});
        query_.ExecSQL();
        now = gCommonFunc.GetServerDateTime();
        query_.SetParams({std::to_string(no1), now, std::to_string(id2)});
        query_.ExecSQL();
    });
}

}  // namespace manager
