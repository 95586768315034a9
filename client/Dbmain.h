#pragma once
// Everything that belongs to the current login, in one process-wide object.
#include <functional>
#include <string>
#include <vector>

#include "client/Dbfinger.h"
#include "client/Dbplayparam.h"
#include "client/Dbserver.h"
#include "client/Dbteach.h"
#include "client/Dbuser.h"
#include "client/content/Dbkanahiroi.h"
#include "client/content/Dbmojinarabikae.h"
#include "client/content/Dbondokuhyaku.h"
#include "client/content/Dbondokukotowaza.h"
#include "client/content/Dbondokureibun.h"
#include "client/content/Dbondokuyojijyukugo.h"

namespace client {

class CDBMain {
public:
    static CDBMain* Instance();
    static void Release();

    // 0 when every content store loaded, else the first store's code. The
    // fingerprint template database is opened whatever the stores gave.
    int LoadAll();

    void SetPatient(int32_t userId, int32_t institutionId, const std::string& loginId,
                    const std::string& familyName, const std::string& name,
                    const std::string& familyNameKana, const std::string& nameKana);
    void SetStaff(int32_t userId, int32_t institutionId, const std::string& loginId,
                  const std::string& familyName, const std::string& name,
                  const std::string& familyNameKana, const std::string& nameKana);
    void ClearPatient();
    void ClearStaff();
    bool IsPatientSet() const { return Patient.IsSet; }
    bool IsStaffSet() const { return Staff.IsSet; }

    CDBPlayParam PlayParam;
    CDBUser Patient;
    CDBUser Staff;
    CDBTeach Teach;
    CDBServer Server;
    bool TeachRequested = false;

    // The content loads in their order; each gives 0 or its store's code.
    std::vector<std::function<int()>> LoadSteps;
    // Opens the fingerprint template database (after the stores, always).
    std::function<void()> OpenFinger;

    // The content stores and the fingerprint template database.
    CDBOndokuKotowaza Kotowaza;
    CDBOndokuHyaku Hyaku;
    CDBOndokuYojijyukugo Yojijyukugo;
    CDBKanahiroi Kanahiroi;
    CDBMojiNarabikae MojiNarabikae;
    CDBOndokuReibun Reibun;   // TrainingID 14
    CDBOndokuReibun Dokusyo;  // TrainingID 26
    CDBFinger Finger;

private:
    CDBMain();
    ~CDBMain();
    CDBMain(const CDBMain&) = delete;
    CDBMain& operator=(const CDBMain&) = delete;
};

}  // namespace client
