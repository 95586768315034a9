#include "admin/Adminrun.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "admin/Messages.h"
#include "platform/FileLayer.h"
#include "platform/Paths.h"
#include "platform/Serverlink.h"
#include "platform/WholeFile.h"

extern char** environ;

namespace admin {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string CInstallation::Database() const { return EnvOr("SOLVANE_PG_DBNAME", "velmora"); }

CInstallation CInstallation::FromEnvironment() {
    CInstallation at;
    std::string programDir = platform::ProgramDirectory();  // ends in '/'
    at.Root = Absolute(EnvOr("SOLVANE_ROOT", programDir + "../.."));
    at.Var = Absolute(EnvOr("SOLVANE_VAR", at.Root + "/var"));
    return at;
}

namespace {

// A tool that reads its standard input by name (/dev/stdin: initdb's password) as another
// account needs the pipe to be that account's.
CToolResult Spawn(const std::vector<std::string>& argv, const std::string& input, int stdinOwner,
                  const std::function<void(const std::string&)>& onLine = {});

}  // namespace

CToolResult RunTool(const std::vector<std::string>& argv, const std::string& input) {
    return Spawn(argv, input, -1);
}

namespace {

// How often a tool's end is looked for while its pipes are quiet; once it has ended, how long a
// quiet pipe is waited on and at most how many reads are taken before the rest is left.
constexpr int kCheckEndMs = 200;
constexpr int kQuietAfterEndMs = 50;
constexpr int kRoundsAfterEnd = 1000;

CToolResult Spawn(const std::vector<std::string>& argv, const std::string& input, int stdinOwner,
                  const std::function<void(const std::string&)>& onLine) {
    CToolResult result;
    size_t toldOut = 0, toldErr = 0;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return result;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        return result;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        return result;
    }
    if (stdinOwner >= 0 &&
        ::fchown(in[0], static_cast<uid_t>(stdinOwner), static_cast<gid_t>(-1)) != 0)
        result.Err = std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        result.Err = std::strerror(spawned);
        return result;
    }
    // A tool that stops reading must not stop us.
    ::signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) ::close(inFd), inFd = -1;
    bool outOpen = true, errOpen = true;
    // A tool that starts a server of its own (pg_ctl, the engine's keeper) may leave it holding
    // the pipes after the tool has ended: once the tool is gone, what is left to read is taken
    // and the rest is not waited for, or the program would wait as long as that server runs.
    bool ended = false;
    int status = 0, roundsAfterEnd = 0;
    while (outOpen || errOpen || inFd >= 0) {
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && ++roundsAfterEnd > kRoundsAfterEnd) break;
        pollfd fds[3];
        int n = 0, iOut = -1, iErr = -1, iIn = -1;
        if (outOpen) fds[iOut = n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[iErr = n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[iIn = n++] = {inFd, POLLOUT, 0};
        const int ready = ::poll(fds, n, ended ? kQuietAfterEndMs : kCheckEndMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            if (ended) break;
            continue;
        }
        char buf[8192];
        const auto drain = [&](int i, int fd, std::string& to, bool& open) {
            if (i < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) return;
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got > 0)
                to.append(buf, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        };
        drain(iOut, out[0], result.Out, outOpen);
        drain(iErr, err[0], result.Err, errOpen);
        if (onLine)
            for (auto [text, told] :
                 {std::pair<std::string*, size_t*>{&result.Out, &toldOut}, {&result.Err, &toldErr}})
                for (size_t nl; (nl = text->find('\n', *told)) != std::string::npos; *told = nl + 1)
                    onLine(text->substr(*told, nl - *told));
        if (iIn >= 0 && (fds[iIn].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<size_t>(put);
            if (put < 0 && errno != EINTR && errno != EAGAIN) written = input.size();
            if (written >= input.size()) ::close(inFd), inFd = -1;
        }
    }
    ::close(out[0]), ::close(err[0]);
    if (inFd >= 0) ::close(inFd);
    while (!ended && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

std::string PgBin(const std::string& tool) {
    return EnvOr("PGBIN", "/usr/lib/postgresql/15/bin") + "/" + tool;
}

int ServerAccountUid() {
    if (const passwd* pw = ::getpwnam("postgres")) return static_cast<int>(pw->pw_uid);
    if (::geteuid() != 0) return -1;
    RunTool({"useradd", "--system", "--no-create-home", "postgres"});
    const passwd* pw = ::getpwnam("postgres");
    return pw ? static_cast<int>(pw->pw_uid) : -1;
}

CToolResult RunAsServerAccount(std::vector<std::string> argv, const std::string& input) {
    if (::geteuid() == 0) {
        const int uid = ServerAccountUid();
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
        return Spawn(argv, input, uid);
    }
    return RunTool(argv, input);
}

CToolResult RunAsServerAccountWatching(std::vector<std::string> argv,
                                       const std::function<void(const std::string&)>& onLine) {
    if (::geteuid() == 0) {
        const int uid = ServerAccountUid();
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
        return Spawn(argv, "", uid, onLine);
    }
    return Spawn(argv, "", -1, onLine);
}

std::string ServerAccountName() {
    if (::geteuid() == 0) return "postgres";
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

CAsServerAccount::CAsServerAccount() {
    if (::geteuid() != 0) return;
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) return;
    if (::setegid(pw->pw_gid) == 0 && ::seteuid(pw->pw_uid) == 0) switched_ = true;
}

CAsServerAccount::~CAsServerAccount() {
    if (!switched_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // never go on as the wrong account
}

bool ReadSmallFile(const std::string& path, std::string& out, std::string& error) {
    int why = 0;
    if (platform::ReadWholeFile(path, platform::FileKind::Settings, out, &why)) return true;
    error = platform::FileNotReadText(path, why);
    return false;
}

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes, platform::FileMode mode,
                std::string& error) {
    platform::WholeFile f(path, mode);
    if (f.Open() && f.Write(bytes) && f.Commit()) return true;
    error = Text(Msg::FileNotWritten, {path, f.Error()});
    return false;
}

}  // namespace

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteWhole(path, bytes, platform::FileMode::Private, error);
}

bool WriteSharedFile(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteWhole(path, bytes, platform::FileMode::Shared, error);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool MakePrivateFolder(const std::string& path, std::string& error) {
    if (platform::MakeSurePathExists(path + "/", platform::FileMode::Private)) {
        ::chmod(path.c_str(), 0700);
        return true;
    }
    error = Text(Msg::FolderNotMade, {path, platform::FileErrorReason(errno)});
    return false;
}

bool MakeServerAccountFolder(const std::string& path, std::string& error) {
    if (::geteuid() != 0) return MakePrivateFolder(path, error);
    const std::string var = std::filesystem::path(path).parent_path().string();
    if (!MakePrivateFolder(var, error)) return false;
    const int uid = ServerAccountUid();
    const passwd* pw = uid < 0 ? nullptr : ::getpwuid(static_cast<uid_t>(uid));
    if (!pw || ::chown(var.c_str(), static_cast<uid_t>(-1), pw->pw_gid) != 0 ||
        ::chmod(var.c_str(), 0710) != 0) {
        error = Text(Msg::FolderNotMade, {var, ServerAccountName()});
        return false;
    }
    if (!MakePrivateFolder(path, error)) return false;
    if (::chown(path.c_str(), pw->pw_uid, static_cast<gid_t>(-1)) != 0) {
        error = Text(Msg::FolderNotMade, {path, ServerAccountName()});
        return false;
    }
    return true;
}

std::string ClusterPort(const CInstallation& at) {
    std::string text, error;
    if (!Exists(at.Pg() + "/port") || !ReadSmallFile(at.Pg() + "/port", text, error)) return "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.find_first_not_of("0123456789") == std::string::npos ? text : "";
}

bool ClusterRunning(const CInstallation& at) {
    return RunAsServerAccount({PgBin("pg_ctl"), "-D", at.Data(), "status"}).Status == 0;
}

CDbLink::~CDbLink() {
    if (conn_) PQfinish(conn_);
}

bool CDbLink::Ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

std::string CDbLink::ConnError() const {
    std::string m = conn_ ? PQerrorMessage(conn_) : "";
    while (!m.empty() && m.back() == '\n') m.pop_back();
    return m;
}

bool CDbLink::Exec(const std::string& sql, const std::vector<std::string>& params,
                   std::vector<std::vector<std::string>>* rows) {
    if (!Ok()) {
        error_ = ConnError();
        return false;
    }
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    const bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    if (!ok) {
        error_ = PQresultErrorMessage(r);
        while (!error_.empty() && error_.back() == '\n') error_.pop_back();
    } else if (rows) {
        rows->clear();
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? "" : PQgetvalue(r, i, j));
            rows->push_back(std::move(row));
        }
    }
    PQclear(r);
    return ok;
}

