#include "admin/cli_systemd.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "admin/Messages.h"

namespace admin {

namespace {

// A path as one word of a unit file: quoted, with systemd's specifier sign doubled; "" for a
// path that holds what a unit file cannot carry.
std::string UnitWord(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t') return "";
        out += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return out + "\"";
}

// A path as a whole value of a path setting (PIDFile=): systemd takes it unquoted (a quote
// would make it a relative path, which it puts under /run), with the specifier sign doubled.
std::string UnitPathValue(const std::string& path) {
    const std::string word = UnitWord(path);
    if (word.size() < 3 || path.front() != '/' || path.back() == ' ') return "";
    return word.substr(1, word.size() - 2);
}

std::string Absolute(const std::string& dir) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(dir, ec);
    return ec ? dir : p.lexically_normal().string();
}

// The account that runs the cluster: the server's own when root set it up, else this one.
std::string ClusterAccount() {
    if (::geteuid() == 0) return "postgres";
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

bool SystemdRuns() {
    struct stat st {};
    return ::stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

int Unit(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("systemd");
    const std::string text = UnitText(at, Absolute(args[0]), ClusterAccount());
    if (text.empty()) return Fail(Text(Msg::PathNotForUnit, {args[0]}));
    std::string error;
    if (!WriteSharedFile(args[1], text, error)) return Fail(error);
    return 0;
}

int Install(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("systemd");
    if (::geteuid() != 0) return Fail(Text(Msg::UnitNeedsRoot));
    if (!SystemdRuns()) {
        Say(Text(Msg::NoSystemd));
        return 0;
    }
    const std::string dir = Absolute(args[0]);
    const std::string text = UnitText(at, dir, ClusterAccount());
    if (text.empty()) return Fail(Text(Msg::PathNotForUnit, {dir}));
    const std::string path = std::string("/etc/systemd/system/") + kUnitName;
    std::string old, error;
    if (Exists(path) && ReadSmallFile(path, old, error) && old == text) return 0;
    if (!WriteSharedFile(path, text, error)) return Fail(error);
    ::chmod(path.c_str(), 0644);
    const CToolResult reload = RunTool({"systemctl", "daemon-reload"});
    const CToolResult enable = RunTool({"systemctl", "enable", kUnitName});
    if (!reload.Ok() || !enable.Ok())
        return Fail(Text(Msg::ToolFailed, {"systemctl", reload.Err + enable.Err}));
    Say(Text(Msg::UnitInstalled, {kUnitName}));
    return 0;
}

const CCommand kCommands[] = {
    {"unit", "DIR FILE", Unit},
    {"install", "DIR", Install},
};

}  // namespace

std::span<const CCommand> SystemdCommands() { return kCommands; }

namespace {

// What both units begin with, up to the service's own lines, and end with.
std::string Head(const std::string& what, const std::string& dir, const std::string& type,
                 const std::string& account, const std::string& root) {
    return "# solvane-admin が書きます(systemd install)。\n[Unit]\nDescription=" + what + " (" +
           dir + ")\nAfter=network-online.target\nWants=network-online.target\n\n[Service]\nType=" +
           type + "\nUser=" + account + "\nEnvironment=SOLVANE_ROOT=" + root + "\n";
}

std::string Tail() {
    return "Restart=on-failure\nRestartSec=5\n\n[Install]\nWantedBy=multi-user.target\n";
}

}  // namespace

std::string UnitText(const CInstallation& at, const std::string& dir, const std::string& account) {
    const std::string admin = UnitWord(at.Root + "/build/bin/solvane-admin");
    const std::string root = UnitWord(at.Root), cluster = UnitWord(dir);
    const std::string pid = UnitPathValue(dir + "/data/postmaster.pid");
    if (admin.empty() || root.empty() || cluster.empty() || pid.empty() || account.empty())
        return "";
    // A node of the live copy's engine: its keeper runs the database (and follows the monitor).
    // The service's stop reaches the keeper command alone (KillMode=mixed), which stops its node
    // the planned way (a standby into maintenance first) before anything else is ended.
    const std::string var = UnitWord(std::filesystem::path(dir).parent_path().string());
    if (Exists(std::filesystem::path(dir).parent_path().string() + "/engine")) {
        if (var.empty()) return "";
        return Head("Solvane standby engine keeper", dir, "simple", account, root) +
               "Environment=SOLVANE_VAR=" + var + "\nExecStart=" + admin +
               " standby keeper\nKillMode=mixed\nTimeoutStopSec=180\n" + Tail();
    }
    return Head("Solvane database", dir, "forking", account, root) + "PIDFile=" + pid +
           "\nExecStart=" + admin + " cluster start " + cluster + "\nExecStop=" + admin +
           " cluster stop " + cluster + "\nTimeoutSec=180\n" + Tail();
}

}  // namespace admin
