/*
 * Checks and converts file names, creates folders that do not exist yet, and words file errors in
 * Japanese for a person. Writing and reading go through the whole-file layer, and the error number
 * a failed write hands back is what FileErrorReason turns into text. The functions keep no state
 * of their own, though the text for a refused folder comes from LastFolderRefusal rather than from
 * the number. The two folder lookups return a path ending in a slash, or an empty string, and
 * create nothing.
 */
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileLayer.h"
#include "platform/SafeFolder.h"
#include "platform/WholeFile.h"

namespace platform {

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    // Two dots are refused anywhere in the name, not just as the whole of it, so "report..txt" is
    // turned down as well.
    return name.find("..") == std::string_view::npos;
}

// Walks the path one separator at a time, so a parent exists before its child is made: for
// "a/b/c.txt" it tests "a", then "a/b". The empty part before a leading slash is skipped. The mode
// affects only folders created here; existing ones keep their permissions, and a failure leaves
// those already made in place.
bool MakeSurePathExists(const std::string& dirOrFilePath, FileMode mode) {
    const size_t last = dirOrFilePath.find_last_of('/');
    if (last == std::string::npos) return true;  // no directory part
    const std::string dir = dirOrFilePath.substr(0, last);
    size_t pos = 0;
    while (pos <= dir.size()) {
        size_t next = dir.find('/', pos);
        if (next == std::string::npos) next = dir.size();
        const std::string part = dir.substr(0, next);
        if (!part.empty()) {
            struct stat st {};
            if (stat(part.c_str(), &st) != 0) {
                // EEXIST is no failure, because another process may create the folder between the
                // stat and the mkdir.
                if (mkdir(part.c_str(), mode == FileMode::Private ? 0700 : 0777) != 0 &&
                    errno != EEXIST)
                    return false;
            } else if (!S_ISDIR(st.st_mode)) {
                return false;
            }
        }
        pos = next + 1;
    }
    return true;
}

std::string ToNativePath(std::string_view windowsPath) {
    std::string out(windowsPath);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileMode mode, int* error) {
    WholeFile f(path, mode);
    // The chain stops at the first step that fails, so ErrorNumber is asked before another step
    // runs.
    const bool written = f.Open() && f.Write(bytes) && f.Commit();
    if (error) *error = written ? 0 : f.ErrorNumber();
    return written;
}

std::string FileErrorReason(int error) {
    switch (error) {
        case kUnsafeFolderError:
            return LastFolderRefusal().Text() +
                   "\n他のアカウントが中身を入れ替えられる場所には保存できません。"
                   "自分だけが書き込めるフォルダを選んでください。";
        case EACCES:
        case EPERM:
            return "このフォルダーに書き込む権限がありません。";
        case EROFS:
            return "読み取り専用の場所です。";
        case ENOENT:
        case ENOTDIR:
            return "フォルダーが見つかりません。";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case EISDIR:
            return "同じ名前のフォルダーがあります。";
        case EEXIST:
            return "同じ名前のファイルがすでにあります。";
        case EIO:
            return "装置の読み書きに失敗しました。";
        case ELOOP:
            return "シンボリックリンクが多すぎるか、ループしています。";
        case EBUSY:
        case ETXTBSY:
            return "ほかのプログラムが使用中です。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case EFBIG:
            return "ファイルが大きすぎます。";
        case kIncompleteFileError:
            return "ファイルが最後まで書き込まれていません。";
        case kNotRegularFileError:
            return "普通のファイルではありません。";
        case kNotOwnFileError:
            return "別のアカウントのファイルです。";
        case kTooLargeError:
            return "ファイルが大きすぎます。";
        case EXDEV:
            return "別の装置にまたがって名前を付けられません。";
        default:
            // Ours in Japanese; the system's own words beneath, for whoever looks into it.
            return "予期しないエラーです（エラー番号 " + std::to_string(error) + ": " +
                   std::strerror(error) + "）。";
    }
}

bool ReadFileBytes(const std::string& path, std::string& out) {
    return ReadWholeFile(path, FileKind::Content, out);
}

std::string ProgramDirectory() {
    char buf[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string UserDataDirectory(const std::string& program) {
    std::string base;
    // A relative value is passed over as if unset: with XDG_DATA_HOME=data the path is built from
    // HOME instead.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
        base = x;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return base + "/solvane/" + program + "/";
}

}  // namespace platform
