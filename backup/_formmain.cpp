#include "backup/_formmain.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "backup/LRegistry.h"
#include "backup/_dlgdumplog.h"
#include "backup/_dlgprogress.h"
#include "backup/_dlgrestorepass.h"
#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/CommaText.h"
#include "platform/Cp932.h"
#include "platform/FileLayer.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SafeFolder.h"
#include "platform/Serverlink.h"
#include "platform/WholeFile.h"

namespace backup {
namespace {

const QString kCaption = QStringLiteral("ソルヴァーネ");
const QString kFilter = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ(*.backup)");
const QString kRestoreFailedWhatToDo = QStringLiteral(
    "データベースはリストアを始める前のままです。"
    "理由を確かめて直してから、もう一度リストアしてください。");
constexpr size_t kValueBuffer = 256;

std::string ReadValue(const LRegistry& key, const char* name) {
    std::string v;
    key.ReadString(name, v, kValueBuffer);
    return v;
}

QString WithSlash(QString dir) {
    dir.replace('\\', '/');
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

QProcessEnvironment ToolEnvironment(const InstallSettings& s) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment wins, as it does for libpq itself; the settings fill in.
    if (env.value("PGHOST").isEmpty() && !s.host.empty())
        env.insert("PGHOST", QString::fromStdString(s.host));
    if (env.value("PGPORT").isEmpty() && !s.port.empty())
        env.insert("PGPORT", QString::fromStdString(s.port));
    return env;
}

// The server and database as every connection of the installation names them, the environment
// first, the settings filling in, as for libpq itself.
platform::ServerTarget ToolTarget(const InstallSettings& s) {
    platform::ServerTarget t;
    const char* host = std::getenv("PGHOST");
    const char* port = std::getenv("PGPORT");
    t.hosts = host && *host ? std::string(host) : s.host;
    t.port = port && *port ? std::string(port) : s.port;
    t.database = s.database;
    t.user = s.appRole;
    t.application = "ZENTBackup";
    return t;
}

QStringList ServerArguments(const InstallSettings& s) {
    QStringList out;
    for (const std::string& a : platform::ToolServerArguments(ToolTarget(s)))
        out << QString::fromStdString(a);
    return out;
}

// The question's line on whose dump it is.
QString DumpOwnerLine(const std::optional<InstallationIdentity>& theirs, bool another) {
    if (!theirs)
        return QStringLiteral(
            "インストール: 識別のない古いダンプです（このインストールの識別はそのままです）");
    QStringList names;
    for (const std::string& n : theirs->institutions) names << QString::fromStdString(n);
    const QString made = theirs->madeAt.size() == 14
                             ? QString::fromStdString(theirs->madeAt.substr(0, 4) + "/" +
                                                      theirs->madeAt.substr(4, 2) + "/" +
                                                      theirs->madeAt.substr(6, 2))
                             : QString::fromStdString(theirs->madeAt);
    return (another ? QStringLiteral("インストール: 別のインストールのダンプです")
                    : QStringLiteral("インストール: このインストールのダンプです")) +
           QStringLiteral("（施設: %1、%2 に設定されたインストール）")
               .arg(names.isEmpty() ? QStringLiteral("なし") : names.join(QStringLiteral("、")),
                    made);
}

void ShowError(QWidget* parent, const QString& text) {
    platform::ShowMessageBox(parent, text, kCaption, platform::MsgIcon::Error);
}

}  // namespace

InstallSettings ReadInstallSettings() {
    InstallSettings s;
    LRegistry key;
    if (!key.Open(RegistryRoot::LocalMachine, kSettingsKey, KEY_READ)) return s;
    if (std::string v = ReadValue(key, "Database"); !v.empty()) s.database = v;
    if (std::string v = ReadValue(key, "ApplicationRole"); !v.empty()) s.appRole = v;
    s.restoreCodeHash = ReadValue(key, "RestoreCodeHash");
    s.host = ReadValue(key, "Host");
    s.port = ReadValue(key, "Port");
    return s;
}

CToolCommand MakeDumpCommand(const QString& pgBinDir, const InstallSettings& s,
                             const QString& folder, const QString& name) {
    CToolCommand c;
    c.program = pgBinDir + "pg_dump";
    // -w: never wait for a password on a terminal nobody sees; it comes from
    // the password file or the tool fails.
    c.arguments = QStringList{"-b", "-Fc", "-w"} + ServerArguments(s);
    c.workingDirectory = folder;
    c.environment = ToolEnvironment(s);
    c.outputFile = folder + "/" + name + ".backup";
    return c;
}

CToolCommand MakeRestoreCommand(const QString& pgBinDir, const InstallSettings& s,
                                const QString& folder,
                                std::shared_ptr<const platform::ReadOnlyFile> dump) {
    CToolCommand c;
    c.program = pgBinDir + "pg_restore";
    // One transaction: a failing restore leaves the database as it was.
    // --if-exists: a restore into an empty database is not a failure.
    // The owner role replays the dump: anything planted in it (a function a
    // check calls) runs with that role's rights, never a superuser's.
    // No file name: the dump comes on the standard input (a custom-format dump reads so too).
    c.arguments = QStringList{"-c", "--if-exists", "-1", "--no-owner", "-w"} + ServerArguments(s);
    c.workingDirectory = folder;
    c.environment = ToolEnvironment(s);
    c.input = std::move(dump);
    return c;
}

std::string MakeLogLine(const QDateTime& when, int seconds, bool success, bool restore,
                        const std::string& reason) {
    const QDate d = when.date();
    const QTime t = when.time();
    const QString stamp = QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", d.year(), d.month(),
                                            d.day(), t.hour(), t.minute(), t.second());
    std::vector<std::string> fields = {stamp.toStdString(), std::to_string(seconds),
                                       success ? "成功" : "失敗"};
    // A successful backup keeps the three fields older logs hold.
    if (restore || !reason.empty()) {
        fields.push_back(restore ? kLogKindRestore : kLogKindBackup);
        fields.push_back(reason);
    }
    return platform::ToCommaText(fields);
}

