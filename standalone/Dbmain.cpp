#include "standalone/Dbmain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace holm {

CDBMain::CDBMain(std::string baseDirectory) : User(std::move(baseDirectory)) {}

namespace {

// The first of a step's files that is not there, else all of them (the
// count of lines was wrong somewhere among them).
std::string NameFailedFile(const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (!client::FileExists(f)) return FullPath(f);
    std::string all;
    for (const std::string& f : files) all += (all.empty() ? "" : ", ") + FullPath(f);
    return all;
}

template <class Store>
int LoadWithBuiltIn(Store& store, std::vector<std::string>& notCp932) {
    const int r = store.Load();
    std::vector<std::string> bad = client::TakeNotCp932Files();
    if (r == 0 || bad.empty()) return r;
    // One bad byte does not stop the start: the built-in data, as the client does.
    for (const std::string& f : bad) notCp932.push_back(FullPath(f));
    store.Config = client::ContentConfig::Client;
    const int again = store.Load();
    store.Config = client::ContentConfig::Standalone;
    client::TakeNotCp932Files();
    return again;
}

// A reading-text list that is there but not CP932 text starts empty; there
// is no built-in list to take instead.
int OpenIndex(client::CDBOndokuReibun& index, int kind, std::vector<std::string>& notCp932) {
    const int r = index.Open(kind);
    std::string bytes;
    if (r != 1 || !platform::ReadFileBytes(index.IndexPath, bytes)) return r;
    std::string line;
    for (const std::string& raw : client::SplitLines(bytes))
        if (!platform::TryFromCp932(raw, line)) {
            notCp932.push_back(FullPath(index.IndexPath));
            index.Clear();
            index.Count = 0;
            return 0;
        }
    return r;
}

}  // namespace

std::vector<std::string> CDBMain::StepFiles(const std::string& step) {
    if (step == "kotowaza") return {"./sysdata/kotowaza.txt", "./sysdata/kotowazaYaku.txt"};
    if (step == "hyaku") return {"./sysdata/Hyaku.txt", "./sysdata/HyakuYaku.txt"};
    if (step == "reibun") return {"./sysdata/reibun/index.txt"};
    if (step == "dokusyo") return {"./sysdata/dokusyo/index.txt"};
    if (step == "kanahiroi") return {"./sysdata/kanahiroi.txt"};
    if (step == "yojijyukugo")
        return {"./sysdata/yojijyukugo.txt", "./sysdata/yojijyukugoYaku.txt"};
    if (step == "word") {
        std::vector<std::string> words;
        for (int n = 3; n <= 7; ++n) words.push_back("./sysdata/word" + std::to_string(n) + ".txt");
        return words;
    }
    return {};
}

std::vector<std::string> CDBMain::ContentFiles() {
    std::vector<std::string> all;
    for (const char* step :
         {"kotowaza", "hyaku", "reibun", "dokusyo", "kanahiroi", "word", "yojijyukugo"})
        for (const std::string& f : StepFiles(step)) all.push_back(f);
    return all;
}

int CDBMain::OpenAll() {
    FailedStep.clear();
    FailedFile.clear();
    NotCp932Files.clear();
    NotCp932Indexes.clear();
    client::TakeNotCp932Files();  // notes of earlier loads are not this start's
    struct Step {
        const char* name;
        std::function<int()> load;
    };
    const Step steps[] = {
        {"user", [this] { return User.OpenUser(LocalUserID); }},
        {"kotowaza", [this] { return LoadWithBuiltIn(Kotowaza, NotCp932Files); }},
        {"hyaku", [this] { return LoadWithBuiltIn(Hyaku, NotCp932Files); }},
        {"reibun", [this] { return OpenIndex(Reibun, 1, NotCp932Indexes); }},
        {"dokusyo", [this] { return OpenIndex(Dokusyo, 2, NotCp932Indexes); }},
        {"kanahiroi", [this] { return LoadWithBuiltIn(Kanahiroi, NotCp932Files); }},
        {"word", [this] { return LoadWithBuiltIn(MojiNarabikae, NotCp932Files); }},
        {"yojijyukugo", [this] { return LoadWithBuiltIn(Yojijyukugo, NotCp932Files); }},
    };
    for (const Step& step : steps) {
        int r = 0;
        try {
            r = step.load();
        } catch (const std::exception&) {
            r = 1;  // a store that throws counts as unreadable
        }
        if (r != 0) {
            FailedStep = step.name;
            const std::vector<std::string> files = StepFiles(step.name);
            if (files.empty()) {
                FailedOwner = FileOwner::Data;
                FailedFile = User.FailedPath.empty() ? User.UserFilePath : User.FailedPath;
                FailedUse = User.FailedUse;
                FailedError = r;
                return r;
            }
            // The stores say only "not read": the first file that does not read tells why.
            FailedOwner = FileOwner::Program;
            FailedUse = FileUse::Read;
            FailedError = kContentDamaged;
            FailedFile = NameFailedFile(files);
            for (const std::string& f : files)
                if (const int e = ReadProblem(f); e != 0) {
                    FailedError = e;
                    FailedFile = FullPath(f);
                    break;
                }
            return r;
        }
    }
    return 0;
}

std::string CDBMain::StartFailureText() const {
    const FileProblem p = DescribeFileProblem(FailedFile, FailedError, FailedUse, FailedOwner);
    if (FailedOwner == FileOwner::Program &&
        (FailedError == ENOENT || FailedError == kContentDamaged))
        return "アプリケーションが壊れています。\n再インストールする必要があります。\n\n" +
               p.Text();
    return std::string(FailedOwner == FileOwner::Data
                           ? "利用者の記録のファイルを使えないため、起動できません。\n\n"
                           : "内容ファイルを読み込めないため、起動できません。\n\n") +
           p.Text();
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

DataFolder ChooseDataFolder(const std::string& program, const std::string& own) {
    DataFolder f;
    f.Base = program;
    if ((!program.empty() && UsableBesideProgram(program)) || own.empty()) return f;
    struct stat st;
    f.MovedNow = stat((own + "data").c_str(), &st) != 0;
    f.Refused = program + "data";
    f.Base = own;
    // the user file holds a birth date: the folder is the user's alone
    if (platform::MakeSurePathExists(own)) chmod(own.c_str(), 0700);
    return f;
}

DataFolder ChooseDataFolder() {
    // The installation names its own folder (scripts/run: var/holm/), which a
    // clean build keeps; without it, the built program's own place.
    if (const char* set = std::getenv(kDataFolderSetting); set && set[0] == '/') {
        DataFolder f;
        f.Base = set;
        if (f.Base.back() != '/') f.Base += '/';
        platform::MakeSurePathExists(f.Base, platform::FileMode::Private);
        return f;
    }
    return ChooseDataFolder(platform::ProgramDirectory(), platform::UserDataDirectory("holm"));
}

std::string DataBaseDirectory() { return ChooseDataFolder().Base; }

}  // namespace holm
