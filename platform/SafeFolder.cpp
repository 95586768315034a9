#include "platform/SafeFolder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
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

std::string GroupName(gid_t gid) {
    if (const group* gr = getgrgid(gid); gr && gr->gr_name) return gr->gr_name;
    return "gid " + std::to_string(gid);
}

// The entries of a POSIX access ACL as the kernel keeps them in the
// extended attribute (version 2, then tag/perm/id records).
struct AclEntry {
    uint16_t Tag, Perm;
    uint32_t Id;
};
constexpr uint16_t kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10;
constexpr uint16_t kAclWrite = 0x02;

std::vector<AclEntry> AccessAcl(int fd, const std::string& path) {
    char buf[4096];
    const ssize_t n = fd >= 0 ? fgetxattr(fd, "system.posix_acl_access", buf, sizeof buf)
                              : lgetxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
    std::vector<AclEntry> entries;
    if (n < 4) return entries;
    for (size_t at = 4; at + 8 <= static_cast<size_t>(n); at += 8) {
        AclEntry e{};
        std::memcpy(&e.Tag, buf + at, 2);
        std::memcpy(&e.Perm, buf + at + 2, 2);
        std::memcpy(&e.Id, buf + at + 4, 4);
        entries.push_back(e);
    }
    return entries;
}

bool IsOtherAccount(uid_t uid) { return uid != geteuid() && uid != 0; }

// Whether this account is in group gid (its primary group or one of the others).
bool InGroup(gid_t gid) {
    if (gid == getegid()) return true;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == gid) return true;
    return false;
}

}  // namespace

std::optional<std::string> GroupWithOtherAccount(gid_t gid) {
    // Root may write anywhere anyway; only the others count.
    char buf[16384];
    group gr{};
    group* g = nullptr;
    if (getgrgid_r(gid, &gr, buf, sizeof buf, &g) == 0 && g && g->gr_mem)
        for (char** m = g->gr_mem; *m; ++m)
            if (const passwd* pw = getpwnam(*m); !pw || IsOtherAccount(pw->pw_uid)) return *m;
    // An account whose primary group it is belongs to it without being listed.
    static std::mutex m;
    const std::lock_guard lock(m);
    setpwent();
    std::optional<std::string> found;
    while (const passwd* pw = getpwent())
        if (pw->pw_gid == gid && IsOtherAccount(pw->pw_uid)) {
            found = pw->pw_name ? pw->pw_name : "uid " + std::to_string(pw->pw_uid);
            break;
        }
    endpwent();
    return found;
}

std::optional<std::string> OtherAccountMayWrite(int fd, const std::string& path,
                                                const struct stat& st) {
    // A sticky folder lets each account rename only its own entries.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return std::nullopt;
    if (st.st_mode & S_IWOTH) return std::string("他のアカウントも書き込めるフォルダです");
    const std::vector<AclEntry> acl = AccessAcl(fd, path);
    // With an ACL the group bits of the mode are its mask.
    bool maskWrite = (st.st_mode & S_IWGRP) != 0;
    bool groupObjWrite = maskWrite;
    for (const AclEntry& e : acl) {
        if (e.Tag == kAclMask) maskWrite = (e.Perm & kAclWrite) != 0;
        if (e.Tag == kAclGroupObj) groupObjWrite = (e.Perm & kAclWrite) != 0;
    }
    if (!maskWrite) return std::nullopt;
    for (const AclEntry& e : acl) {
        if (!(e.Perm & kAclWrite)) continue;
        if (e.Tag == kAclUser && IsOtherAccount(e.Id))
            return "アクセス制御リストで別のアカウント「" + AccountName(e.Id) +
                   "」も書き込めるフォルダです";
        if (e.Tag == kAclGroup) {
            if (const auto who = GroupWithOtherAccount(e.Id))
                return "アクセス制御リストでグループ「" + GroupName(e.Id) + "」の別のアカウント「" +
                       *who + "」も書き込めるフォルダです";
            if (!InGroup(e.Id))
                return "アクセス制御リストで別のグループ「" + GroupName(e.Id) +
                       "」も書き込めるフォルダです";
        }
    }
    // Only a group of this account's own that no other account is in is its own.
    if (groupObjWrite) {
        if (const auto who = GroupWithOtherAccount(st.st_gid))
            return "他のアカウントも書き込めるフォルダです（グループ「" + GroupName(st.st_gid) +
                   "」のアカウント「" + *who + "」）";
        if (!InGroup(st.st_gid))
            return "他のアカウントも書き込めるフォルダです（グループ「" + GroupName(st.st_gid) +
                   "」）";
    }
    return std::nullopt;
}

namespace {

std::optional<FolderRefusal> JudgeOne(const std::string& path, const struct stat& st) {
    const bool link = S_ISLNK(st.st_mode);
    if (IsOtherAccount(st.st_uid))
        return FolderRefusal{path, std::string(link ? "別のアカウントのシンボリックリンクです"
                                                    : "別のアカウントのフォルダです") +
                                       "（持ち主「" + AccountName(st.st_uid) + "」）"};
    // A link's own mode means nothing.
    if (link) return std::nullopt;
    if (auto why = OtherAccountMayWrite(-1, path, st)) return FolderRefusal{path, *why};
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
