#include "fingerprint/Fingrel.h"

#include <new>

#include "fingerprint/FingerDB.h"
#include "fingerprint/FingerMain.h"

CFingrel::CFingrel() : Impl(new (std::nothrow) fingrel::CFingerMain) {}

namespace {
// How long a closing window waits for the capture thread at most.
constexpr int32_t kCloseWaitMs = 500;
}  // namespace

CFingrel::~CFingrel() {
    fingrel::CFingerMain::Dispose(static_cast<fingrel::CFingerMain*>(Impl), kCloseWaitMs);
}

CFingrelDB::CFingrelDB() : Impl(new (std::nothrow) fingrel::CFingerDB) {}

CFingrelDB::~CFingrelDB() { delete static_cast<fingrel::CFingerDB*>(Impl); }
