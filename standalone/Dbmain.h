#pragma once
// The stand-alone trainer's application object: the user store and the
// file-only content stores, loaded once when the host window first shows.
#include <string>
#include <vector>

#include "client/content/Dbkanahiroi.h"
#include "client/content/Dbmojinarabikae.h"
#include "client/content/Dbondokuhyaku.h"
#include "client/content/Dbondokukotowaza.h"
#include "client/content/Dbondokureibun.h"
#include "client/content/Dbondokuyojijyukugo.h"
#include "standalone/Dbuser.h"

namespace holm {

class CDBMain {
public:
    static constexpr int LocalUserID = 999999;

    explicit CDBMain(std::string baseDirectory = std::string());

    // 0 when the user store opened and every content store loaded; else the first failure's code.
    int OpenAll();

    CDBUser User;
    client::CDBOndokuKotowaza Kotowaza{client::ContentConfig::Standalone};
    client::CDBOndokuHyaku Hyaku{client::ContentConfig::Standalone};
    client::CDBOndokuYojijyukugo Yojijyukugo{client::ContentConfig::Standalone};
    client::CDBOndokuReibun Reibun;   // kind 1, ./sysdata/reibun/
    client::CDBOndokuReibun Dokusyo;  // kind 2, ./sysdata/dokusyo/
    client::CDBKanahiroi Kanahiroi{client::ContentConfig::Standalone};
    client::CDBMojiNarabikae MojiNarabikae{client::ContentConfig::Standalone};

    // The content files a step of OpenAll loads (none for the user's own file),
    // and all of them, as the stores open them.
    static std::vector<std::string> StepFiles(const std::string& step);
    static std::vector<std::string> ContentFiles();

    // Which step failed last ("" when all loaded), for the report to the user.
    std::string FailedStep;
    // The file the failed step could not use, as the fatal box names it.
    std::string FailedFile;
    // Why, and whose the file is (the person's data or the program's content).
    int FailedError = 0;
    FileUse FailedUse = FileUse::Read;
    FileOwner FailedOwner = FileOwner::Data;
    // What the fatal box says after a failed OpenAll: reinstalling only when
    // the program's own files are missing or damaged.
    std::string StartFailureText() const;
    // Content files that were not CP932 text: the store took its built-in
    // data, or a reading-text list starts empty (it has none).
    std::vector<std::string> NotCp932Files;
    std::vector<std::string> NotCp932Indexes;
    // The reading positions file that cannot be used is told once a start,
    // not at every text opened.
    bool PositionsFileTold = false;
};

// Where the program keeps its data/ folder.
struct DataFolder {
    std::string Base;  // holds data/
    // The folder beside the program could not be written and the user's own
    // folder is taken for the first time: the user is told once.
    bool MovedNow = false;
    std::string Refused;  // the folder beside the program
};

// Beside the program file, or, when that folder cannot be written there, the
// user's own data folder (created 0700). Never the working directory.
DataFolder ChooseDataFolder(const std::string& programDirectory, const std::string& ownDirectory);
// The folder the setting names (an absolute path; made for the user alone
// when missing), else as above.
inline constexpr const char* kDataFolderSetting = "SOLVANE_HOLM_DATA";
DataFolder ChooseDataFolder();
std::string DataBaseDirectory();

}  // namespace holm
