#pragma once
// Everything that belongs to the current login, in one process-wide object.
#include "client/Dbplayparam.h"
#include "client/Dbserver.h"
#include "client/Dbteach.h"
#include "client/Dbuser.h"

#ifdef SOLVANE_HAVE_STORES
#include "client/content/Dbkanahiroi.h"
#include "client/content/Dbmojinarabikae.h"
#include "client/content/Dbondokuhyaku.h"
#include "client/content/Dbondokukotowaza.h"
#include "client/content/Dbondokureibun.h"
#include "client/content/Dbondokuyojijyukugo.h"
#endif
#ifdef SOLVANE_HAVE_DBFINGER
#include "client/Dbfinger.h"
#endif

#include <functional>
#include <string>
#include <vector>

namespace client {

class CDBMain {
public:
    static CDBMain* Instance();
    static void Release();

    // 0 when every content store loaded, else the first store's code. The
    // fingerprint template database is opened whatever the stores gave.
    int LoadAll();
    void SyncReadingTexts();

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
    // Refreshes the reading-text copies from the database.
    std::vector<std::function<void()>> SyncSteps;
    // Opens the fingerprint template database (after the stores, always).
    std::function<void()> OpenFinger;

    // Members of the parts that may be built without: last, so that the
    // members above sit in the same place for every reader.
#ifdef SOLVANE_HAVE_STORES
    CDBOndokuKotowaza Kotowaza;
    CDBOndokuHyaku Hyaku;
    CDBOndokuYojijyukugo Yojijyukugo;
    CDBKanahiroi Kanahiroi;
    CDBMojiNarabikae MojiNarabikae;
    CDBOndokuReibun Reibun;   // TrainingID 14
    CDBOndokuReibun Dokusyo;  // TrainingID 26
#endif
#ifdef SOLVANE_HAVE_DBFINGER
    CDBFinger Finger;
#endif

private:
    CDBMain();
    ~CDBMain();
    CDBMain(const CDBMain&) = delete;
    CDBMain& operator=(const CDBMain&) = delete;
};

}  // namespace client
