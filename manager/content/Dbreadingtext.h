#pragma once
// Reading texts of the two reading exercises (TrainingID 14 and 26): their
// list, one text, creating, saving, deleting and reordering. A body is the
// CP932 bytes of a text file, every line break CR LF, kept as bytes.
#include <string>
#include <string_view>
#include <vector>

#include "manager/shell/Dbaccess.h"

namespace manager {

class TDataModuleDB;

struct CReadingTextRow {
    int ReadingTextID = 0;
    int No = 0;
    std::string TitleKana;
    std::string AuthorKana;
    std::string Title;
    std::string Author;
    std::string Date;  // "yyyy/mm/dd" of LastDateTime
    std::string LastDateTime;
    bool Used = true;
    std::string UsedMark;  // "○" / "×"
};

// What the detail panel stores: the four texts already trimmed.
struct CReadingTextFields {
    std::string TitleKana;
    std::string AuthorKana;
    std::string Title;
    std::string Author;
    bool Used = true;
};

class CDBReadingText {
public:
    explicit CDBReadingText(TDataModuleDB& dm);

    // A file's bytes as a body: up to the first NUL, every CR, LF or CR LF
    // as CR LF, nothing else changed.
    static std::string ImportBody(std::string_view fileBytes);
    // The body holds a character other than line breaks.
    static bool HasText(std::string_view body);

    // Texts linked to the training, by No.
    std::vector<CReadingTextRow> ListTexts(int trainingId);
    // One text of the training and its body; false when it is not there.
    bool ReadText(int trainingId, const std::string& readingTextId, CReadingTextRow& row,
                  std::string& body);

    // Each runs in its own transaction and rolls back whole on any failure.
    // InsertText returns the new ReadingTextID after the commit.
    std::string InsertText(int trainingId, const CReadingTextFields& fields,
                           const std::string& body);
    // A text saved without a change: stored as it is; throws when the row is gone.
    void KeepText(const std::string& readingTextId);
    void UpdateText(const std::string& readingTextId, const CReadingTextFields& fields,
                    const std::string& body);
    void DeleteText(const std::string& readingTextId);
    // Gives id1 the No no2 and id2 the No no1, both restamped with the server time.
    void SwapNo(int id1, int no1, int id2, int no2);

private:
    TDataModuleDB& dm_;
    CQuery query_;
};

}  // namespace manager
