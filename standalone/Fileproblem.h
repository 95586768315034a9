#pragma once
// What HOLM tells a person about a file it could not use: the file, the
// reason in Japanese and what to do about it. Every box of HOLM that names a
// file's failure takes its words from here.
#include <string>

namespace holm {

enum class FileUse { Read, Write, Delete };
// The person's own data (profile, results) lives outside the installation;
// only the program's content files come back by installing again.
enum class FileOwner { Data, Program };

// Reasons beyond errno.
inline constexpr int kNoUserYet = -1;          // the store has no user (no folder)
inline constexpr int kContentDamaged = -1000;  // a content file read but unusable
inline constexpr int kNotCp932Text = -1001;    // read, but not Shift_JIS (CP932) text
// Read in part; what HOLM could read is used and the file is left as it is.
inline constexpr int kLastRecordCut = -1002;    // a results file ends inside a record
inline constexpr int kNotRuns = -1003;          // records of a results file that are no run
inline constexpr int kProfileRepaired = -1004;  // a damaged profile written anew from what read

struct FileProblem {
    std::string Path;          // the file by its full path
    std::string What;          // 「…」を読み込めませんでした。
    std::string Reason;        // 理由
    std::string Remedy;        // what to do
    std::string Text() const;  // the three, as a box shows them
};

// The one place that words a file's failure: error is an errno value (or one
// of the reasons above); path is the file as the box names it.
FileProblem DescribeFileProblem(const std::string& path, int error, FileUse use,
                                FileOwner whose = FileOwner::Data);

// A file as the boxes name it: by its full path, wherever HOLM was started from.
std::string FullPath(const std::string& file);

// Why the file cannot be read now (0 when it can): a folder in its place is
// EISDIR, never read as an empty file.
int ReadProblem(const std::string& path);

}  // namespace holm
