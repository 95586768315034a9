#include "standalone/Dbmain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "platform/Paths.h"

namespace holm {

CDBMain::CDBMain(std::string baseDirectory) : User(std::move(baseDirectory)) {}

int CDBMain::OpenAll() {
    FailedStep.clear();
    const std::pair<const char*, std::function<int()>> steps[] = {
        {"user", [this] { return User.OpenUser(LocalUserID); }},
        {"kotowaza", [this] { return Kotowaza.Load(); }},
        {"hyaku", [this] { return Hyaku.Load(); }},
        {"reibun", [this] { return Reibun.Open(1); }},
        {"dokusyo", [this] { return Dokusyo.Open(2); }},
        {"kanahiroi", [this] { return Kanahiroi.Load(); }},
        {"word", [this] { return MojiNarabikae.Load(); }},
        {"yojijyukugo", [this] { return Yojijyukugo.Load(); }},
    };
    for (const auto& [name, step] : steps) {
        int r = 0;
        try {
            r = step();
        } catch (const std::exception&) {
            r = 1;  // a store that throws counts as unreadable
        }
        if (r != 0) {
            FailedStep = name;
            return r;
        }
    }
    return 0;
}

namespace {

bool UsableBesideProgram(const std::string& programDir) {
    const std::string data = programDir + "data";
    struct stat st;
    if (stat(data.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) && access(data.c_str(), W_OK | X_OK) == 0;
    return access(programDir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string DataBaseDirectory() {
    const std::string program = platform::ProgramDirectory();
    if (!program.empty() && UsableBesideProgram(program)) return program;
    const std::string own = platform::UserDataDirectory("holm");
    if (own.empty()) return program;
    // the user file holds a birth date: the folder is the user's alone
    if (platform::MakeSurePathExists(own)) chmod(own.c_str(), 0700);
    return own;
}

}  // namespace holm
