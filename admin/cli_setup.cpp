#include "admin/cli_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "admin/Messages.h"
#include "admin/cli_standby.h"
#include "platform/Password.h"
#include "platform/Serverlink.h"

namespace admin {

namespace {

const CSqlFile kSqlFiles[] = {
    {"schema.sql", false},
    // Columns added since a database was made; changes nothing on a new one.
    {"upgrade.sql", true},
    {"installation.sql", true},
    {"textchecks.sql", true},
    // Stored NULLs of the columns that must hold a value, each row named.
    {"filled.sql", true},
    {"seed.sql", false},
};

std::string AbsoluteDir(const std::string& dir) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(dir, ec);
    return ec ? dir : p.lexically_normal().string();
}

// The site's time zone, as the machine is set.
std::string SiteTimezone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
    std::string text, error;
    if (Exists("/etc/timezone") && ReadSmallFile("/etc/timezone", text, error)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) return text;
    }
    char target[512];
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        const std::string link(target, static_cast<size_t>(n));
        const size_t at = link.find("zoneinfo/");
        if (at != std::string::npos) return link.substr(at + 9);
    }
    return "UTC";
}

// The superuser's password file the cluster commands are given (PGSUPERPASSFILE); nothing else
// is taken for it.
std::string SuperPassFile() {
    const char* f = std::getenv("PGSUPERPASSFILE");
    return f && *f ? f : "";
}

std::string PortOf(const std::string& dir) {
    CInstallation at;
    at.Var = std::filesystem::path(dir).parent_path().string();
    return ClusterPort(at);
}

int Init(const CInstallation&, const Args& args) {
    if (args.size() != 2 || args[1].empty() ||
        args[1].find_first_not_of("0123456789") != std::string::npos)
        return WrongUse("cluster");
    const std::string dir = AbsoluteDir(args[0]), port = args[1];
    const std::string super =
        SuperPassFile().empty() ? "" : PasswordInFile(SuperPassFile(), "postgres");
    if (super.empty()) return Fail(Text(Msg::NoSuperuserPassword, {"PGSUPERPASSFILE"}));
    std::string error;
    if (!MakePrivateFolder(dir, error)) return Fail(error);
    if (::geteuid() == 0) {
        const int uid = ServerAccountUid();
        if (uid < 0 || ::chown(dir.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1)) != 0)
            return Fail(Text(Msg::FolderNotMade, {dir, "postgres"}));
    }
    // The password goes in on standard input: never on a command line, never in a file.
    const CToolResult made = RunAsServerAccount(
        {PgBin("initdb"), "-D", dir + "/data", "-U", "postgres", "-E", "UTF8", "--locale=C.UTF-8",
         "--auth-host=scram-sha-256", "--auth-local=scram-sha-256", "--pwfile=/dev/stdin"},
        super + "\n");
    if (!made.Ok()) return Fail(Text(Msg::ToolFailed, {"initdb", made.Err}));
    const std::string tz = SiteTimezone();
    const char* fsync = std::getenv("PG_FSYNC");
    const std::string conf = dir + "/data/postgresql.conf";
    CAsServerAccount as;
    std::string text;
    if (Exists(conf) && !ReadSmallFile(conf, text, error)) return Fail(error);
    text += "listen_addresses = '127.0.0.1'\nport = " + port +
            "\nunix_socket_directories = ''\ntimezone = '" + tz + "'\nlog_timezone = '" + tz +
            "'\nfsync = " + (fsync && *fsync ? fsync : "on") + "\n";
    if (!WritePrivateFile(conf, text, error) ||
        !WritePrivateFile(dir + "/port", port + "\n", error))
        return Fail(error);
    return 0;
}

int Start(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("cluster");
    return StartCluster(at, AbsoluteDir(args[0]));
}

int Stop(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("cluster");
    const std::string dir = AbsoluteDir(args[0]);
    // A node of the live copy's engine: its keeper runs the database and would start it again;
    // the keeper is stopped instead, the one way every planned stop of a node takes.
    if (const std::string var = std::filesystem::path(dir).parent_path().string();
        Exists(var + "/engine")) {
        CInstallation node = at;
        node.Var = var;
        return StopEngineNode(node) ? 0 : 1;
    }
    if (!Exists(dir + "/data/postmaster.pid")) return 0;
    const CToolResult r =
        RunAsServerAccount({PgBin("pg_ctl"), "-D", dir + "/data", "-m", "fast", "-w", "stop"});
    if (!r.Ok() && Exists(dir + "/data/postmaster.pid"))
        return Fail(Text(Msg::ToolFailed, {"pg_ctl stop", r.Err}));
    return 0;
}

