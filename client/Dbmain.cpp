/*
 * Holds the state of the current login in one object, made on first use and destroyed by Release.
 * The constructor only lists the loading work; nothing is read until LoadAll runs it. After
 * Release the next Instance call makes a fresh object, so earlier pointers must not be kept.
 */
#include "client/Dbmain.h"

namespace client {

namespace {
CDBMain* g_instance = nullptr;
}

CDBMain::CDBMain() {
    // The steps capture this, which stays valid because the object cannot be copied.
    LoadSteps = {
        [this] { return Kotowaza.Load(); },
        [this] { return Hyaku.Load(); },
        [this] { return Kanahiroi.Load(); },
        [this] { return MojiNarabikae.Load(); },
        [this] { return Reibun.Open("./sysdata/reibun/", 14); },
        [this] { return Dokusyo.Open("./sysdata/dokusyo/", 26); },
        [this] { return Yojijyukugo.Load(); },
    };
    OpenFinger = [this] { Finger.Open(); };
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
        // An empty step counts as loaded. If the third step gives 5, the remaining four are not
        // run and LoadAll returns 5.
        result = step ? step() : 0;
        if (result != 0) break;
    }
    if (OpenFinger) OpenFinger();
    return result;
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

// Also puts the catalogue's conditions back to their defaults, so one patient's settings do not
// carry over to the next; ClearStaff leaves them alone.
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