std::vector<std::string> LoadLogFile(const std::string& path) {
    // What failed and why may name the database's objects: for its own account.
    std::string bytes;
    int error = 0;
    if (!platform::ReadWholeFile(path, platform::FileKind::PersonalData, bytes, &error)) {
        if (error != ENOENT)
            throw std::runtime_error("ファイル " + path + " を読み込めません。" +
                                     platform::ReadErrorReason(error));
        if (!platform::WriteFileAtomic(path, "", platform::FileMode::Private))
            throw std::runtime_error("ファイル " + path + " を作成できません。");
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string text;
        if (!platform::TryFromCp932(raw, text))
            throw std::runtime_error("ファイル " + path + " の " +
                                     std::to_string(lines.size() + 1) + " 行目を読み込めません。");
        lines.push_back(std::move(text));
        pos = end + 1;
    }
    return lines;
}

bool AppendLogFile(const std::string& path, const std::string& line) {
    std::string encoded;
    if (!platform::TryToCp932(line, encoded)) return false;
    std::string bytes;
    if (!platform::ReadWholeFile(path, platform::FileKind::PersonalData, bytes)) bytes.clear();
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    bytes += encoded + "\r\n";
    return platform::WriteFileAtomic(path, bytes, platform::FileMode::Private);
}

int AskServerVersion(const InstallSettings& s, platform::ServerFault* fault) {
    PGconn* conn = platform::ConnectServer(ToolTarget(s));
    int version = -1;
    if (fault)
        *fault = PQstatus(conn) == CONNECTION_OK
                     ? platform::ServerFault::None
                     : platform::ClassifyServerError(conn ? PQerrorMessage(conn) : "");
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* r = PQexec(conn, "SHOW server_version_num");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            version = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(conn);
    return version > 0 ? version : -1;
}

QString DistributionPgBinDir(int serverVersionNum) {
    const int major = serverVersionNum / 10000;
    const QString name = major >= 10
                             ? QString::number(major)
                             : QStringLiteral("%1.%2").arg(major).arg(serverVersionNum / 100 % 100);
    return QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(name);
}

QString ToolReasonInJapanese(const QString& toolText) {
    const QString t = toolText.toLower();
    // A server that answers but takes nobody now is worded as every program words it.
    const platform::ServerFault fault = platform::ClassifyServerError(toolText.toStdString());
    const char* host = std::getenv("PGHOST");
    if ((fault == platform::ServerFault::Full || fault == platform::ServerFault::NotTaking) &&
        host && *host)
        return QString::fromStdString(platform::ServerFaultText(fault, host));
    const struct {
        const char* said;
        const char* meaning;
    } known[] = {
        // Before the words of an unreachable server, which a refused certificate also carries.
        {"certificate verify failed",
         "接続先はこのインストールのデータベースサーバーではありません（サーバーの証明書が違います"
         "）。"},
        {"does not match host name",
         "接続先はこのインストールのデータベースサーバーではありません（サーバーの証明書が違います"
         "）。"},
        {"root certificate file",
         "このマシンにはインストールの証明書がありません。参加ファイルで参加させてください。"},
        {"not permitted to log in", "このマシンの参加は取り消されています。"},
        {"too many clients", "データベースサーバーは接続の数がいっぱいで、いまは接続できません。"},
        {"remaining connection slots",
         "データベースサーバーは接続の数がいっぱいで、いまは接続できません。"},
        {"the database system is starting up", "データベースサーバーは起動中です。"},
        {"the database system is shutting down", "データベースサーバーは停止中です。"},
        {"password authentication failed", "データベースのパスワードが違います。"},
        {"no password supplied", "データベースのパスワードが見つかりません。"},
        {"connection refused",
         "データベースサーバーに接続できません。サーバーが動いているか確かめてください。"},
        {"could not connect",
         "データベースサーバーに接続できません。サーバーが動いているか確かめてください。"},
        {"connection to server",
         "データベースサーバーに接続できません。サーバーが動いているか確かめてください。"},
        {"does not exist", "データベースか、その中のものが見つかりません。"},
        {"permission denied", "データベースかファイルを扱う権限がありません。"},
        {"must be owner", "データベースを扱う権限がありません。"},
        {"not a valid archive", "選んだファイルはこのツールのバックアップファイルではありません。"},
        {"does not appear to be a valid archive",
         "選んだファイルはこのツールのバックアップファイルではありません。"},
        {"could not open input file", "バックアップファイルを開けません。"},
        {"unexpected end of file", "バックアップファイルが途中で切れています。"},
        {"unsupported version", "このバックアップファイルの形式には対応していません。"},
        {"server version", "データベースサーバーとツールの版が合いません。"},
        {"no space left", "ディスクの空き容量が足りません。"},
        {"out of memory", "メモリが足りません。"},
    };
    for (const auto& k : known)
        if (t.contains(QLatin1String(k.said))) return QString::fromUtf8(k.meaning);
    return QStringLiteral("ツールがエラーを報告しました。");
}

