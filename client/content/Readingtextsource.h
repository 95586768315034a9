#pragma once
// The reading-text copies' source in the shared database, through the data module.
#include "client/content/Dbondokureibun.h"

namespace client {

class TDataModuleDB;

class CReadingTextSourceDB : public IReadingTextSource {
public:
    explicit CReadingTextSourceDB(TDataModuleDB& dataModule) : DataModule(dataModule) {}

    // On Query1, which keeps the rows afterwards (the next operation replaces them).
    std::vector<ReadingTextRow> ListReadingTexts(int32_t trainingID) override;
    // On Query2. A failure throws, so that an unfetched body is never taken for an empty one.
    std::string GetReadingText(int32_t readingTextID) override;

private:
    TDataModuleDB& DataModule;
};

// Refreshes both copies from the process-wide data module (nothing when there is none).
void SyncReadingCopies(CDBOndokuReibun& reibun, CDBOndokuReibun& dokusyo);

}  // namespace client
