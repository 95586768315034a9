#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { Release(); }

namespace {

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string NamedMutex::LockDirectory() {
    const char* env = std::getenv("SOLVANE_LOCK_DIR");
    if (env && *env) return env;
    // The login session's own folder: the programs of one account exclude
    // each other, those of another account never meet them.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/solvane";
    // Without one (after su): the account's home, where no other account can
    // make a folder first, unlike a name in /tmp.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/solvane/locks";
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.local/state/solvane/locks";
}

namespace {

std::string Reason(const char* what, int err) {
    return std::string(what) + "（" + std::strerror(err) + "）";
}

// The folder is made for this user alone, with the folders above it that are
// missing; one that exists must be a real folder of ours that nobody else
// can write into, or another account could take or remove our lock files.
bool MakeOwnFolder(const std::string& dir, std::string& error) {
    for (size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        const std::string parent = dir.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Reason("作成できません", errno);
            return false;
        }
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Reason("作成できません", errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        error = Reason("調べられません", errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = "フォルダではなくシンボリックリンクです";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "フォルダではありません";
        return false;
    }
    if (st.st_uid != getuid()) {
        error = "別のアカウントのフォルダです";
        return false;
    }
    if ((st.st_mode & 022) != 0) {
        error = "他のアカウントも書き込めるフォルダです";
        return false;
    }
    return true;
}

}  // namespace

std::string NamedMutex::SanitizeName(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        // A leading '.' would make "." or ".." possible; escape it too.
        if (plain && !(c == '.' && out.empty())) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (out.empty()) out = "%00";
    return out;
}

std::string NamedMutex::LockFilePath() const {
    return LockDirectory() + "/" + SanitizeName(name_) + ".lock";
}

bool NamedMutex::Acquire() {
    if (fd_ >= 0) return true;
    heldElsewhere_ = false;
    lastError_.clear();
    const std::string dir = LockDirectory();
    if (dir.empty()) {
        lastError_ = "ロック用のフォルダを置くホームフォルダがわかりません。";
        return false;
    }
    std::string why;
    if (!MakeOwnFolder(dir, why)) {
        lastError_ = "ロック用のフォルダ「" + dir + "」を使えません: " + why + "。";
        return false;
    }
    const std::string path = LockFilePath();
    // flock needs no write access; the file is only ever locked.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lastError_ =
            "ロックファイル「" + path + "」を使えません: " + Reason("開けません", errno) + "。";
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        heldElsewhere_ = err == EWOULDBLOCK;
        if (!heldElsewhere_)
            lastError_ = "ロックファイル「" + path +
                         "」を使えません: " + Reason("ロックできません", err) + "。";
        return false;
    }
    fd_ = fd;
    return true;
}

std::string NamedMutex::RefusalText() const {
    if (heldElsewhere_ || lastError_.empty()) return "アプリケーションを二重起動できません.";
    return lastError_ + "\nそのため起動できません。";
}

bool NamedMutex::IsHeld() const { return fd_ >= 0; }

void NamedMutex::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace platform