std::string CDbLink::Ident(const std::string& name) const {
    if (!conn_) return "";
    char* q = PQescapeIdentifier(conn_, name.c_str(), name.size());
    std::string out = q ? q : "";
    PQfreemem(q);
    return out;
}

std::string CDbLink::Literal(const std::string& value) const {
    if (!conn_) return "";
    char* q = PQescapeLiteral(conn_, value.c_str(), value.size());
    std::string out = q ? q : "";
    PQfreemem(q);
    return out;
}

CDbLink SuperuserLink(const CInstallation& at, const std::string& database) {
    return SuperuserLinkWith(at.Var + "/pgpass.postgres", ClusterPort(at), database);
}

CDbLink ConnectFirstUse(const platform::ServerTarget& target, bool& used) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        CDbLink link(platform::ConnectServer(target));
        if (link.Ok()) return link;
        const std::string why = link.ConnError();
        used = why.find("password authentication failed") != std::string::npos ||
               why.find("not permitted to log in") != std::string::npos;
        const platform::ServerFault fault = platform::ClassifyServerError(why);
        // Another installation's server, or none of its certificate here, never becomes right.
        if (used || fault == platform::ServerFault::Foreign ||
            fault == platform::ServerFault::NoCa || std::chrono::steady_clock::now() >= until)
            return link;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

