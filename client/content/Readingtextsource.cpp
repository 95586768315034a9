#include "client/content/Readingtextsource.h"

#include "client/_datamoduledb.h"

namespace client {
namespace {

// Closes the connection however the statement ended; the rows stay readable.
struct DisconnectAtEnd {
    TDataModuleDB& dm;
    ~DisconnectAtEnd() {
        try {
            if (dm.Database) dm.Database->Disconnect();
        } catch (...) {
        }
    }
};

}  // namespace

std::vector<ReadingTextRow> CReadingTextSourceDB::ListReadingTexts(int32_t trainingID) {
    DisconnectAtEnd closer{DataModule};
    ILibDBQuery& q = *DataModule.Query1;
    q.SQL.Clear();
    q.SQL.Add("SELECT r.ReadingTextID, r.No, r.Title, r.Author, r.LastDateTime, r.Used");
    q.SQL.Add("FROM mst_ReadingText r");
    q.SQL.Add("INNER JOIN mst_TrainingReadingText t ON t.ReadingTextID = r.ReadingTextID");
    q.SQL.Add("WHERE t.TrainingID = $1");
    q.SQL.Add("ORDER BY r.No, r.ReadingTextID");
    q.Params.Clear();
    q.Params.Add(trainingID);
    q.Open();
    // Fields by the names the statement gives them: the tablet driver
    // matches names by exact case.
    std::vector<ReadingTextRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        ReadingTextRow row;
        row.ReadingTextID = q.FieldAsInteger("ReadingTextID");
        row.No = q.FieldAsInteger("No");
        row.Title = q.FieldAsString("Title");
        row.Author = q.FieldAsString("Author");
        row.LastDateTime = q.FieldAsString("LastDateTime");
        row.Used = q.FieldAsBoolean("Used");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CReadingTextSourceDB::GetReadingText(int32_t readingTextID) {
    DisconnectAtEnd closer{DataModule};
    ILibDBQuery& q = *DataModule.Query2;
    q.SQL.Clear();
    q.SQL.Add("SELECT ReadingText FROM mst_ReadingText WHERE ReadingTextID = $1");
    q.Params.Clear();
    q.Params.Add(readingTextID);
    q.Open();
    std::string body;
    if (q.RecordCount > 0) {
        q.First();
        body = q.FieldAsCp932("ReadingText");
    }
    q.Release();
    return body;
}

void SyncReadingCopies(CDBOndokuReibun& reibun, CDBOndokuReibun& dokusyo) {
    if (!DataModuleDB) return;
    CReadingTextSourceDB source(*DataModuleDB);
    reibun.Sync(source);
    dokusyo.Sync(source);
}

}  // namespace client
