#pragma once
// A file that appears under its final name only when it is complete.
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileLayer.h"
#include "platform/Paths.h"

namespace platform {

// Created under a temporary name in the folder of its final name (a private
// file 0600 from the start), renamed into place by Commit. A file never
// committed is removed by Discard or the destructor; one left behind by a
// writer that was killed is removed by RemoveAbandonedFiles. While open, the
// writer holds a lock on it, so a file still being written is never taken
// for an abandoned one.
//
// A child program writes through Descriptor() (its standard output), never
// by the temporary name. Writers that can only open a file by name (a
// printer) write to TempPath(); the file keeps its mode when they truncate it.
class WholeFile {
public:
    explicit WholeFile(std::string finalPath, FileMode mode = FileMode::Private);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file; false (Error() says why) when it cannot. A
    // file, private or shared, is refused in a folder that another account
    // may change anywhere along its path (JudgeFolderPath; ErrorNumber
    // kUnsafeFolderError).
    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, renames into place and flushes the folder; false leaves
    // neither the temporary file nor a changed final file.
    bool Commit();
    // For a file a writer filled through TempPath(): commits only when the
    // writer says it finished (writerOk) and the file is whole in its format
    // (IsWholeFile); otherwise nothing takes the final name and ErrorNumber
    // is ENOSPC on a full disk, else kIncompleteFileError.
    bool CommitWritten(WrittenFormat format, bool writerOk);
    void Discard();
    // When the final name turns out to be another account's (a sticky folder
    // lets nobody replace it), Commit takes the names `next` gives instead
    // (from the name taken), the first that nobody holds; FinalPath() is then
    // the name used. Without it such a Commit fails, naming the holder.
    void SetNextNameWhenTaken(std::function<std::string(const std::string& taken)> next) {
        next_ = std::move(next);
    }

    // Commit never replaces a file of the final name, whoever holds it (a
    // dump of a minute before, kept by a writer still running): it takes the
    // names SetNextNameWhenTaken gives instead, or fails.
    void SetNeverReplace() { neverReplace_ = true; }

    const std::string& FinalPath() const { return final_; }
    const std::string& TempPath() const { return temp_; }
    int Descriptor() const { return fd_; }
    // Why it failed, in Japanese for a person, naming the step.
    const std::string& Error() const { return error_; }
    int ErrorNumber() const { return errno_; }  // errno of the step that failed; 0 before one

private:
    bool Fail(const char* step);
    bool Replaced();
    bool Committed();
    bool TakeNextFreeName();

    std::function<std::string(const std::string&)> next_;
    std::string final_, temp_, error_;
    int errno_ = 0;
    FileMode mode_;
    int fd_ = -1;
    bool neverReplace_ = false;
};

// Removes, in folder, the temporary files of WholeFile writers whose final
// name the writer of that kind of file makes (isFinalName) and whose writer
// has ended without committing (killed, or the machine stopped). Files of
// running writers stay, and so does every file of another shape. Returns how
// many were removed.
int RemoveAbandonedFiles(const std::string& folder,
                         const std::function<bool(std::string_view finalName)>& isFinalName);

// The final name of a WholeFile temporary name (".NAME.XXXXXX.part", XXXXXX
// as mkstemp makes it), or "" when fileName has another shape.
std::string_view WholeFileFinalName(std::string_view fileName);

// Removes the name path (a link itself, never what it points at); a name that is not there counts
// as removed. false with errno in *error otherwise.
bool RemoveFileName(const std::string& path, int* error = nullptr);

// Moves path aside under a free name beside it ("PATH.SUFFIX", then "PATH.SUFFIX-2" ...), never
// over an existing file. Returns the new path, or "" with errno in *error.
std::string KeepAside(const std::string& path, const std::string& suffix, int* error = nullptr);

}  // namespace platform
