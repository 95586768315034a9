#pragma once
// A file that appears under its final name only when it is complete.
#include <string>
#include <string_view>

#include "platform/Paths.h"

namespace platform {

// Created under a temporary name in the folder of its final name (a private
// file 0600 from the start), renamed into place by Commit. A file never
// committed is removed by Discard or the destructor; one left behind by a
// writer that was killed is removed by RemoveAbandonedFiles. While open, the
// writer holds a lock on it, so a file still being written is never taken
// for an abandoned one.
//
// Writers that open the file by name themselves (a printer, a child program)
// write to TempPath(); the file keeps its mode when they truncate it.
class WholeFile {
public:
    explicit WholeFile(std::string finalPath, FileMode mode = FileMode::Private);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file; false (Error() says why) when it cannot.
    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, renames into place and flushes the folder; false leaves
    // neither the temporary file nor a changed final file.
    bool Commit();
    void Discard();

    const std::string& FinalPath() const { return final_; }
    const std::string& TempPath() const { return temp_; }
    const std::string& Error() const { return error_; }
    int ErrorNumber() const { return errno_; }  // errno of the step that failed; 0 before one

private:
    bool Fail(const char* step);

    std::string final_, temp_, error_;
    int errno_ = 0;
    FileMode mode_;
    int fd_ = -1;
};

// Removes, in folder, the temporary files of WholeFile writers whose final
// name ends in finalSuffix and whose writer has ended without committing
// (killed, or the machine stopped). Files of running writers stay. Returns
// how many were removed.
int RemoveAbandonedFiles(const std::string& folder, std::string_view finalSuffix);

// Whether fileName is a WholeFile temporary name (".NAME.XXXXXX.part") whose
// final NAME ends in finalSuffix.
bool IsWholeFileTemp(std::string_view fileName, std::string_view finalSuffix);

}  // namespace platform
