#include "fingerprint/Fingrel.h"

#include "fingerprint/FingerDB.h"
#include "fingerprint/FingerMain.h"

#include <new>

CFingrel::CFingrel() : Impl(new (std::nothrow) fingrel::CFingerMain) {}

CFingrel::~CFingrel() { delete static_cast<fingrel::CFingerMain*>(Impl); }

CFingrelDB::CFingrelDB() : Impl(new (std::nothrow) fingrel::CFingerDB) {}

CFingrelDB::~CFingrelDB() { delete static_cast<fingrel::CFingerDB*>(Impl); }