namespace {

// The tool's last error lines, as one line: those the tool names itself in
// ("pg_restore: error: ..."), not the statement it quotes after them.
std::string ReasonFromErrors(const QByteArray& errors, const QString& program) {
    const QString prefix = QFileInfo(program).fileName() + QStringLiteral(":");
    QStringList all, own;
    for (const QString& raw : QString::fromLocal8Bit(errors).split('\n')) {
        const QString line = raw.simplified();
        if (line.isEmpty()) continue;
        all << line.left(300);
        if (line.startsWith(prefix)) own << line.left(300);
    }
    const QStringList& from = own.isEmpty() ? all : own;
    const QString text =
        from.mid(std::max<qsizetype>(0, from.size() - 3)).join(QStringLiteral(" / "));
    if (text.isEmpty()) return {};
    // Ours in Japanese for a carer, the tool's own words beneath for whoever looks into it.
    const QString shown = ToolReasonInJapanese(text) + QStringLiteral("（") +
                          QFileInfo(program).fileName() + QStringLiteral(" の表示: ") + text +
                          QStringLiteral("）");
    // Shown and logged in CP932: what it cannot hold is marked, not lost silently.
    return platform::FromCp932(platform::ToCp932Replacing(shown.toStdString()));
}

constexpr qsizetype kErrorTail = 64 * 1024;

}  // namespace

int RunTool(const CToolCommand& command, std::atomic<int64_t>* pid, std::string* reason,
            int standardOutput) {
    QProcess p;
    const pid_t parent = getpid();
    const int standardInput = command.input ? command.input->Descriptor() : -1;
    if (command.input && (standardInput < 0 || ::lseek(standardInput, 0, SEEK_SET) != 0)) {
        if (reason) *reason = "バックアップファイルを読めません。";
        return -1;
    }
    p.setChildProcessModifier([parent, standardOutput, standardInput] {
        // The dump goes through the descriptor we opened, never by a name.
        if (standardOutput >= 0 && dup2(standardOutput, STDOUT_FILENO) < 0) _exit(127);
        if (standardInput >= 0 && dup2(standardInput, STDIN_FILENO) < 0) _exit(127);
        // A dump holds the whole database with its password hashes.
        umask(077);
        // Killed with us, so no restore runs on unseen (and no dump is left
        // half-written by a tool nobody waits for).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
    });
    p.setProgram(command.program);
    p.setArguments(command.arguments);
    p.setWorkingDirectory(command.workingDirectory);
    p.setProcessEnvironment(command.environment);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setReadChannel(QProcess::StandardError);
    const QString tool = QFileInfo(command.program).fileName();
    p.start();
    if (!p.waitForStarted(-1)) {
        if (reason)
            *reason = (tool +
                       QStringLiteral(" を起動できません。プログラムが見つからないか、"
                                      "実行する権限がありません。（") +
                       p.errorString() + QStringLiteral("）"))
                          .toStdString();
        return -1;
    }
    if (pid) pid->store(p.processId());
    // The tool's error messages still go where ours go; their tail is kept.
    QByteArray errors;
    auto take = [&] {
        const QByteArray chunk = p.readAllStandardError();
        if (chunk.isEmpty()) return;
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, chunk.constData(), chunk.size());
        errors += chunk;
        if (errors.size() > kErrorTail) errors.remove(0, errors.size() - kErrorTail);
    };
    while (p.waitForReadyRead(-1)) take();
    p.waitForFinished(-1);
    take();
    if (pid) pid->store(0);
    const bool normal = p.exitStatus() == QProcess::NormalExit;
    if (reason) {
        *reason = normal && p.exitCode() == 0 ? std::string() : ReasonFromErrors(errors, tool);
        if (!normal && reason->empty())
            *reason = (tool + QStringLiteral(" が途中で終了しました。")).toStdString();
    }
    return normal ? p.exitCode() : -1;
}

std::string UnsafeDumpFolder(const std::string& folder) {
    // Another account that may change any folder on the way could put its own
    // file or link under the dump's names, or move the folder away.
    const std::optional<platform::FolderRefusal> r = platform::JudgeFolderPath(folder);
    if (!r) return {};
    return r->Text() +
           "\nそのため、ここにはバックアップを保存できません。\n"
           "自分だけが書き込めるフォルダを選んでください。";
}

