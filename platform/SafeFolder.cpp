#include "platform/SafeFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/Paths.h"

namespace platform {
namespace {

std::string AccountName(uid_t uid) {
    if (const passwd* pw = getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        if (next > pos) parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::optional<FolderRefusal> JudgeOne(const std::string& path, const struct stat& st) {
    const bool link = S_ISLNK(st.st_mode);
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return FolderRefusal{path, std::string(link ? "別のアカウントのシンボリックリンクです"
                                                    : "別のアカウントのフォルダです") +
                                       "（持ち主「" + AccountName(st.st_uid) + "」）"};
    // A link's own mode means nothing; a sticky folder lets each account
    // rename only its own entries.
    if (!link && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return FolderRefusal{path, "他のアカウントも書き込めるフォルダです"};
    return std::nullopt;
}

thread_local FolderRefusal g_last;

std::optional<FolderRefusal> JudgeWholePath(const std::string& folder);

}  // namespace

std::string FolderRefusal::Text() const { return "フォルダ「" + Folder + "」は" + Reason + "。"; }

std::optional<FolderRefusal> JudgeFolderPath(const std::string& folder) {
    std::optional<FolderRefusal> r = JudgeWholePath(folder);
    if (r) g_last = *r;  // for FileErrorReason(kUnsafeFolderError)
    return r;
}

namespace {

std::optional<FolderRefusal> JudgeWholePath(const std::string& folder) {
    std::string start = folder;
    if (start.empty() || start[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
        start = std::string(cwd) + "/" + start;
    }
    std::vector<std::string> todo = Split(start);
    std::vector<std::string> done;  // the real folders judged so far
    struct stat st {};
    if (lstat("/", &st) == 0)
        if (auto r = JudgeOne("/", st)) return r;
    int links = 0;
    size_t i = 0;
    while (i < todo.size()) {
        const std::string part = todo[i++];
        if (part == ".") continue;
        if (part == "..") {
            if (!done.empty()) done.pop_back();
            continue;
        }
        done.push_back(part);
        const std::string path = Join(done);
        if (lstat(path.c_str(), &st) != 0) return std::nullopt;  // the rest is made later
        if (auto r = JudgeOne(path, st)) return r;
        if (S_ISLNK(st.st_mode)) {
            if (++links > 40) return std::nullopt;  // a loop: opening it fails anyway
            char target[PATH_MAX];
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            if (n <= 0) return std::nullopt;
            const std::string to(target, static_cast<size_t>(n));
            done.pop_back();
            if (to[0] == '/') done.clear();
            std::vector<std::string> rest = Split(to);
            rest.insert(rest.end(), todo.begin() + static_cast<std::ptrdiff_t>(i), todo.end());
            todo = std::move(rest);
            i = 0;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return std::nullopt;  // not a folder: the writer fails
    }
    return std::nullopt;
}

}  // namespace

std::string RefusedFolderText(const std::string& folder) {
    const std::optional<FolderRefusal> r = JudgeFolderPath(folder);
    if (!r) return {};
    SetLastFolderRefusal(*r);
    return FileErrorReason(kUnsafeFolderError);
}

void SetLastFolderRefusal(const FolderRefusal& refusal) { g_last = refusal; }
const FolderRefusal& LastFolderRefusal() { return g_last; }

}  // namespace platform
