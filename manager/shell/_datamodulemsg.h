#pragma once
// The manager's message catalogue and its message box: every message is
// named by its id; the id's first letter chooses the box.
#include <string>
#include <string_view>
#include <vector>

namespace manager {

struct MessageEntry {
    const char* Id;
    const char* Text;
};

// Every message in order, closed by the entry whose id is "EOF".
extern const MessageEntry MessageCatalogue[];

// Box results, as the callers compare them.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

class TDataModuleMsg {
public:
    TDataModuleMsg() = default;

    // Text of the id (exact, case-sensitive); the argument itself when unknown.
    std::string MessageText(std::string_view id) const;
    // Modal box under "ソルヴァーネ": I = OK, Q = Yes/No, S = Yes/No/Cancel,
    // anything else an error with OK. Returns 1, 6, 7 or 2.
    int ShowMsg(std::string_view id) const;

    // "以下のエラーが発生しました。…" from the ids of the failed rules; empty when none failed.
    std::string ValidationMessage(const std::vector<std::string>& ids) const;
    // Shows the composite message when a rule failed; true when none failed.
    bool ShowValidation(const std::vector<std::string>& ids) const;
    // Refuses the first field (name, UTF-8 text) holding a character CP932
    // cannot hold, naming both; true when every field can be stored.
    bool CheckCp932(const std::vector<std::pair<std::string, std::string>>& fields) const;
    // The error box of a file that could not be written: its path and, from
    // the errno of the failed step, why.
    void ShowFileNotWritten(const std::string& path, int error) const;
};

// The one instance, created at start-up after the database module.
extern TDataModuleMsg* DataModuleMsg;

// The instance, or a default one before start-up made it (used by the data
// classes, which must report even when run alone).
TDataModuleMsg& Msg();

}  // namespace manager
