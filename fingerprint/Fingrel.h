#pragma once
// Exported classes of libFingrel. Embed one, use it through its pointer; the
// constructor and destructor are the library's only exports.
#include "fingerprint/IFingrel.h"

#define FINGREL_EXPORT __attribute__((visibility("default")))

class CFingrel {
public:
    FINGREL_EXPORT CFingrel();
    FINGREL_EXPORT virtual ~CFingrel();
    CFingrel(const CFingrel&) = delete;
    CFingrel& operator=(const CFingrel&) = delete;

    IFingrel* Impl;  // null when the reader object could not be made
};

class CFingrelDB {
public:
    FINGREL_EXPORT CFingrelDB();
    FINGREL_EXPORT virtual ~CFingrelDB();
    CFingrelDB(const CFingrelDB&) = delete;
    CFingrelDB& operator=(const CFingrelDB&) = delete;

    IFingrelDB* Impl;
};
