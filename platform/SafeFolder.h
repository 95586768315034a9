#pragma once
// Whether a folder may receive personal data or per-account state: judged
// along its whole path, since another account that may rename any folder on
// the way can move ours away or put its own in its place.
#include <sys/stat.h>

#include <optional>
#include <string>

namespace platform {

struct FolderRefusal {
    std::string Folder;  // the folder (or link) on the way that another account may change
    std::string Reason;  // why, in Japanese ("他のアカウントも書き込めるフォルダです")
    // "フォルダ「Folder」はReason。"
    std::string Text() const;
};

// Every folder from the root down to `folder` that exists (symbolic links on
// the way followed, each link judged too) must be one that no other account
// may change: not writable by others unless sticky (as /tmp is), and owned by
// this account or root. The first that is not is returned; nullopt when all
// are (a refusal is also kept as this thread's last). Folders that do not
// exist yet are left to whoever makes them.
std::optional<FolderRefusal> JudgeFolderPath(const std::string& folder);

// Why another account may write into the entry `st` (of `path`, open as
// `fd` when fd >= 0): the others' write bit, a write entry of an ACL for
// another account or a group another account is in, or the group's write bit
// unless the group is one of this account's that no other account is in
// (listed, or as its primary group): a user private group, as Debian's umask
// 002 gives ~/Documents 0775, is the account's own. Sticky
// folders, where each account renames only its own entries, pass. nullopt
// when no other account may.
std::optional<std::string> OtherAccountMayWrite(int fd, const std::string& path,
                                                const struct stat& st);
// An account other than this one and root that is in group gid (a member,
// or by its primary group), or nullopt.
std::optional<std::string> GroupWithOtherAccount(gid_t gid);

// For a box: why nothing personal may be saved in folder (the folder on its
// path named, and what to do), or "" when it may.
std::string RefusedFolderText(const std::string& folder);

// The errno-like code of a write that JudgeFolderPath refused; FileErrorReason
// of it is the refusal's text (the last one of this thread).
inline constexpr int kUnsafeFolderError = 0x5346;
void SetLastFolderRefusal(const FolderRefusal& refusal);
const FolderRefusal& LastFolderRefusal();

}  // namespace platform
