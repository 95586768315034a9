#include "client/Dbmain.h"

#ifdef SOLVANE_HAVE_READINGCOPY
#include "client/content/Readingtextsource.h"
#endif

namespace client {

namespace {
CDBMain* g_instance = nullptr;
}

CDBMain::CDBMain() {
#ifdef SOLVANE_HAVE_STORES
    LoadSteps = {
        [this] { return Kotowaza.Load(); },
        [this] { return Hyaku.Load(); },
        [this] { return Kanahiroi.Load(); },
        [this] { return MojiNarabikae.Load(); },
        [this] { return Reibun.Open("./sysdata/reibun/", 14); },
        [this] { return Dokusyo.Open("./sysdata/dokusyo/", 26); },
        [this] { return Yojijyukugo.Load(); },
    };
#endif
#if defined(SOLVANE_HAVE_STORES) && defined(SOLVANE_HAVE_READINGCOPY)
    SyncSteps = {[this] { SyncReadingCopies(Reibun, Dokusyo); }};
#endif
#ifdef SOLVANE_HAVE_DBFINGER
    OpenFinger = [this] { Finger.Open(); };
#endif
}

CDBMain::~CDBMain() = default;

CDBMain* CDBMain::Instance() {
    if (!g_instance) g_instance = new CDBMain();
    return g_instance;
}

void CDBMain::Release() {
    delete g_instance;
    g_instance = nullptr;
}

int CDBMain::LoadAll() {
    int result = 0;
    for (const auto& step : LoadSteps) {
        result = step ? step() : 0;
        if (result != 0) break;
    }
    if (OpenFinger) OpenFinger();
    return result;
}

void CDBMain::SyncReadingTexts() {
    for (const auto& step : SyncSteps)
        if (step) step();
}

void CDBMain::SetPatient(int32_t userId, int32_t institutionId, const std::string& loginId,
                         const std::string& familyName, const std::string& name,
                         const std::string& familyNameKana, const std::string& nameKana) {
    Patient.Set(userId, institutionId, loginId, familyName, name, familyNameKana, nameKana);
}

void CDBMain::SetStaff(int32_t userId, int32_t institutionId, const std::string& loginId,
                       const std::string& familyName, const std::string& name,
                       const std::string& familyNameKana, const std::string& nameKana) {
    Staff.Set(userId, institutionId, loginId, familyName, name, familyNameKana, nameKana);
}

void CDBMain::ClearPatient() {
    Patient.Clear();
    Teach.Reset();
    ResetTrainingConditions();
}

void CDBMain::ClearStaff() {
    Staff.Clear();
    Teach.Reset();
}

}  // namespace client