CDbLink SuperuserLinkWith(const std::string& passfile, const std::string& port,
                          const std::string& database) {
    // The superuser's secret is in its own file; only this connection reads it.
    const char* before = std::getenv("PGPASSFILE");
    const std::string kept = before ? before : "";
    const char* ca = std::getenv("PGSSLROOTCERT");
    const std::string keptCa = ca ? ca : "";
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    ::unsetenv("PGSSLROOTCERT");  // loopback: nothing leaves the machine
    platform::ServerTarget t;
    t.hosts = "127.0.0.1";
    t.port = port;
    t.database = database.empty() ? "postgres" : database;
    t.user = "postgres";
    t.application = "solvane-admin";
    CDbLink link(platform::ConnectServer(t));
    if (before)
        ::setenv("PGPASSFILE", kept.c_str(), 1);
    else
        ::unsetenv("PGPASSFILE");
    if (ca) ::setenv("PGSSLROOTCERT", keptCa.c_str(), 1);
    return link;
}

std::string PasswordInFile(const std::string& passfile, const std::string& user) {
    std::string text, error;
    if (!ReadSmallFile(passfile, text, error)) return "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // host:port:database:user:password, ':' and '\\' escaped by a backslash
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                fields.back() += line[++i];
            else if (line[i] == ':' && fields.size() < 5)
                fields.emplace_back();
            else
                fields.back() += line[i];
        }
        if (fields.size() == 5 && fields[3] == user) return fields[4];
    }
    return "";
}

std::string RandomSecret(size_t length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < length) {
        unsigned char b[64];
        if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) continue;
        for (unsigned char c : b)
            if (c < 248 && out.size() < length) out += kChars[c % 62];  // 248 = 4 * 62: no bias
    }
    return out;
}

}  // namespace admin
