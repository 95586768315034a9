#pragma once
// The stand-alone trainer's application object: the user store and the
// file-only content stores, loaded once when the host window first shows.
#include <string>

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

    // Which step failed last ("" when all loaded), for the report to the user.
    std::string FailedStep;
};

// Where the program keeps its data/ folder: beside the program file, or,
// when that folder cannot be written there, the user's own data folder
// (created 0700). Never the working directory.
std::string DataBaseDirectory();

}  // namespace holm
