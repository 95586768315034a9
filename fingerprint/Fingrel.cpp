#include "fingerprint/Fingrel.h"

#include <new>

#include "fingerprint/FingerDB.h"
#include "fingerprint/FingerMain.h"

CFingrel::CFingrel() : Impl(new (std::nothrow) fingrel::CFingerMain) {}

CFingrel::~CFingrel() { delete static_cast<fingrel::CFingerMain*>(Impl); }

CFingrelDB::CFingrelDB() : Impl(new (std::nothrow) fingrel::CFingerDB) {}

CFingrelDB::~CFingrelDB() { delete static_cast<fingrel::CFingerDB*>(Impl); }
