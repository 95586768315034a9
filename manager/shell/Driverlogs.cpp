#include "manager/shell/Driverlogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace manager {
namespace {

// unixODBC's own place of the system's files when ODBCSYSINI is not set.
constexpr char kSystemFolder[] = "/etc";
constexpr size_t kMaxDriversFile = 1 << 20;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool ReadSmallFile(const std::string& path, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<size_t>(st.st_size) <= kMaxDriversFile;
    out.clear();
    char buf[8192];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
        ok = out.size() <= kMaxDriversFile;
    }
    close(fd);
    return ok;
}

bool WriteNewFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

// The copy lives while the program runs; it holds no personal data.
struct Copy {
    std::string folder;
    ~Copy() {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};
Copy gCopy;

// A folder only this account can change: under the account's runtime folder,
// else a fresh one in the temporary folder (made by mkdtemp: its own, 0700).
std::string MakePrivateFolder() {
    std::string parent = std::filesystem::temp_directory_path().string();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st {};
        if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            !(st.st_mode & (S_IWGRP | S_IWOTH)))
            parent = runtime;
    }
    std::string tmpl = parent + "/solvane-odbc.XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

}  // namespace

std::string DriverEntriesWithLogsOff(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        const size_t eq = t.find('=');
        if (eq != std::string::npos && t[0] != ';' && t[0] != '#') {
            const std::string key = Lower(Trim(t.substr(0, eq)));
            if (key == "debug" || key == "commlog") continue;
        }
        out += line;
        out += '\n';
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') out += "Debug=0\nCommLog=0\n";
    }
    return out;
}

bool KeepDriverLogsOff() {
    const char* sys = std::getenv("ODBCSYSINI");
    const std::string source = sys && *sys ? sys : kSystemFolder;
    const char* name = std::getenv("ODBCINSTINI");
    std::string drivers;
    if (!ReadSmallFile(source + "/" + (name && *name ? name : "odbcinst.ini"), drivers))
        return false;
    const std::string folder = MakePrivateFolder();
    if (folder.empty()) return false;
    bool ok = WriteNewFile(folder + "/odbcinst.ini", DriverEntriesWithLogsOff(drivers));
    // The system's data sources stay where they are.
    for (const char* shared : {"odbc.ini", "ODBCDataSources"}) {
        const std::string target = source + "/" + shared;
        if (ok && access(target.c_str(), F_OK) == 0)
            ok = symlink(target.c_str(), (folder + "/" + shared).c_str()) == 0;
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return false;
    }
    gCopy.folder = folder;
    setenv("ODBCSYSINI", folder.c_str(), 1);
    unsetenv("ODBCINSTINI");
    return true;
}

}  // namespace manager
