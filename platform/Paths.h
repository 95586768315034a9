#pragma once
// File-name checks and path helpers.
#include <string>
#include <string_view>

namespace platform {

// Private: secrets and personal data, files 0600 in folders 0700. Shared:
// what the umask gives.
enum class FileMode { Shared, Private };

// A bare file name: not empty, no '/', '\\', NUL, not "." and no "..".
bool IsPlainFileName(std::string_view name);
// Creates every directory up to the last separator ("a/b/c.txt" -> a/b;
// "a/b/" -> a/b). True if they exist afterwards.
bool MakeSurePathExists(const std::string& dirOrFilePath, FileMode mode = FileMode::Shared);
// ".\\DB\\x.fpr" -> "./DB/x.fpr"; backslashes become slashes.
std::string ToNativePath(std::string_view windowsPath);
// Temp file + fsync + rename: readers see the old file or the whole new one.
// On failure *error (when given) is the errno of the step that failed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     FileMode mode = FileMode::Shared, int* error = nullptr);
// Why a file could not be written or read, in Japanese, for a person: from
// the errno of the failed step ("書き込む権限がありません。"); for
// kUnsafeFolderError, the folder refused and what to do.
std::string FileErrorReason(int error);
// Whole file as bytes, read through the file layer (ReadWholeFile, as
// content); false if it can't be read.
bool ReadFileBytes(const std::string& path, std::string& out);
// Folder of the running program file, ending in '/'; "" when unknown.
std::string ProgramDirectory();
// The user's own data folder for one program: $XDG_DATA_HOME (else
// ~/.local/share) + "/solvane/" + program + "/"; "" without a home.
std::string UserDataDirectory(const std::string& program);

}  // namespace platform