namespace {

// The number after the time of a dump name ("ZENT20260101090000-3.backup": 3), 1 for the
// time alone, 0 for anything else.
int DumpNameNumber(std::string_view name) {
    constexpr std::string_view head = "ZENT", tail = ".backup";
    constexpr size_t kTime = 14;
    if (name.size() < head.size() + kTime + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
        return 0;
    const std::string_view time = name.substr(head.size(), kTime);
    if (!std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const std::string_view rest =
        name.substr(head.size() + kTime, name.size() - head.size() - kTime - tail.size());
    if (rest.empty()) return 1;
    // "-2" to "-999", as NextDumpName makes them.
    if (rest.size() < 2 || rest.size() > 4 || rest[0] != '-' || rest[1] == '0') return 0;
    int n = 0;
    for (const char c : rest.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 2 ? n : 0;
}

}  // namespace

std::string RefusedDump(const std::string& path, DumpFacts* facts) {
    auto refuse = [&](const std::string& why) {
        return "ファイル「" + path + "」はリストアできません。\n理由: " + why;
    };
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (const std::optional<platform::FolderRefusal> r = platform::JudgeFolderPath(folder))
        return refuse(r->Text() + "他のアカウントがダンプを置いたり入れ替えたりできる場所です。");
    auto file = std::make_shared<platform::ReadOnlyFile>();
    if (!file->Open(path, platform::FileKind::Dump))
        return refuse(platform::ReadErrorReason(file->ErrorNumber()));
    struct stat st {};
    if (::fstat(file->Descriptor(), &st) != 0) return refuse(platform::ReadErrorReason(errno));
    // A dump another account may write could be rewritten after the question showed it: by its
    // mode, an ACL entry or a group another account is in.
    if (std::optional<std::string> who =
            platform::OtherAccountMayWrite(file->Descriptor(), path, st)) {
        // Its words are a folder's; here they are about the file.
        for (size_t at; (at = who->find("フォルダ")) != std::string::npos;)
            who->replace(at, std::string("フォルダ").size(), "ファイル");
        return refuse(*who +
                      "\n他のアカウントがダンプを書き換えられるファイルです。"
                      "自分だけが書き込めるようにしてから（chmod 600）選び直してください。");
    }
    if (facts) {
        facts->size = static_cast<int64_t>(st.st_size);
        facts->modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        facts->file = std::move(file);
    }
    return {};
}

namespace {

// A field of COPY's text format: backslash escapes, \N for NULL (as "").
std::string CopyField(std::string_view f) {
    if (f == "\\N") return {};
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '\\' || i + 1 == f.size()) {
            out += f[i];
            continue;
        }
        const char c = f[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        out.push_back(CopyField(line.substr(start, tab - start)));
    out.push_back(CopyField(line.substr(start)));
    return out;
}

// The rows of one table's COPY block, each as column name -> value.
std::vector<std::map<std::string, std::string>> CopyRows(const std::string& text,
                                                         const std::string& table) {
    std::vector<std::map<std::string, std::string>> rows;
    const std::string head = "COPY public." + table + " (";
    size_t at = text.find(head);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return rows;
    const size_t close = text.find(')', at);
    const size_t eol = text.find('\n', at);
    if (close == std::string::npos || eol == std::string::npos || close > eol) return rows;
    std::vector<std::string> columns;
    std::string list = text.substr(at + head.size(), close - at - head.size());
    for (size_t comma; (comma = list.find(", ")) != std::string::npos; list.erase(0, comma + 2))
        columns.push_back(list.substr(0, comma));
    columns.push_back(list);
    for (size_t pos = eol + 1; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        if (line == "\\.") break;
        const std::vector<std::string> fields = SplitTabs(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < columns.size() && i < fields.size(); ++i)
            row[columns[i]] = fields[i];
        rows.push_back(std::move(row));
        pos = end + 1;
    }
    return rows;
}

}  // namespace

std::optional<InstallationIdentity> ParseDumpIdentity(const std::string& text) {
    const auto installation = CopyRows(text, "mst_installation");
    if (installation.empty() || installation[0].count("installationid") == 0) return std::nullopt;
    InstallationIdentity id;
    id.id = installation[0].at("installationid");
    if (auto m = installation[0].find("madeat"); m != installation[0].end()) id.madeAt = m->second;
    for (const auto& row : CopyRows(text, "mst_institution"))
        if (auto n = row.find("name"); n != row.end() && !n->second.empty())
            id.institutions.push_back(n->second);
    return id;
}

std::optional<InstallationIdentity> AskOwnIdentity(const InstallSettings& s) {
    PGconn* conn = platform::ConnectServer(ToolTarget(s));
    std::optional<InstallationIdentity> id;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* r = PQexec(conn, "SELECT InstallationID, MadeAt FROM mst_Installation");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            id = InstallationIdentity{PQgetvalue(r, 0, 0), PQgetvalue(r, 0, 1), {}};
        PQclear(r);
        if (id) {
            r = PQexec(conn, "SELECT Name FROM mst_Institution ORDER BY InstitutionID");
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                for (int i = 0; i < PQntuples(r); ++i)
                    if (*PQgetvalue(r, i, 0)) id->institutions.emplace_back(PQgetvalue(r, i, 0));
            PQclear(r);
        }
    }
    PQfinish(conn);
    return id;
}

std::optional<InstallationIdentity> ReadDumpIdentity(const QString& pgBinDir,
                                                     const platform::ReadOnlyFile& dump,
                                                     std::string* failed, std::atomic<int64_t>* pid,
                                                     const std::atomic<bool>* stop) {
    const int input = dump.Descriptor();
    if (input < 0 || ::lseek(input, 0, SEEK_SET) != 0) {
        if (failed) *failed = "バックアップファイルを読めません。";
        return std::nullopt;
    }
    QProcess p;
    p.setChildProcessModifier([input] {
        if (dup2(input, STDIN_FILENO) < 0) _exit(127);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    p.setProgram(pgBinDir + "pg_restore");
    // Only the two tables' rows, as text on the standard output: no server is asked.
    p.setArguments(
        {"--data-only", "--table=mst_installation", "--table=mst_institution", "--file=-"});
    p.start(QIODevice::ReadOnly);
    QByteArray out;
    constexpr qsizetype kLimit = 4 * 1024 * 1024;
    bool stopped = false;
    if (p.waitForStarted(-1)) {
        if (pid) pid->store(p.processId());
        // Looked at now and then, so a tool that hangs is ended when the carer stops it.
        while (p.state() != QProcess::NotRunning) {
            if (stop && stop->load()) {
                stopped = true;
                p.kill();
                p.waitForFinished(-1);
                break;
            }
            if (!p.waitForReadyRead(100)) continue;
            const QByteArray chunk = p.readAllStandardOutput();
            if (out.size() < kLimit) out += chunk;
        }
        p.waitForFinished(-1);
        if (pid) pid->store(0);
        out += p.readAllStandardOutput();
    }
    if (stopped) {
        if (failed) *failed = "中止しました。";
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (failed) *failed = ReasonFromErrors(p.readAllStandardError(), pgBinDir + "pg_restore");
        return std::nullopt;
    }
    return ParseDumpIdentity(out.toStdString());
}

std::string NextDumpName(const std::string& fileName) {
    // A number after the time, never a later time: a later backup would take that name.
    const int n = DumpNameNumber(fileName);
    if (n == 0 || n >= 999) return {};
    return fileName.substr(0, 4 + 14) + "-" + std::to_string(n + 1) + ".backup";
}

std::string HolderOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid == geteuid()) return {};
    if (const passwd* pw = getpwuid(st.st_uid); pw && pw->pw_name) return pw->pw_name;
    return "uid " + std::to_string(st.st_uid);
}

bool IsDumpName(std::string_view name) {
    // ZENT + YYYYMMDDhhmmss (+ -N) + .backup, as the save dialog offers it
    return DumpNameNumber(name) != 0;
}

int RunDump(const CToolCommand& command, std::atomic<int64_t>* pid, std::string* reason,
            std::string* saved) {
    const std::string finalPath = QFile::encodeName(command.outputFile).toStdString();
    const QFileInfo info(command.outputFile);
    const std::string folder = QFile::encodeName(info.path()).toStdString();
    if (std::string unsafe = UnsafeDumpFolder(folder); !unsafe.empty()) {
        if (reason) *reason = std::move(unsafe);
        return -1;
    }
    // Left by a run that was killed (this program with it): never a whole dump.
    const std::string ownName = QFile::encodeName(info.fileName()).toStdString();
    platform::RemoveAbandonedFiles(
        folder, [&ownName](std::string_view name) { return IsDumpName(name) || name == ownName; });
    platform::WholeFile out(finalPath);
    // A dump's name is only its time: one that another account took meanwhile
    // gives way to the next free one, never to a failed backup.
    out.SetNextNameWhenTaken([](const std::string& taken) {
        const size_t slash = taken.find_last_of('/');
        const std::string next = NextDumpName(taken.substr(slash + 1));
        return next.empty() ? next : taken.substr(0, slash + 1) + next;
    });
    // Nor does it ever replace a dump already there: one written a moment before by a backup
    // still running when this one was named.
    if (IsDumpName(ownName)) out.SetNeverReplace();
    if (!out.Open()) {
        if (reason) *reason = "バックアップファイルを作成できません（" + out.Error() + "）。";
        return -1;
    }
    const int code = RunTool(command, pid, reason, out.Descriptor());
    if (code != 0) return code;  // the destructor removes what it wrote
    if (!out.Commit()) {
        if (reason) *reason = "バックアップファイルを保存できません（" + out.Error() + "）。";
        return -1;
    }
    if (saved) *saved = out.FinalPath();
    return 0;
}

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("MainForm");
    setWindowTitle(QStringLiteral("ソルヴァーネ バックアップツール"));
    // Below the window's own 263 pixels, the line that says whether a standby keeps a copy.
    setFixedSize(299, 263 + kStandbyLineHeight);
    if (const std::optional<std::string> last = platform::Registry::Read(kDialogKey, "LastFolder");
        last && QFileInfo(QString::fromStdString(*last)).isDir())
        lastFolder_ = QString::fromStdString(*last);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(platform::clBtnFace));
    setPalette(pal);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Bevel1->setGeometry(24, 16, 257, 193);

