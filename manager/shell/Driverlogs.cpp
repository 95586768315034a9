#include "manager/shell/Driverlogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/FileLayer.h"
#include "platform/Paths.h"
#include "platform/SafeFolder.h"

namespace manager {
namespace {

// unixODBC's own place of the system's files when ODBCSYSINI is not set.
constexpr char kSystemFolder[] = "/etc";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The copy lives while the program runs; what a manager that was killed left
// is cleared at the next start.
struct Copy {
    std::string folder;
    ~Copy() {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};
Copy gCopy;

// $XDG_STATE_HOME (else ~/.local/state) + "/solvane/odbc/"; "" without a home.
std::string StateFolder() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/')
        return std::string(x) + "/solvane/odbc/";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/solvane/odbc/";
    return {};
}

// A fresh folder in the account's own state folder, which no other account
// may change along its path; the copies earlier managers left there go first
// (one manager runs per account, and the caller holds its lock). "" with why.
std::string MakePrivateFolder(std::string& why) {
    const std::string parent = StateFolder();
    if (parent.empty()) {
        why =
            "このアカウントのホームフォルダがわかりません（環境変数 HOME が設定されていません）。"
            "\nホームフォルダのあるアカウントで起動してください。";
        return {};
    }
    if (const std::optional<platform::FolderRefusal> r = platform::JudgeFolderPath(parent)) {
        why = r->Text() +
              "\nこのアカウントだけが変更できるフォルダにしてから、起動し直してください。";
        return {};
    }
    if (!platform::MakeSurePathExists(parent, platform::FileMode::Private)) {
        why = "フォルダ「" + parent + "」を作れません。" + platform::FileErrorReason(errno) +
              "\nフォルダを作れるようにしてから、起動し直してください。";
        return {};
    }
    if (const std::optional<platform::FolderRefusal> r = platform::JudgeFolderPath(parent)) {
        why = r->Text() +
              "\nこのアカウントだけが変更できるフォルダにしてから、起動し直してください。";
        return {};
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(parent, ec))
        if (e.path().filename().string().rfind("copy.", 0) == 0)
            std::filesystem::remove_all(e.path(), ec);
    std::string tmpl = parent + "copy.XXXXXX";
    if (mkdtemp(tmpl.data())) return tmpl;
    why =
        "フォルダ「" + parent + "」に設定のコピーを作れません。" + platform::FileErrorReason(errno);
    return {};
}

}  // namespace

std::string DriverEntriesWithLogsOff(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    bool managerSection = false;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        const size_t eq = t.find('=');
        if (eq != std::string::npos && t[0] != ';' && t[0] != '#') {
            // The driver manager's trace holds every statement too (a password hash).
            const std::string key = Lower(Trim(t.substr(0, eq)));
            if (key == "debug" || key == "commlog" || key == "trace" || key == "tracefile")
                continue;
        }
        out += line;
        out += '\n';
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            out += "Debug=0\nCommLog=0\n";
            if (Lower(t) == "[odbc]") {
                out += "Trace=No\n";
                managerSection = true;
            }
        }
    }
    if (!managerSection) out = "[ODBC]\nTrace=No\n\n" + out;
    return out;
}

bool KeepDriverLogsOff(std::string* reason) {
    std::string why;
    auto fail = [&] {
        if (reason)
            *reason =
                "ODBC ドライバーのログを止めた設定を用意できないため、"
                "データベースに接続しません（ログには利用者のパスワードのハッシュも"
                "書かれます）。\n\n" +
                why;
        return false;
    };
    const char* sys = std::getenv("ODBCSYSINI");
    const std::string source = sys && *sys ? sys : kSystemFolder;
    const char* name = std::getenv("ODBCINSTINI");
    const std::string file = source + "/" + (name && *name ? name : "odbcinst.ini");
    std::string drivers;
    int error = 0;
    if (!platform::ReadWholeFile(file, platform::FileKind::Settings, drivers, &error)) {
        why = platform::FileNotReadText(file, error) + "\nシステム管理者に連絡してください。";
        return fail();
    }
    const std::string folder = MakePrivateFolder(why);
    if (folder.empty()) return fail();
    error = 0;
    bool ok = platform::WriteFileAtomic(folder + "/odbcinst.ini", DriverEntriesWithLogsOff(drivers),
                                        platform::FileMode::Private, &error);
    // The system's data sources stay where they are.
    for (const char* shared : {"odbc.ini", "ODBCDataSources"}) {
        const std::string target = source + "/" + shared;
        if (ok && access(target.c_str(), F_OK) == 0 &&
            symlink(target.c_str(), (folder + "/" + shared).c_str()) != 0) {
            ok = false;
            error = errno;
        }
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        why = "フォルダ「" + folder + "」に設定のコピーを作れません。" +
              platform::FileErrorReason(error);
        return fail();
    }
    gCopy.folder = folder;
    setenv("ODBCSYSINI", folder.c_str(), 1);
    unsetenv("ODBCINSTINI");
    return true;
}

}  // namespace manager
