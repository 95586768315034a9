#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/SafeFolder.h"

namespace platform {

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { Release(); }

namespace {

std::string& ProgramNameSetting() {
    static std::string name;
    return name;
}

std::string ProgramName() {
    if (!ProgramNameSetting().empty()) return ProgramNameSetting();
    return program_invocation_short_name ? program_invocation_short_name : "";
}

std::string HolderPath(const std::string& name) {
    return NamedMutex::LockDirectory() + "/" + NamedMutex::SanitizeName(name) + ".holder";
}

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
    std::string why = FileErrorReason(err);
    const std::string stop = "。";
    if (why.size() >= stop.size() && why.compare(why.size() - stop.size(), stop.size(), stop) == 0)
        why.erase(why.size() - stop.size());
    return std::string(what) + "（" + why + "）";
}

// The folder is made for this user alone, with the folders above it that are
// missing; one that exists must be a real folder of ours that nobody else
// can write into, or another account could take or remove our lock files.
bool JudgedOnTheWay(const std::string& dir, std::string& error) {
    // A folder on the way that another account may change lets it move the
    // lock folder away while a program holds a lock in it.
    const std::optional<FolderRefusal> r = JudgeFolderPath(dir);
    if (!r) return true;
    error = r->Folder == dir ? r->Reason : "途中のフォルダ「" + r->Folder + "」は" + r->Reason;
    return false;
}

bool MakeOwnFolder(const std::string& dir, std::string& error) {
    if (!JudgedOnTheWay(dir, error)) return false;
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
    return JudgedOnTheWay(dir, error);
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

std::string NamedMutex::FrontRequestPath() const {
    return LockDirectory() + "/" + SanitizeName(name_) + ".front";
}

bool NamedMutex::Acquire() {
    if (fd_ >= 0) return true;
    heldElsewhere_ = false;
    knocked_ = false;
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
        knocked_ = heldElsewhere_ && Knock();
        if (!heldElsewhere_)
            lastError_ = "ロックファイル「" + path +
                         "」を使えません: " + Reason("ロックできません", err) + "。";
        return false;
    }
    fd_ = fd;
    Listen();
    // Beside the lock, which program holds it (read only by a refused start).
    WriteFileAtomic(HolderPath(name_), ProgramName(), FileMode::Private);
    return true;
}

std::string NamedMutex::HolderProgram() const {
    if (!heldElsewhere_) return {};
    std::string name;
    if (!ReadFileBytes(HolderPath(name_), name) || name.size() > 64) return {};
    // a name of letters, digits and a few marks, nothing to show otherwise
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return {};
    return name;
}

void NamedMutex::SetProgramName(std::string name) { ProgramNameSetting() = std::move(name); }

namespace {

NamedMutex::FrontListener g_frontListener = nullptr;
std::vector<int>& OpenListeners() {
    static std::vector<int> fds;
    return fds;
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;  // then nobody is told
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

void NamedMutex::SetFrontListener(FrontListener listener) {
    g_frontListener = listener;
    if (listener)
        for (const int fd : OpenListeners()) listener(fd, true);
}

void NamedMutex::Listen() {
    sockaddr_un addr;
    const std::string path = FrontRequestPath();
    if (!SocketAddress(path, addr)) return;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return;
    // What has the name now was left by an earlier holder: the lock is ours.
    unlink(path.c_str());
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 4) != 0) {
        close(s);
        return;
    }
    listenFd_ = s;
    OpenListeners().push_back(s);
    if (g_frontListener) g_frontListener(s, true);
}

bool NamedMutex::Knock() const {
    sockaddr_un addr;
    if (!SocketAddress(FrontRequestPath(), addr)) return false;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    const bool heard = connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                       send(s, "F", 1, MSG_NOSIGNAL) == 1;
    close(s);
    return heard;
}

std::string NamedMutex::RefusalText() const {
    if (heldElsewhere_ || lastError_.empty()) return "アプリケーションを二重起動できません.";
    return lastError_ +
           "\nそのため起動できません。\n"
           "名前を挙げたフォルダを、自分のアカウントだけが書き込めるフォルダに直すか、"
           "取り除いてから、もう一度起動してください。"
           "わからないときは、この画面をシステムの管理者に見せてください。";
}

bool NamedMutex::IsHeld() const { return fd_ >= 0; }

void NamedMutex::Release() {
    if (listenFd_ >= 0) {
        if (g_frontListener) g_frontListener(listenFd_, false);
        auto& open = OpenListeners();
        open.erase(std::remove(open.begin(), open.end(), listenFd_), open.end());
        close(listenFd_);
        listenFd_ = -1;
        unlink(FrontRequestPath().c_str());
    }
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

namespace {

// How a person knows each program that takes this lock: its full name and
// the short one of a sentence.
struct ShownProgram {
    const char* file;
    const char* full;
    const char* brief;
};
constexpr ShownProgram kShownPrograms[] = {
    {"HOLM", "HOLM", "HOLM"},
    {"ZENTClient", "トレーニングソフト（ZENTClient）", "トレーニングソフト"},
    {"ZENTManager", "管理ソフト（ZENTManager）", "管理ソフト"},
};

const ShownProgram* Shown(const std::string& file) {
    for (const ShownProgram& p : kShownPrograms)
        if (file == p.file) return &p;
    return nullptr;
}

// A Latin name stands apart from the Japanese around it: before what follows
// it, and after what comes before it (Spaced).
bool Latin(const std::string& name) {
    return !name.empty() && static_cast<unsigned char>(name.back()) < 0x80;
}
std::string Before(const std::string& name) { return Latin(name) ? name + " " : name; }
std::string Spaced(const std::string& name) { return Latin(name) ? " " + name + " " : name; }

}  // namespace

std::string SecondStartText(const NamedMutex& mutex, const std::string& self) {
    std::string text = mutex.RefusalText();
    if (!mutex.HeldElsewhere()) return text;
    const std::string holder = mutex.HolderProgram();
    if (holder.empty()) return text;
    const ShownProgram* me = Shown(self);
    const std::string myFull = me ? me->full : self;
    const std::string myBrief = me ? me->brief : self;
    if (holder == self)
        return text + "\n\n" + Before(myFull) + "はすでに起動しています。起動している" +
               Spaced(myBrief) + "をお使いください。";
    if (const ShownProgram* other = Shown(holder))
        return text + "\n\n" + Before(other->full) + "が起動しています。\n" + Before(myBrief) +
               "を使うには、先に" + Spaced(other->brief) + "を終了してください。";
    return text + "\n\n起動しているプログラム：" + holder + "\n" + Before(myBrief) +
           "を使うには、先にそのプログラムを終了してください。";
}

}  // namespace platform