    auto button = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(x, y, w, h);
        return b;
    };
    BitBtnDBDump = button("BitBtnDBDump", QStringLiteral("バックアップ"), 45, 32, 209, 33);
    BitBtnLog = button("BitBtnLog", QStringLiteral("バックアップ履歴"), 45, 100, 209, 33);
    BitBtnDBRestore = button("BitBtnDBRestore", QStringLiteral("リストア"), 162, 168, 89, 25);
    BitBtnExit = button("BitBtnExit", QStringLiteral("終了"), 104, 224, 89, 25);
    connect(BitBtnDBDump, &QPushButton::clicked, this, &TMainForm::BitBtnDBDumpClick);
    connect(BitBtnLog, &QPushButton::clicked, this, &TMainForm::BitBtnLogClick);
    connect(BitBtnDBRestore, &QPushButton::clicked, this, &TMainForm::BitBtnDBRestoreClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &TMainForm::BitBtnExitClick);

    LabelStandby = new TStandbyLabel(this, ToolTarget(ReadInstallSettings()));
    LabelStandby->setGeometry(12, 258, 275, kStandbyLineHeight - 4);
    // The window as tall as the whole answer (the engine's names one line for each node, and
    // what is wrong), never cutting off its end.
    connect(LabelStandby, &TStandbyLabel::Told, this, [this] {
        const int h = std::max(kStandbyLineHeight - 4, LabelStandby->heightForWidth(275));
        LabelStandby->setGeometry(12, 258, 275, h);
        setFixedSize(299, 263 + h + 4);
    });

    Progress = new TDlgProgress(this);
    connect(Progress->BitBtnStop, &QPushButton::clicked, this, &TMainForm::StopLook);

    StartDirectory = QDir::currentPath();
    Log = LoadLogFile(LogPath().toStdString());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

struct TMainForm::RestoreAsked {
    QString bin;
    InstallSettings settings;
    QString folder;
    QString file;
    DumpFacts facts;
};

TMainForm::~TMainForm() {
    // A look at a dump asks nothing now; a backup that ends now still gets its log line.
    lookStop_ = true;
    WaitWorker();
}

QString TMainForm::LogPath() const { return StartDirectory + "/" + kLogFileName; }

