#pragma once
// What a program tells a person about a file it could not use: the file, the
// reason in Japanese and what to do about it. Every box of HOLM and Tokedit
// that names a file's failure takes its words from here.
#include <string>

namespace platform {

enum class FileUse { Read, Write, Delete };
// The person's own files (a profile, results, a text being edited) live
// outside the installation; only a program's content files come back from
// the program's own copy.
enum class FileOwner { Data, Program };

// Reasons beyond errno.
inline constexpr int kNoUserYet = -1;          // the store has no user (no folder)
inline constexpr int kContentDamaged = -1000;  // a content file read but unusable
inline constexpr int kNotCp932Text = -1001;    // read, but not Shift_JIS (CP932) text
// Read in part; what HOLM could read is used and the file is left as it is.
inline constexpr int kLastRecordCut = -1002;    // a results file ends inside a record
inline constexpr int kNotRuns = -1003;          // records of a results file that are no run
inline constexpr int kProfileRepaired = -1004;  // a damaged profile written anew from what read
inline constexpr int kProfileCut = -1007;       // a profile cut short, written anew from what read
inline constexpr int kNotAnyText = -1005;       // text in none of the encodings an editor opens
inline constexpr int kNotCp932Char = -1006;     // a text holds a character CP932 cannot hold

struct FileProblem {
    std::string Path;          // the file by its full path
    std::string What;          // 「…」を読み込めませんでした。
    std::string Reason;        // 理由
    std::string Remedy;        // what to do
    std::string Text() const;  // the three, as a box shows them
};

// The one place that words a file's failure: error is an errno value (or one
// of the reasons above); path is the file as the box names it; program is
// the program whose file it is, as the words name it.
FileProblem DescribeFileProblem(const std::string& path, int error, FileUse use,
                                FileOwner whose = FileOwner::Data,
                                const std::string& program = "HOLM");

// A file as the boxes name it: by its full path, wherever the program was started from.
std::string FullPath(const std::string& file);

// Why the file cannot be read now (0 when it can): a folder in its place is
// EISDIR, never read as an empty file.
int ReadProblem(const std::string& path);

// How a person following HOLM's advice mends a content file that is not
// Shift_JIS text in Tokedit: the names of the button that opens, of the
// answer to its question and of the button that saves, as Tokedit shows them.
inline constexpr const char* kEditorOpenButton = "ファイルを開く";
inline constexpr const char* kEditorYesAnswer = "はい";
inline constexpr const char* kEditorSaveButton = "上書き保存";

}  // namespace platform
