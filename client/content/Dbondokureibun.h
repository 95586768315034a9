#pragma once
// A local copy of one training's reading texts: a folder with "index.txt"
// (six lines a text: ID, title, author, body file, last change, empty) and
// one body file per text, refreshed from the shared database once a start.
// The stand-alone trainer reads its own index layout (four lines a text) and
// never refreshes.
#include <cstdint>
#include <string>
#include <vector>

#include "client/content/Textlines.h"

namespace client {

// One reading text linked to a training, as the database lists it.
struct ReadingTextRow {
    int32_t ReadingTextID = 0;
    int32_t No = 0;
    std::string Title;
    std::string Author;
    std::string LastDateTime;
    bool Used = false;
};

// Where the copy is refreshed from (the client's data module; tests give their own).
class IReadingTextSource {
public:
    virtual ~IReadingTextSource() = default;
    // The texts linked to the training, ordered by No. Throws on failure.
    virtual std::vector<ReadingTextRow> ListReadingTexts(int32_t trainingID) = 0;
    // The body's CP932 bytes as stored; empty when missing. Throws on failure.
    virtual std::string GetReadingText(int32_t readingTextID) = 0;
};

class CDBOndokuReibun {
public:
    static constexpr int LinesPerEntry = 6;
    static constexpr int StandaloneLinesPerEntry = 4;

    CDBOndokuReibun() = default;
    virtual ~CDBOndokuReibun();

    // Always 0: an unreadable or missing index gives an empty copy.
    int Open(const std::string& directory, int trainingID);
    // Stand-alone trainer: kind 1 "./sysdata/reibun/", kind 2 "./sysdata/dokusyo/".
    // 0 when the index has more than 3 lines, 2 otherwise, 1 when it cannot be read.
    int Open(int kind);

    // Brings the folder in line with the source; any failure ends it silently.
    void Sync(IReadingTextSource& source);

    // 0 selected; 1 no such entry; 2 the body cannot be read; 3 the body has no line.
    int Select(int i);

    // Text size index and page remembered in "./reibun.ini" for the selected text.
    bool ReadIniPosition(int& first, int& second) const;

    // Readers of one entry in either index layout ("" when out of range).
    std::string EntryTitle(int i) const;
    std::string EntryAuthor(int i) const;
    std::string EntryFileName(int i) const;

    void Clear();

    std::string Directory;
    std::string IndexPath;
    int TrainingID = 0;
    CStringList Index;
    CStringList Text;
    int Count = 0;
    int Selected = -1;

private:
    std::string IndexLine(int i, int line) const;
    int EntryLines() const { return Kind == 0 ? LinesPerEntry : StandaloneLinesPerEntry; }
    void Reset(const std::string& directory);

    int Kind = 0;  // 0 for the client's layout, else the stand-alone kind
};

}  // namespace client