QString TMainForm::FindPgBinDir() {
    PgBinProblem.clear();
    LRegistry key;
    // The installer's keys are only read, so reading rights suffice.
    if (!key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\PostgreSQL\\Services\\pgsql-8.2",
                  KEY_READ)) {
        // No installer registration: the distribution's programs of the
        // server's own version; older ones cannot dump a newer server.
        const InstallSettings settings = ReadInstallSettings();
        platform::ServerFault fault = platform::ServerFault::None;
        const int version = ServerVersion(settings, &fault);
        // A server that answers but takes nobody now is worded as every program words it.
        if (version < 0 &&
            (fault == platform::ServerFault::Full || fault == platform::ServerFault::NotTaking)) {
            PgBinProblem = QString::fromStdString(
                platform::ServerFaultText(fault, ToolTarget(settings).hosts));
            return {};
        }
        if (version < 0) {
            PgBinProblem = QStringLiteral(
                "データベースサーバーに接続できないため、PostgreSQL "
                "のバージョンを確認できません。\n"
                "サーバーが動いているか、設定を確認してください。");
            return {};
        }
        const QString dir = DistributionPgBinDir(version);
        if (!QFileInfo(dir + "pg_dump").isExecutable() ||
            !QFileInfo(dir + "pg_restore").isExecutable()) {
            const QString major = dir.section('/', 4, 4);
            PgBinProblem = QStringLiteral(
                               "サーバーの PostgreSQL %1 に合うクライアントプログラム"
                               "（pg_dump, pg_restore）がインストールされていません。\n"
                               "%2 にありません。パッケージ postgresql-client-%1 を"
                               "インストールしてください。")
                               .arg(major, dir);
            return {};
        }
        return dir;
    }
    const std::string productCode = ReadValue(key, "Product Code");
    key.Close();
    if (productCode.empty()) return {};
    if (!key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\PostgreSQL\\Installations\\" + productCode,
                  KEY_READ))
        return {};
    const std::string base = ReadValue(key, "Base Directory");
    if (base.empty()) return {};
    return WithSlash(QString::fromStdString(base)) + "bin/";
}

void TMainForm::StartWorker(bool backup, CToolCommand command) {
    // The previous tool ends and its outcome is handled before the next starts;
    // only then may its command be replaced.
    WaitWorker();
    CommandLine = std::move(command);
    Worker.Start(backup ? &TMainForm::RunBackupProcess : &TMainForm::RunRestoreProcess, this);
}

void TMainForm::WaitWorker() {
    if (!Worker.IsRunning()) return;
    Worker.Wait(-1);
    std::optional<WorkerOutcome> o;
    {
        std::lock_guard lock(outcomeMutex_);
        o.swap(pending_);
    }
    if (o) HandleOutcome(*o);
}

uint32_t TMainForm::RunBackupProcess(void* form) {
    auto* f = static_cast<TMainForm*>(form);
    const uint32_t start = platform::TickCount();
    WorkerOutcome o;
    o.backup = true;
    o.chosen = f->CommandLine.chosenFile;
    o.exitCode = RunDump(f->CommandLine, &f->toolPid_, &o.reason, &o.saved);
    o.seconds = static_cast<int>((platform::TickCount() - start) / 1000);
    o.when = platform::LocalNow();
    f->PostOutcome(o);
    return 0;
}

uint32_t TMainForm::RunLookProcess(void* form) {
    auto* f = static_cast<TMainForm*>(form);
    const RestoreAsked& asked = *f->asked_;
    WorkerOutcome o;
    o.backup = false;
    o.look = true;
    o.theirs =
        ReadDumpIdentity(asked.bin, *asked.facts.file, &o.unread, &f->toolPid_, &f->lookStop_);
    if (o.theirs && !f->lookStop_) o.ours = f->OwnIdentity(asked.settings);
    o.exitCode = 0;
    f->PostOutcome(o);
    return 0;
}

uint32_t TMainForm::RunRestoreProcess(void* form) {
    auto* f = static_cast<TMainForm*>(form);
    const uint32_t start = platform::TickCount();
    WorkerOutcome o;
    o.backup = false;
    o.exitCode = RunTool(f->CommandLine, &f->toolPid_, &o.reason);
    o.seconds = static_cast<int>((platform::TickCount() - start) / 1000);
    o.when = platform::LocalNow();
    f->PostOutcome(o);
    return 0;
}

// Worker thread: keep the outcome for the GUI thread and tell it.
void TMainForm::PostOutcome(const WorkerOutcome& o) {
    uint64_t serial;
    {
        std::lock_guard lock(outcomeMutex_);
        serial = ++nextSerial_;
        pending_ = o;
        pendingSerial_ = serial;
    }
    platform::PostMessageTo(this, WM_WORKER_DONE, static_cast<intptr_t>(serial), 0);
}

void TMainForm::WndProc(platform::WindowMessage& msg) {
    if (msg.id != WM_WORKER_DONE) return;
    std::optional<WorkerOutcome> o;
    {
        std::lock_guard lock(outcomeMutex_);
        // An outcome that WaitWorker already handled is not handled again.
        if (pending_ && pendingSerial_ == static_cast<uint64_t>(msg.wParam)) o.swap(pending_);
    }
    if (!o) return;
    // The thread has ended or is about to: collect it so a new start may follow.
    Worker.Wait(-1);
    HandleOutcome(*o);
}