// psql on one of db/'s files as the application role (its password from the programs' password
// file), with `prelude` before the file's text on its standard input.
bool ApplySqlFile(const CInstallation& at, const std::string& port, const std::string& database,
                  const std::string& file, const std::string& prelude, std::string& error) {
    std::string text;
    const std::string path = at.Root + "/db/" + file;
    if (!ReadSmallFile(path, text, error)) return false;
    platform::ServerTarget t;
    t.hosts = "127.0.0.1";
    t.port = port;
    t.database = database;
    t.user = kAppRole;
    t.application = "solvane-admin";
    ::unsetenv("PGSSLROOTCERT");
    std::vector<std::string> argv = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1"};
    for (const auto& a : platform::ToolServerArguments(t)) argv.push_back(a);
    const CToolResult r = RunTool(argv, prelude + text);
    // Rows the text checks name are warnings for the administrator, not failures.
    if (!r.Err.empty()) std::cerr << r.Err;
    if (!r.Ok()) {
        error = Text(Msg::SqlFileFailed, {file});
        return false;
    }
    return true;
}

int Load(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("cluster");
    const std::string dir = AbsoluteDir(args[0]), database = args[1];
    // On standard input, not as an argument: ps shows every process's arguments.
    std::string adminHash;
    std::getline(std::cin, adminHash);
    if (adminHash.rfind("$argon2id$", 0) != 0) return WrongUse("cluster", Text(Msg::NoAdminHash));
    const char* passfile = std::getenv("PGPASSFILE");
    const std::string appPass = passfile ? PasswordInFile(passfile, kAppRole) : "";
    if (appPass.empty())
        return Fail(Text(Msg::NoAppPassword, {passfile ? passfile : "PGPASSFILE"}));
    if (SuperPassFile().empty() || PasswordInFile(SuperPassFile(), "postgres").empty())
        return Fail(Text(Msg::NoSuperuserPassword, {"PGSUPERPASSFILE"}));
    const std::string port = PortOf(dir);
    CDbLink su = SuperuserLinkWith(SuperPassFile(), port, "postgres");
    if (!su.Ok()) return Fail(Text(Msg::ServerNotReached, {su.ConnError()}));
    // The superuser's one step: the role and the database; the rest runs as their owner.
    std::vector<std::vector<std::string>> rows;
    if (!su.Exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {kAppRole}, &rows))
        return Fail(su.Error());
    if (rows.empty()) {
        char* verifier = PQencryptPasswordConn(su.Conn(), appPass.c_str(), kAppRole, nullptr);
        if (!verifier) return Fail(su.ConnError());
        const std::string sql =
            "CREATE ROLE " + su.Ident(kAppRole) + " LOGIN PASSWORD " + su.Literal(verifier);
        PQfreemem(verifier);
        if (!su.Exec(sql)) return Fail(su.Error());
    }
    if (!su.Exec("CREATE DATABASE " + su.Ident(database) + " OWNER " + su.Ident(kAppRole) +
                 " ENCODING 'UTF8' TEMPLATE template0") ||
        !su.Exec("ALTER DATABASE " + su.Ident(database) + " SET timezone TO " +
                 su.Literal(SiteTimezone())))
        return Fail(su.Error());
    std::string error;
    for (const CSqlFile& f : kSqlFiles) {
        const std::string prelude =
            std::string(f.Name) == "seed.sql" ? "\\set admin_hash '" + adminHash + "'\n" : "";
        if (!ApplySqlFile(at, port, database, f.Name, prelude, error)) return Fail(error);
    }
    return 0;
}

int Upgrade(const CInstallation& at, const Args& args) {
    if (args.size() != 2) return WrongUse("cluster");
    const std::string dir = AbsoluteDir(args[0]);
    std::string error;
    for (const CSqlFile& f : kSqlFiles)
        if (f.OnUpgrade && !ApplySqlFile(at, PortOf(dir), args[1], f.Name, "", error))
            return Fail(error);
    return 0;
}