void TMainForm::HandleOutcome(const WorkerOutcome& o) {
    Progress->close();
    if (o.look) {
        looking_ = false;
        Progress->ShowStop(false);
        BitBtnDBDump->setEnabled(true);
        BitBtnDBRestore->setEnabled(true);
        if (!lookStop_ && !terminating_) ContinueRestore(o);
        asked_.reset();
        return;
    }
    // Restores are logged too: a failed one is looked up afterwards.
    const std::string line = MakeLogLine(o.when, o.seconds, o.exitCode == 0, !o.backup, o.reason);
    Log.push_back(line);
    // Written at once, so neither a crash nor a second copy of the tool
    // loses a line.
    if (!AppendLogFile(LogPath().toStdString(), line))
        ShowError(this,
                  QStringLiteral("ファイル ") + LogPath() + QStringLiteral(" に書き込めません。"));
    // Ending on a signal: nobody is there to answer a box.
    if (terminating_) return;
    if (o.exitCode == 0) {
        QString text = QStringLiteral("正常に終了しました。");
        // Another account held the name chosen: the carer is told where the dump is.
        if (o.backup && !o.saved.empty() && !o.chosen.empty() && o.saved != o.chosen)
            text += QStringLiteral(
                        "\n\n選んだ名前「%1」は別のアカウントが使っていたため、"
                        "「%2」に保存しました。")
                        .arg(QFile::decodeName(QByteArray::fromStdString(o.chosen)),
                             QFile::decodeName(QByteArray::fromStdString(o.saved)));
        platform::ShowMessageBox(this, text, kCaption, platform::MsgIcon::Information);
    } else {
        const QString head = o.backup ? QStringLiteral("バックアップに失敗しました。\n\nCode ")
                                      : QStringLiteral("リストアに失敗しました。\n\nCode ");
        QString text = head + QString::number(o.exitCode);
        if (!o.reason.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(o.reason);
        // The restore runs as one transaction: what failed changed nothing.
        if (!o.backup) text += QStringLiteral("\n\n") + kRestoreFailedWhatToDo;
        ShowError(this, text);
    }
}

void TMainForm::StopLook() {
    if (!looking_) return;
    lookStop_ = true;
    Progress->PanelState->setText(QStringLiteral("中止しています..."));
}

void TMainForm::closeEvent(QCloseEvent* e) {
    // Closed while the dump is looked at: its tool ends, nothing is asked.
    StopLook();
    QWidget::closeEvent(e);
}

void TMainForm::Terminate() {
    if (terminating_) return;
    terminating_ = true;
    lookStop_ = true;
    if (Worker.IsRunning()) {
        // The worker may only just be starting the tool: ask until it has ended.
        do {
            if (const int64_t pid = toolPid_.load(); pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
        } while (!Worker.Wait(50));
        std::optional<WorkerOutcome> o;
        {
            std::lock_guard lock(outcomeMutex_);
            o.swap(pending_);
        }
        if (o) HandleOutcome(*o);
    }
    close();
    QCoreApplication::quit();
}

namespace {
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
}  // namespace

void TMainForm::EndOnSignals(TMainForm* form) {
    if (g_signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, form);
    connect(notifier, &QSocketNotifier::activated, form, [form] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        form->Terminate();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

QString TMainForm::DialogFolder() const {
    // The documents folder (the home folder when there is none) until a
    // folder was chosen: never the start directory, the installation's own.
    return lastFolder_.isEmpty() ? platform::FileDialogStart(QString()) : lastFolder_;
}

void TMainForm::BitBtnDBDumpClick() {
    const QDateTime now = platform::LocalNow();
    const QDate d = now.date();
    const QTime t = now.time();
    std::string defName = QString::asprintf("ZENT%04d%02d%02d%02d%02d%02d.backup", d.year(),
                                            d.month(), d.day(), t.hour(), t.minute(), t.second())
                              .toStdString();
    // The name offered is a free one: never a file of someone else's that the
    // dialog would offer to replace.
    const QString start = DialogFolder();
    for (int i = 0; i < 1000 && QFileInfo::exists(start + "/" + QString::fromStdString(defName));
         ++i)
        defName = NextDumpName(defName);
    const QString chosen =
        platform::GetSaveFileName(this, QString(), start + "/" + QString::fromStdString(defName),
                                  kFilter, QStringLiteral("backup"));
    if (chosen.isEmpty()) return;
    const QFileInfo fi(chosen);
    const QString folder = fi.absolutePath();
    QString name = fi.completeBaseName();
    RememberFolder(folder);
    // Judged as it is chosen, before anything is asked or started.
    if (const std::string unsafe = UnsafeDumpFolder(QFile::encodeName(folder).toStdString());
        !unsafe.empty()) {
        ShowError(this, QString::fromStdString(unsafe));
        return;
    }
    const std::string target = QFile::encodeName(folder + "/" + name + ".backup").toStdString();
    if (const std::string holder = HolderOf(target); !holder.empty()) {
        std::string next = (name + ".backup").toStdString();
        while (!next.empty() && QFileInfo::exists(folder + "/" + QString::fromStdString(next)))
            next = NextDumpName(next);
        if (next.empty()) {
            ShowError(this, QStringLiteral("ファイル「%1」は別のアカウント「%2」のもので、"
                                           "置き換えられません。\n別の名前を選んでください。")
                                .arg(QFile::decodeName(QByteArray::fromStdString(target)),
                                     QString::fromStdString(holder)));
            return;
        }
        // A time-stamped name another account took: the next free time.
        name = QString::fromStdString(next).chopped(7);
    }
    if (platform::ShowMessageBox(
            this, QStringLiteral("データベースのバックアップを開始します。よろしいですか？"),
            kCaption, platform::MsgIcon::Question,
            platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    const QString bin = FindPgBinDir();
    if (bin.isEmpty()) {
        ShowError(this, PgBinProblem.isEmpty()
                            ? QStringLiteral("レジストリオープンに失敗しました。")
                            : PgBinProblem);
        return;
    }
    CToolCommand command = MakeDumpCommand(bin, ReadInstallSettings(), folder, name);
    command.chosenFile = target;
    StartWorker(true, command);
    Progress->PanelState->setText(QStringLiteral("バックアップ中..."));
    Progress->PanelTime->setText(QStringLiteral("0 秒"));
    Progress->show();
}

void TMainForm::BitBtnDBRestoreClick() {
    const InstallSettings settings = ReadInstallSettings();
    // A hash stating a cost above the installation's is never computed: as not set up.
    if (!platform::IsUsablePasswordHash(settings.restoreCodeHash)) {
        ShowError(this, QStringLiteral("リストアの設定がされていません。"));
        return;
    }
    const QString chosen = platform::GetOpenFileName(this, QString(), DialogFolder(), kFilter);
    if (chosen.isEmpty()) return;
    const QFileInfo fi(chosen);
    const QString folder = fi.absolutePath();
    RememberFolder(folder);
    // Only a dump of the carer's own, where no other account could have put or changed it;
    // which one is shown before anything is asked.
    DumpFacts facts;
    if (const std::string refused =
            RefusedDump(QFile::encodeName(fi.absoluteFilePath()).toStdString(), &facts);
        !refused.empty()) {
        ShowError(this, QString::fromStdString(refused));
        return;
    }
    const QString bin = FindPgBinDir();
    if (bin.isEmpty()) {
        ShowError(this, PgBinProblem.isEmpty()
                            ? QStringLiteral("レジストリオープンに失敗しました。")
                            : PgBinProblem);
        return;
    }
    // Whose dump it is, read by pg_restore off the window's thread: a tool that hangs leaves the
    // window answering, and 中止 or closing the window ends it.
    WaitWorker();
    asked_ = std::make_unique<RestoreAsked>(
        RestoreAsked{bin, settings, folder, fi.absoluteFilePath(), std::move(facts)});
    lookStop_ = false;
    looking_ = true;
    BitBtnDBDump->setEnabled(false);
    BitBtnDBRestore->setEnabled(false);
    Worker.Start(&TMainForm::RunLookProcess, this);
    Progress->PanelState->setText(QStringLiteral("ダンプを確認しています..."));
    Progress->PanelTime->setText(QStringLiteral("0 秒"));
    Progress->ShowStop(true);
    Progress->show();
}

void TMainForm::ContinueRestore(const WorkerOutcome& look) {
    const RestoreAsked& asked = *asked_;
    // Restoring another installation's replaces this one's identity too. A dump whose rows
    // cannot be read is told so; its restore fails on the same words.
    const std::optional<InstallationIdentity>& theirs = look.theirs;
    const std::optional<InstallationIdentity>& ours = look.ours;
    const std::string& unread = look.unread;
    const bool another = theirs && (!ours || ours->id != theirs->id);
    if (platform::ShowMessageBox(
            this,
            QStringLiteral("データベースのリストアを開始します。よろしいですか？\n\n"
                           "ファイル: %1\n日時: %2\nサイズ: %3 バイト\n")
                    .arg(QDir::toNativeSeparators(asked.file),
                         asked.facts.modified.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                         QLocale(QLocale::Japanese)
                             .toString(static_cast<qlonglong>(asked.facts.size))) +
                (unread.empty() ? DumpOwnerLine(theirs, another)
                                : QStringLiteral("インストール: ダンプから識別を読めません（") +
                                      QString::fromStdString(unread) + QStringLiteral("）")),
            kCaption, platform::MsgIcon::Question,
            platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return;
    if (another &&
        platform::ShowMessageBox(
            this,
            QStringLiteral("このダンプは別のインストールのものです。\n\n"
                           "リストアすると、このインストールのデータはすべてダンプのものに"
                           "置き換わり、インストールの識別もダンプのものになります。\n"
                           "・このインストールで作ったタブレットファイルは取り込めなくなります"
                           "（別のインストールのファイルとして断られます）。タブレットは"
                           "リストアの後に作り直してください。\n"
                           "・このサーバーに参加しているマシンはそのまま使えます（壊れたサーバーの"
                           "代わりにリストアするときは、マシンを参加させ直してください）。\n\n"
                           "本当に別のインストールのダンプでリストアしますか？"),
            kCaption, platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
            platform::MsgDefault::Second) != platform::MsgResult::Yes)
        return;
    {
        TDlgRestorePass dlg(this, asked.settings.restoreCodeHash);
        dlg.exec();
        if (dlg.Accepted != 1) return;
    }
    // The very file chosen and checked is restored, whatever its extension.
    StartWorker(false,
                MakeRestoreCommand(asked.bin, asked.settings, asked.folder, asked.facts.file));
    Progress->PanelState->setText(QStringLiteral("リストア中..."));
    Progress->PanelTime->setText(QStringLiteral("0 秒"));
    Progress->show();
}

void TMainForm::RememberFolder(const QString& folder) {
    lastFolder_ = folder;
    // Across restarts too: the next dialog opens where the carer keeps the dumps.
    platform::Registry::Write(kDialogKey, "LastFolder", folder.toStdString());
}

void TMainForm::BitBtnLogClick() {
    TDlgDumpLog dlg(this, Log);
    dlg.exec();
}

void TMainForm::BitBtnExitClick() { close(); }

}  // namespace backup