// The installation's two password files beside its cluster: the superuser's (only the
// administration reads it) and the programs' (the application role). A file that exists is
// kept; a superuser's line that an older set-up put in the programs' file moves to its own, its
// own file written first, so that an interruption leaves the line in both, never in neither.
int Passwords(const CInstallation&, const Args& args) {
    if (args.empty() || args.size() > 2 ||
        (args.size() == 2 &&
         (args[1].empty() || args[1].find_first_not_of("0123456789") != std::string::npos)))
        return WrongUse("cluster");
    const std::string var = AbsoluteDir(args[0]), port = args.size() == 2 ? args[1] : "";
    const std::string super = var + "/pgpass.postgres", app = var + "/pgpass";
    std::string error, text;
    if (Exists(app)) {
        if (!ReadSmallFile(app, text, error)) return Fail(error);
        std::string kept, superLines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            // host:port:database:user:... with the user "postgres"
            size_t colons = 0, at = 0;
            for (; at < line.size() && colons < 3; ++at)
                if (line[at] == ':' && (at == 0 || line[at - 1] != '\\')) ++colons;
            (line.compare(at, 9, "postgres:") == 0 ? superLines : kept) += line + "\n";
        }
        if (!superLines.empty()) {
            if (PasswordInFile(super, "postgres").empty() &&
                !WritePrivateFile(super, superLines, error))
                return Fail(error);
            if (!WritePrivateFile(app, kept, error)) return Fail(error);
        }
    }
    // Without a port only what an older set-up left is put right.
    if (port.empty()) return 0;
    if (!Exists(super) &&
        !WritePrivateFile(super, "127.0.0.1:" + port + ":*:postgres:" + RandomSecret(24) + "\n",
                          error))
        return Fail(error);
    if (!Exists(app) &&
        !WritePrivateFile(app, "127.0.0.1:" + port + ":*:velmora:" + RandomSecret(24) + "\n",
                          error))
        return Fail(error);
    return 0;
}

// ZENTBackup's restore code, read on standard input (never an argument: ps shows those), kept
// only as its hash in the backup tool's registry file, written whole through the file layer; the
// file's other settings stay as they are.
int RestoreCode(const CInstallation&, const Args& args) {
    if (args.size() != 1) return WrongUse("cluster");
    std::string code;
    for (int c; code.size() < 256 && (c = std::cin.get()) != EOF && c != '\n';)
        code += static_cast<char>(c);
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (code.empty()) return WrongUse("cluster", Text(Msg::NoRestoreCode));
    const std::string path = AbsoluteDir(args[0]) + "/registry.ini";
    const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\ZENTBackup]";
    const std::string line = "RestoreCodeHash=" + platform::HashPassword(code);
    std::string error, old, text;
    if (Exists(path) && !ReadSmallFile(path, old, error)) return Fail(error);
    bool placed = false;
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find('\n', start);
        if (end == std::string::npos) end = old.size();
        std::string l = old.substr(start, end - start);
        start = end + 1;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.rfind("RestoreCodeHash=", 0) == 0) continue;
        text += l + "\r\n";
        if (l == section && !placed) text += line + "\r\n", placed = true;
    }
    if (!placed) text = section + "\r\n" + line + "\r\n" + text;
    if (!WritePrivateFile(path, text, error)) return Fail(error);
    return 0;
}

const CCommand kCommands[] = {
    {"passwords", "VAR [PORT]", Passwords},
    {"restore-code", "VAR", RestoreCode},
    {"init", "DIR PORT", Init},
    {"start", "DIR", Start},
    {"stop", "DIR", Stop},
    {"load", "DIR DBNAME", Load},
    {"upgrade", "DIR DBNAME", Upgrade},
};

}  // namespace

std::span<const CCommand> SetupCommands() { return kCommands; }
std::span<const CSqlFile> SqlFiles() { return kSqlFiles; }

int StartCluster(const CInstallation&, const std::string& dir) {
    // A node of the live copy's engine: only the engine's keeper starts its database.
    if (Exists(std::filesystem::path(dir).parent_path().string() + "/engine"))
        return Fail(Text(Msg::EngineClusterByKeeper));
    const CToolResult r = RunAsServerAccount({PgBin("pg_ctl"), "-D", dir + "/data", "-l",
                                              dir + "/data/server.log", "-w", "-t", "60", "start"});
    if (!r.Ok()) return Fail(Text(Msg::ClusterNotStarted, {dir, dir + "/data/server.log"}));
    return 0;
}

}  // namespace admin
